#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "sim/line_pacer.h"

class QSocketNotifier;
class SimTarget;

// Serves a SimTarget on the master side of a pseudo-terminal. Its own handle on the slave side stays
// open, so a tool that closes and reopens the device finds the simulator still there.
class PtyFrontEnd : public QObject
{
    Q_OBJECT
public:
    explicit PtyFrontEnd(SimTarget &target, QObject *parent = nullptr);
    ~PtyFrontEnd() override;

    // Opens the pty in raw mode; false with `error` set on failure.
    bool open(QString &error);
    QString devicePath() const { return m_devicePath; }
    // The simulator's clock, ms since start.
    qint64 nowMs() const { return m_clock.elapsed(); }
    // Call after changing the target from outside, so its new schedule is followed.
    void reschedule();
    // Paces both directions as a serial line of this bit rate would (8N1); 0: no bit rate, bytes
    // pass at once.
    void setBaud(qint32 baud);

private:
    void onReadable();
    void onWritable();
    void onDue();
    void send(const QByteArray &bytes);
    void writeOut(const QByteArray &bytes);
    void pumpLine();

    SimTarget &m_target;
    int m_master = -1;
    int m_slave = -1;
    QString m_devicePath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer m_dueTimer;
    QElapsedTimer m_clock;
    QByteArray m_output;
    LinePacer m_toTarget;
    LinePacer m_fromTarget;
    QTimer m_lineTimer;
};
