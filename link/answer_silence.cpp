/*
 * Tracks the longest gap between answers since start(), measured with the injected clock or the
 * built-in elapsed timer.
 */
#include "link/answer_silence.h"

#include <utility>

AnswerSilence::AnswerSilence(Clock clock)
    : m_clock(std::move(clock))
{
    m_timer.start();
    m_lastMs = now();
}

void AnswerSilence::start()
{
    m_lastMs = now();
    m_longestMs = 0;
}

void AnswerSilence::answered()
{
    const qint64 at = now();
    m_longestMs = qMax(m_longestMs, at - m_lastMs);
    m_lastMs = at;
}
