#pragma once

#include "link/frame_decoder.h"
#include "link/link_port.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVector>

class FakeLine;

// A port with no device behind it: what the link writes goes to its FakeLine (unless writes stall),
// what the line sends arrives here.
class FakePort : public LinkPort
{
    Q_OBJECT
public:
    FakePort(FakeLine *line, const QString &path);
    ~FakePort() override;

    bool open(qint32 baudRate) override;
    void close() override;
    qint64 write(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override { return m_unsent.size(); }
    qint64 bytesAvailable() const override { return m_input.size(); }
    qint64 read(char *data, qint64 maxSize) override;
    void skip(qint64 count) override { m_input.remove(0, int(qMin<qint64>(count, m_input.size()))); }
    QByteArray peek(qint64 maxSize) override { return m_input.left(int(maxSize)); }
    QByteArray readAll() override;
    void clearInput() override { m_input.clear(); }
    QSerialPort::SerialPortError error() const override { return m_error; }
    QString errorString() const override { return m_errorString; }

    QString path() const { return m_path; }
    bool isOpen() const { return m_open; }
    void arrive(const QByteArray &bytes);
    // As a vanished device or a failed write reports itself.
    void fail(QSerialPort::SerialPortError error, const QString &reason);

private:
    QPointer<FakeLine> m_line;
    QString m_path;
    bool m_open = false;
    QByteArray m_input;
    QByteArray m_unsent;
    QSerialPort::SerialPortError m_error = QSerialPort::NoError;
    QString m_errorString;
};

// The far side of every port the link opens through factory(): a target that answers each request
// it decodes, its answers sent in bursts of burstBytes. Tests fail opens, stall writes and inject
// errors here.
class FakeLine : public QObject
{
    Q_OBJECT
public:
    struct OpenFailure {
        QSerialPort::SerialPortError error = QSerialPort::NoError;
        QString text;
    };

    FakeLine();
    ~FakeLine() override;

    LinkPortFactory factory();

    // Scripting.
    QHash<QString, OpenFailure> openFailures; // path -> why it does not open
    bool answering = true;                    // answer the requests (the probe too)
    bool stallWrites = false;                 // a write from now on never leaves its port, nor any after it
    QSet<QString> hungPaths;                  // ports whose writes never leave
    int burstBytes = 1024;
    // Answer number -> bytes put on the line just before it; they arrive with the answer all at once,
    // as after a stall of the event loop.
    QMap<int, QByteArray> noiseBefore;

    // What happened.
    QStringList openAttempts;                 // paths, every attempt
    int closes = 0;
    QVector<quint32> requests;                // requests that reached the target
    QVector<quint32> answerIds;               // response ids sent, in order
    QVector<QByteArray> answerBodies;         // their bodies
    qint64 answerBytes = 0;                   // bytes of answer frames put on the line, all ports
    FakePort *port() const { return m_port; }
    int countOf(quint32 request) const { return int(requests.count(request)); }

    // A body that tells every answer apart and holds every byte value, markers included.
    static QByteArray bodyFor(quint32 responseId, int answerNumber);

private:
    friend class FakePort;
    void portOpened(FakePort *port);
    void portClosed(FakePort *port);
    void received(const QByteArray &bytes);
    void sendBurst();

    QPointer<FakePort> m_port;
    FrameDecoder m_decoder{FrameDecoder::Accept::Requests};
    QByteArray m_outgoing;
    QByteArray m_atOnce;
    QTimer m_burstTimer;
};
