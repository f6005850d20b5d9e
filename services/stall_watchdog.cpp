/*
 * Implements the stall watchdog: a precise 5 ms timer drives check(), which compares wall time and
 * this thread's CPU time against the previous tick. Lateness beyond one interval updates the
 * longest value for the current phase. Lateness above the report threshold also records the CPU
 * time spent, logs the stall and emits stalled. Both clocks can be replaced for tests, and the
 * destructor logs summary() once a baseline exists.
 */
#include "services/stall_watchdog.h"

#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>

#include <time.h>

namespace {
Q_LOGGING_CATEGORY(lcWatchdog, "pelmar.watchdog")
} // namespace

StallWatchdog::StallWatchdog(QObject *parent)
    : QObject(parent)
{
    m_monotonic.start();
    m_timer.setInterval(kTickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StallWatchdog::check);
}

StallWatchdog::~StallWatchdog()
{
    if (m_lastTickMs >= 0)
        qCInfo(lcWatchdog).noquote() << summary();
}

void StallWatchdog::start()
{
    m_lastTickMs = now();
    m_lastCpuMs = cpuNow();
    m_timer.start();
}

void StallWatchdog::setClock(Clock nowMs)
{
    m_clock = std::move(nowMs);
    m_lastTickMs = now();
}

void StallWatchdog::setCpuClock(Clock cpuMs)
{
    m_cpuClock = std::move(cpuMs);
    m_lastCpuMs = cpuNow();
}

qint64 StallWatchdog::cpuNow() const
{
    if (m_cpuClock)
        return m_cpuClock();
    timespec cpu{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) != 0)
        return 0;
    // Seconds and nanoseconds are folded into milliseconds; a failing clock reads as 0, and the
    // clamp in check() keeps the resulting difference from going negative.
    return qint64(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000;
}

void StallWatchdog::setPhase(const QString &phase)
{
    // A stall that spans the change belongs to the phase it started in; it is seen at the next tick.
    check();
    m_phase = phase;
    // Registers the phase with 0, so summary() lists it even when no tick in it was ever late.
    m_longestMs.insert(phase, m_longestMs.value(phase, 0));
}

void StallWatchdog::check()
{
    const qint64 nowMs = now();
    const qint64 cpuMs = cpuNow();
    // Without a baseline, the call only records one and measures nothing.
    if (m_lastTickMs < 0) {
        m_lastTickMs = nowMs;
        m_lastCpuMs = cpuMs;
        return;
    }
    // Lateness beyond the expected interval: ticks 40 ms apart with a 5 ms interval count as 35 ms
    // late, and early ticks count as 0.
    const qint64 lateMs = std::max<qint64>(0, nowMs - m_lastTickMs - kTickMs);
    // CPU time is bounded by the wall time that passed between the two ticks.
    const qint64 busyMs = std::clamp<qint64>(cpuMs - m_lastCpuMs, 0, nowMs - m_lastTickMs);
    m_lastTickMs = nowMs;
    m_lastCpuMs = cpuMs;
    qint64 &longest = m_longestMs[m_phase];
    longest = std::max(longest, lateMs);
    if (lateMs > kReportStallMs) {
        qint64 &busiest = m_busiestMs[m_phase];
        busiest = std::max(busiest, busyMs);
        m_lastStallCpuMs = busyMs;
        qCInfo(lcWatchdog).noquote()
            << QStringLiteral("stall of %1 ms while %2 (%3 ms of it on this thread's CPU)").arg(lateMs).arg(m_phase).arg(busyMs);
        emit stalled(lateMs, m_phase);
    }
}

QString StallWatchdog::summary() const
{
    QStringList phases = m_longestMs.keys();
    phases.sort();
    QStringList parts;
    QStringList busy;
    for (const QString &phase : phases) {
        parts += QStringLiteral("%1 ms while %2").arg(m_longestMs.value(phase)).arg(phase);
        busy += QStringLiteral("%1 ms while %2").arg(m_busiestMs.value(phase, 0)).arg(phase);
    }
    if (parts.isEmpty())
        return QStringLiteral("longest stall: none");
    return QStringLiteral("longest stall: ") + parts.join(QStringLiteral(", "))
        + QStringLiteral("; most CPU in one stall: ") + busy.join(QStringLiteral(", "));
}
