#include "link/tick_schedule.h"

#include <algorithm>

qint64 TickSchedule::waitAfterTick(qint64 nowMs)
{
    m_deadlineMs += m_periodMs;
    if (m_deadlineMs < nowMs) {
        // The tick that is due runs at once; any before it that passed unseen are dropped.
        m_deadlineMs += (nowMs - m_deadlineMs) / m_periodMs * m_periodMs;
    }
    return std::max<qint64>(0, m_deadlineMs - nowMs);
}
