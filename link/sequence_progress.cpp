/*
 * Keeps a list of the request ids that read target data or write one of three memories, adding
 * each as it is queued and dropping one copy when its answer arrives; other requests are never
 * listed. readPending and unfinishedWrites then look at what is still listed, so a caller can tell
 * which reads and which memory writes a dropped connection left unanswered.
 */
#include "link/sequence_progress.h"

#include "link/message_catalogue.h"

namespace {

// The requests of a read sequence; queued and readPending both classify ids by this list.
bool isRead(quint32 id)
{
    switch (id) {
    case MSG_CALIB_TABLE_GET:
    case MSG_FLUID_TABLE_GET:
    case MSG_HW_CONFIG_GET:
    case MSG_CALIB_CONFIG_GET:
    case MSG_CALIB_FLUID_DATA_FROM_EEPROM:
    case MSG_CALIB_FLUID_DATA_FROM_FLASH:
        return true;
    default:
        return false;
    }
}

// The memory a write request changes, or 0 for a request that writes nothing.
int writtenMemory(quint32 id)
{
    switch (id) {
    case MSG_HW_CONFIG_SET:
    case MSG_CALIB_CONFIG_SET:
    case MSG_CALIB_TABLE_SET:
    case MSG_FLUID_TABLE_SET:
        return SequenceProgress::MemoryRam;
    case MSG_CALIB_FLUID_DATA_TO_EEPROM:
        return SequenceProgress::MemoryExternal;
    case MSG_CALIB_FLUID_DATA_TO_FLASH:
        return SequenceProgress::MemoryInternal;
    default:
        return 0;
    }
}

} // namespace

void SequenceProgress::queued(quint32 requestId)
{
    if (isRead(requestId) || writtenMemory(requestId) != 0)
        m_pending.append(requestId);
}

void SequenceProgress::answered(quint32 responseId)
{
    if (!isResponseId(responseId))
        return;
    // The answer's id minus kResponseBit gives the request id. Only the first matching entry goes,
    // so a request queued twice needs two answers.
    const int index = m_pending.indexOf(responseId - kResponseBit);
    if (index >= 0)
        m_pending.remove(index);
}

bool SequenceProgress::readPending() const
{
    for (quint32 id : m_pending) {
        if (isRead(id))
            return true;
    }
    return false;
}

QVector<int> SequenceProgress::unfinishedWrites() const
{
    QVector<int> memories;
    for (int memory : {MemoryRam, MemoryExternal, MemoryInternal}) {
        for (quint32 id : m_pending) {
            if (writtenMemory(id) == memory) {
                memories.append(memory);
                break;
            }
        }
    }
    return memories;
}
