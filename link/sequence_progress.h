#pragma once

#include <QVector>
#include <QtGlobal>

// The requests a read or write sequence has queued and not yet seen answered, so that a sequence
// cut off by a lost connection can be told apart from one that finished.
class SequenceProgress
{
public:
    // Memory ids, as the lamps of the read/write column number them.
    enum Memory { MemoryRam = 1, MemoryExternal = 2, MemoryInternal = 3 };

    // Nothing outstanding any more (the link dropped its queue).
    void clear() { m_pending.clear(); }
    // Requests that belong to no sequence (live data, forcing, ...) are not followed.
    void queued(quint32 requestId);
    void answered(quint32 responseId);

    bool readPending() const;
    // The memories with a write or store still unanswered: RAM, external, internal, in this order.
    QVector<int> unfinishedWrites() const;
    bool isEmpty() const { return m_pending.isEmpty(); }

private:
    QVector<quint32> m_pending;
};
