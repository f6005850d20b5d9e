#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <functional>

// Watches the pauses between a converter's answers during a write. Answers to RAM writes come
// within milliseconds; a long pause among them means the converter was gone for a while, as it is
// while it restarts, and a restarted converter has reloaded its RAM from flash.
class AnswerSilence
{
public:
    // Longer than any resend after a lost answer, shorter than a restart.
    static constexpr qint64 kRestartSilenceMs = 1000;
    using Clock = std::function<qint64()>;

    // Monotonic milliseconds; the default is a QElapsedTimer.
    explicit AnswerSilence(Clock clock = {});

    // The requests have just been sent; nothing heard yet.
    void start();
    void answered();
    // True when some pause since start() was at least kRestartSilenceMs.
    bool heard() const { return m_longestMs >= kRestartSilenceMs; }
    qint64 longestMs() const { return m_longestMs; }

private:
    qint64 now() const { return m_clock ? m_clock() : m_timer.elapsed(); }

    Clock m_clock;
    QElapsedTimer m_timer;
    qint64 m_lastMs = 0;
    qint64 m_longestMs = 0;
};
