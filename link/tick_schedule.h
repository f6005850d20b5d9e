#pragma once

#include <QtGlobal>

// Ticks at fixed deadlines: a long step or a late wake-up shortens the wait for the next tick
// instead of pushing every later tick back, so the link's pacing does not drift.
class TickSchedule
{
public:
    explicit TickSchedule(qint64 periodMs) : m_periodMs(periodMs) {}

    // The first tick is due at `nowMs`.
    void start(qint64 nowMs) { m_deadlineMs = nowMs; }
    // Called when a tick has run; returns how long to wait for the next one (0 when it is due).
    // A deadline that passed during a long step is run at once; more that passed unseen (a stalled
    // thread) are dropped, not run in a burst.
    qint64 waitAfterTick(qint64 nowMs);
    qint64 deadlineMs() const { return m_deadlineMs; }

private:
    qint64 m_periodMs;
    qint64 m_deadlineMs = 0;
};
