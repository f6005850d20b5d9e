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
    void setPhase(const QString &phase);
    QString phase() const { return m_phase; }
    // Longest stall seen in `phase` so far, 0 when none was late at all.
    qint64 longestMs(const QString &phase) const { return m_longestMs.value(phase, 0); }
    QString summary() const;

    // Seam for tests: the tick handler reads this clock, and `check` runs it by hand.
    void setClock(Clock nowMs);
    void check();

signals:
    void stalled(qint64 ms, const QString &phase);

private:
    qint64 now() const { return m_clock ? m_clock() : m_monotonic.elapsed(); }

    QTimer m_timer;
    QElapsedTimer m_monotonic;
    Clock m_clock;
    qint64 m_lastTickMs = -1;
    QString m_phase = QStringLiteral("searching");
    QHash<QString, qint64> m_longestMs;
};
