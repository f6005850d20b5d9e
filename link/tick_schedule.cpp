#include "link/tick_schedule.h"

qint64 TickSchedule::waitAfterTick(qint64 nowMs)
{
    m_deadlineMs += m_periodMs;
    if (m_deadlineMs < nowMs) {
        const qint64 missed = (nowMs - m_deadlineMs + m_periodMs - 1) / m_periodMs;
        m_deadlineMs += missed * m_periodMs;
    }
    return m_deadlineMs - nowMs;
}
