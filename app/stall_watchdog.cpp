/*
 * Measures how late a periodic timer fires and keeps the worst lateness for each phase name. The
 * constructor wires the timer to check. start or setClock seeds the last-tick time. Each check
 * compares the gap since the last tick with the tick interval, raises the current phase's maximum
 * and emits stalled above the report threshold. The destructor logs summary only when a tick time
 * was ever set.
 */
#include "app/stall_watchdog.h"

#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcWatchdog, "pelmar.watchdog")
} // namespace

StallWatchdog::StallWatchdog(QObject *parent)
    : QObject(parent)
{
    // now() falls back to this timer whenever no clock is injected, so it has to run from
    // construction on.
    m_monotonic.start();
    m_timer.setInterval(kTickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StallWatchdog::check);
}

StallWatchdog::~StallWatchdog()
{
    // m_lastTickMs stays -1 until start, setClock or a first check, so a watchdog that was never
    // used logs nothing.
    if (m_lastTickMs >= 0)
        qCInfo(lcWatchdog).noquote() << summary();
}

void StallWatchdog::start()
{
    m_lastTickMs = now();
    m_timer.start();
}

void StallWatchdog::setClock(Clock nowMs)
{
    m_clock = std::move(nowMs);
    // Reseeding from the new clock keeps the next check from measuring a gap across two different
    // clocks.
    m_lastTickMs = now();
}

void StallWatchdog::setPhase(const QString &phase)
{
    // A stall that spans the change belongs to the phase it started in; it is seen at the next tick.
    check();
    m_phase = phase;
    // Inserting the phase with its current value (0 when new) makes it appear in summary even when
    // none of its ticks was late.
    m_longestMs.insert(phase, m_longestMs.value(phase, 0));
}

void StallWatchdog::check()
{
    const qint64 nowMs = now();
    // Without an earlier tick there is no gap to measure, so the first call only sets the
    // reference.
    if (m_lastTickMs < 0) {
        m_lastTickMs = nowMs;
        return;
    }
    // Example: last tick at 100, now 130, interval 5 gives 25 ms late, which is over 20 and is
    // reported. A tick that is on time or early gives 0.
    const qint64 lateMs = std::max<qint64>(0, nowMs - m_lastTickMs - kTickMs);
    m_lastTickMs = nowMs;
    qint64 &longest = m_longestMs[m_phase];
    longest = std::max(longest, lateMs);
    if (lateMs > kReportStallMs) {
        qCInfo(lcWatchdog).noquote() << QStringLiteral("stall of %1 ms while %2").arg(lateMs).arg(m_phase);
        emit stalled(lateMs, m_phase);
    }
}

QString StallWatchdog::summary() const
{
    // QHash keys come in no fixed order; sorting makes the summary line stable.
    QStringList phases = m_longestMs.keys();
    phases.sort();
    QStringList parts;
    for (const QString &phase : phases)
        parts += QStringLiteral("%1 ms while %2").arg(m_longestMs.value(phase)).arg(phase);
    return QStringLiteral("longest stall: ") + (parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", ")));
}
