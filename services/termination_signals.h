#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the event loop, so the tool can end as
// closing its window does instead of dying with the port and the lock still held. The handler
// only writes the signal number into a socket pair (async-signal-safe); everything else runs
// from the event loop. One instance at a time; the previous handlers come back when it goes.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the socket pair or a handler could not be set up.
    bool isActive() const { return m_active; }

signals:
    void terminationRequested(int signalNumber);

private:
    void onReadable();

    bool m_active = false;
    QSocketNotifier *m_notifier = nullptr;
};
