#pragma once

#include "link/frame_decoder.h"
#include "support/test_pty.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVector>

// A scriptable target at the master side of a pseudo-terminal: it decodes the tool's requests
// with the project's codec and answers each with a frame of the response id, so tests can
// time, drop, corrupt or misdirect single answers precisely.
class FakeTarget : public QObject
{
    Q_OBJECT
public:
    struct Request {
        quint32 id = 0;
        qint64 atMs = 0;
    };

    FakeTarget();
    ~FakeTarget() override;

    bool isOpen() const { return m_pty.isOpen(); }
    QString portPath() const { return m_pty.slavePath(); }
    // The device vanishes: the tool's side of the pty sees an I/O error.
    void unplug();

    // Milliseconds since the target was created; every time stamp here uses it.
    qint64 nowMs() const { return m_clock.elapsed(); }

    // Scripting.
    bool silent = false;                    // read, but answer nothing
    QSet<quint32> neverAnswer;              // request ids left unanswered
    QHash<quint32, int> dropNext;           // request id -> answers to drop
    QHash<quint32, int> corruptNext;        // request id -> answers sent with a flipped checksum bit
    QHash<quint32, quint32> answerWithId;   // request id -> response id to answer with instead
    QHash<quint32, int> delayMs;            // request id -> the answer goes out this much later
    QHash<quint32, quint32> foreignBefore;  // request id -> a response id sent, once, just before the answer
    QByteArray identificationBytes;         // when set, the raw bytes every identification is answered with

    // What happened.
    QVector<Request> requests;
    qint64 lastAnswerMs = -1;
    int countOf(quint32 id) const;
    QVector<qint64> timesOf(quint32 id) const;

    // The body this target answers a response id with: a pattern that tests can check.
    static QByteArray bodyFor(quint32 responseId);

private:
    void poll();
    void answer(quint32 requestId);
    void send(const QByteArray &frame);

    TestPty m_pty;
    QTimer m_pollTimer;
    QElapsedTimer m_clock;
    FrameDecoder m_decoder{FrameDecoder::Accept::Requests};
};
