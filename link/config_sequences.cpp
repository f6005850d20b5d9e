/*
 * Builds the ordered request lists that move a whole TargetSet between the tool and the target. A
 * read can start with a target-side copy from stored memory into RAM, then gets every calibration
 * and fluid table slot by index, then the hardware and calibration configurations. A write runs
 * the other way: both configurations, then every table, then an optional copy of RAM into stored
 * memory. The load and store ids come from the memory number, and 0 means no copy step.
 */
#include "link/config_sequences.h"

#include "link/message_catalogue.h"
#include "link/sequence_progress.h"

namespace {

template <typename Record>
SequenceRequest request(quint32 id, const Record &record)
{
    return {id, recordToBytes(record)};
}

// The body is the slot index as one 4-byte little-endian word, the same bytes that recordToBytes
// gives for any record.
SequenceRequest indexRequest(quint32 id, quint32 index)
{
    return {id, recordToBytes(index)};
}

} // namespace

QVector<SequenceRequest> ramReadRequests()
{
    QVector<SequenceRequest> requests;
    // With kTableSlotCount at 5 this queues slots 0 to 4 of each table kind, ten gets in all.
    for (quint32 i = 0; i < quint32(kTableSlotCount); ++i)
        requests.append(indexRequest(MSG_CALIB_TABLE_GET, i));
    for (quint32 i = 0; i < quint32(kTableSlotCount); ++i)
        requests.append(indexRequest(MSG_FLUID_TABLE_GET, i));
    requests.append(SequenceRequest{MSG_HW_CONFIG_GET, {}});
    requests.append(SequenceRequest{MSG_CALIB_CONFIG_GET, {}});
    return requests;
}

QVector<SequenceRequest> ramWriteRequests(const TargetSet &targetSet)
{
    QVector<SequenceRequest> requests;
    requests.append(request(MSG_HW_CONFIG_SET, targetSet.hwConfig));
    requests.append(request(MSG_CALIB_CONFIG_SET, targetSet.calibConfig));
    for (const auto &table : targetSet.calibTables)
        requests.append(request(MSG_CALIB_TABLE_SET, table));
    for (const auto &table : targetSet.fluidTables)
        requests.append(request(MSG_FLUID_TABLE_SET, table));
    return requests;
}

quint32 loadRequestId(int memory)
{
    switch (memory) {
    case SequenceProgress::MemoryExternal: return MSG_CALIB_FLUID_DATA_FROM_EEPROM;
    case SequenceProgress::MemoryInternal: return MSG_CALIB_FLUID_DATA_FROM_FLASH;
    default: return 0;
    }
}

quint32 storeRequestId(int memory)
{
    switch (memory) {
    case SequenceProgress::MemoryExternal: return MSG_CALIB_FLUID_DATA_TO_EEPROM;
    case SequenceProgress::MemoryInternal: return MSG_CALIB_FLUID_DATA_TO_FLASH;
    default: return 0;
    }
}

QVector<SequenceRequest> readSequence(int memory)
{
    QVector<SequenceRequest> requests;
    // A 0 id is false, so RAM adds no load step, while the external memory puts the EEPROM load
    // ahead of every RAM get.
    if (const quint32 load = loadRequestId(memory))
        requests.append(SequenceRequest{load, {}});
    requests += ramReadRequests();
    return requests;
}

QVector<SequenceRequest> writeSequence(const TargetSet &targetSet, int memory)
{
    QVector<SequenceRequest> requests = ramWriteRequests(targetSet);
    // The store goes last, so the target copies RAM only after every record of the set has been
    // sent.
    if (const quint32 store = storeRequestId(memory))
        requests.append(SequenceRequest{store, {}});
    return requests;
}
