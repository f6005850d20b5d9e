#pragma once

#include "link/config_sequences.h"
#include "link/target_set.h"

#include <QString>
#include <QVector>

// A fresh read of the converter's configuration beside the tool's own target set: after a write,
// from the memory just written (the converter first loads it into RAM), or from RAM for a
// comparison. The front end queues the requests and hands every answer to take(); answers that
// belong to no read-back pass on untouched.
class ReadBack
{
public:
    // The requests to queue: the load from `memory` (none for RAM), then every record.
    QVector<SequenceRequest> start(int memory);
    void abort() { m_pending.clear(); m_failure.clear(); m_active = false; }

    bool active() const { return m_active; }
    int memory() const { return m_memory; }
    // True when the answer belonged to this read-back (then it is used up here).
    bool take(quint32 responseId, const unsigned char *body);
    // Every request answered, or one failed.
    bool finished() const { return m_active && (m_pending.isEmpty() || !m_failure.isEmpty()); }
    // Why the read-back could not be completed; empty when it was.
    QString failure() const { return m_failure; }
    int answered() const { return m_total - m_pending.size(); }
    int total() const { return m_total; }
    const TargetSet &converter() const { return m_converter; }
    // Ends a finished read-back, so later answers pass on again.
    void close() { m_active = false; }

private:
    bool m_active = false;
    int m_memory = 0;
    QVector<quint32> m_pending;
    int m_total = 0;
    QString m_failure;
    TargetSet m_converter;
};
