#pragma once

#include "link/frame_decoder.h"
#include "sim/sim_target.h"
#include "support/test_pty.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>

// Serves the simulated target's protocol on a pseudo-terminal inside the test process and
// records every request that crossed the wire, so tests see the tool's traffic and the target's
// memories alike.
class SimBridge : public QObject
{
    Q_OBJECT
public:
    struct Request {
        quint32 id = 0;
        QByteArray body;
    };

    SimBridge();
    ~SimBridge() override;

    bool isOpen() const { return m_pty.isOpen(); }
    QString portPath() const { return m_pty.slavePath(); }
    SimTarget &target() { return m_target; }
    // The target's clock, for scheduling silences.
    qint64 nowMs() const { return m_clock.elapsed() + m_advancedMs; }
    // Moves the target's clock on, so long memory copies fall due without waiting for them.
    void advance(qint64 ms) { m_advancedMs += ms; }

    // Bytes on the line that did not come from the target (another program, a stale answer).
    void inject(const QByteArray &bytes) { m_pty.write(bytes); }
    // The cable is pulled: the tool's side of the pty sees the device vanish.
    void unplug()
    {
        m_pollTimer.stop();
        m_pty.close();
    }

    QVector<Request> requests;
    // The requests without the link's keep-alive identifications.
    QVector<Request> withoutKeepAlive() const;
    int countOf(quint32 id) const;

private:
    void poll();

    SimTarget m_target;
    FrameDecoder m_decoder{FrameDecoder::Accept::Requests};
    TestPty m_pty;
    QTimer m_pollTimer;
    QElapsedTimer m_clock;
    qint64 m_advancedMs = 0;
};
