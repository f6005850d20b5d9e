#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Measures how long the thread it lives on is kept from its event loop: a short timer that
// notes by how much each of its ticks came late. Stalls are kept apart by phase ("searching",
// "connected"), so a slow port search and a slow page are told apart.
class StallWatchdog : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 5;
    // A tick later than this is logged as a stall.
    static constexpr qint64 kReportStallMs = 20;

    using Clock = std::function<qint64()>;

    explicit StallWatchdog(QObject *parent = nullptr);
    // Logs the longest stall of every phase.
    ~StallWatchdog() override;

    void start();
    // Its own ticks cost CPU; a measurement of the CPU of everything else stops them meanwhile.
    void stop() { m_timer.stop(); }
    void setPhase(const QString &phase);
    QString phase() const { return m_phase; }
    // Longest stall seen in `phase` so far, 0 when none was late at all.
    qint64 longestMs(const QString &phase) const { return m_longestMs.value(phase, 0); }
    // The most CPU time this thread spent inside one stall of `phase`: a stall with little of it was
    // the machine (other programs, a blocking call), not this thread's own computing.
    qint64 busiestMs(const QString &phase) const { return m_busiestMs.value(phase, 0); }
    QString summary() const;
    // This thread's CPU time inside the last stall reported.
    qint64 lastStallCpuMs() const { return m_lastStallCpuMs; }

    // Seams for tests: the tick handler reads these clocks (wall and this thread's CPU time), and
    // `check` runs it by hand.
    void setClock(Clock nowMs);
    void setCpuClock(Clock cpuMs);
    void check();

signals:
    void stalled(qint64 ms, const QString &phase);

private:
    qint64 now() const { return m_clock ? m_clock() : m_monotonic.elapsed(); }
    qint64 cpuNow() const;

    QTimer m_timer;
    QElapsedTimer m_monotonic;
    Clock m_clock;
    Clock m_cpuClock;
    qint64 m_lastTickMs = -1;
    qint64 m_lastCpuMs = 0;
    qint64 m_lastStallCpuMs = 0;
    QString m_phase = QStringLiteral("searching");
    QHash<QString, qint64> m_longestMs;
    QHash<QString, qint64> m_busiestMs;
};
