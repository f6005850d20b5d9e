/*
 * Writes search outcomes to the link log. A port's outcome is printed only when it differs from
 * that port's last one; otherwise a repeat count grows. A summary of the counts is written once
 * kSummaryIntervalMs has passed since the interval began. finish flushes the summary and forgets
 * the last outcomes, so the next search prints each port again.
 */
#include "link/search_log.h"

#include "link/link_log.h"

#include <QStringList>

#include <algorithm>

SearchLog::SearchLog(Clock nowMs)
    : m_now(std::move(nowMs))
{
}

void SearchLog::note(const QString &port, const QString &outcome)
{
    const qint64 now = m_now();
    if (m_intervalStarted < 0)
        m_intervalStarted = now;
    const auto last = m_lastOutcome.constFind(port);
    if (last == m_lastOutcome.constEnd() || *last != outcome) {
        m_lastOutcome.insert(port, outcome);
        qCInfo(lcLink).noquote() << QStringLiteral("search: %1: %2").arg(port, outcome);
    } else {
        ++m_repeats[port];
    }
    // The interval is checked only when a note arrives, so a quiet stretch is summarised at the
    // next note.
    if (now - m_intervalStarted >= kSummaryIntervalMs)
        summarise(now);
}

void SearchLog::finish()
{
    if (m_intervalStarted >= 0)
        summarise(m_now());
    m_lastOutcome.clear();
    m_intervalStarted = -1;
}

void SearchLog::summarise(qint64 now)
{
    if (!m_repeats.isEmpty()) {
        QStringList ports = m_repeats.keys();
        std::sort(ports.begin(), ports.end());
        QStringList parts;
        for (const QString &port : ports)
            parts << QStringLiteral("%1 %2 more times (%3)").arg(port).arg(m_repeats.value(port)).arg(m_lastOutcome.value(port));
        qCInfo(lcLink).noquote() << QStringLiteral("search: in the last %1 s: %2")
                                        .arg((now - m_intervalStarted + 500) / 1000)
                                        .arg(parts.join(QStringLiteral("; ")));
        m_repeats.clear();
    }
    // The interval restarts even when nothing repeated, so each summary covers only time since the
    // previous one.
    m_intervalStarted = now;
}
