#pragma once

#include <QHash>
#include <QString>

#include <functional>

// The search's lines in the support log: what a port does is written when it changes, and what
// only repeats (the same silent port, round after round) is summed up once a minute, so hours of
// searching fit in the log beside what happened before.
class SearchLog
{
public:
    static constexpr qint64 kSummaryIntervalMs = 60000;
    using Clock = std::function<qint64()>;

    explicit SearchLog(Clock nowMs);

    // The outcome of one probe of `port` in plain words ("no converter answered", "cannot open: ...").
    void note(const QString &port, const QString &outcome);
    // The search has ended: what repeated since the last summary is summed up, and a new search starts afresh.
    void finish();

private:
    void summarise(qint64 now);

    Clock m_now;
    qint64 m_intervalStarted = -1; // the first note starts the first interval
    QHash<QString, QString> m_lastOutcome;
    QHash<QString, int> m_repeats;
};
