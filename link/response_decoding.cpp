/*
 * Interprets answers to the read and write sequences. decodeResponse checks the id and body, then
 * by response id either stores a read record in the given target set or picks out the result word.
 * It also tags each sequence answer with the memory it concerns. takeDeviceFields copies only the
 * device's own fields of a received hardware configuration into another one.
 */
#include "link/response_decoding.h"

#include "link/message_catalogue.h"
#include "link/sequence_progress.h"

DecodedResponse decodeResponse(quint32 id, const unsigned char *body, TargetSet &targetSet)
{
    DecodedResponse decoded;
    const int length = bodyLength(id);
    // Requests and unknown ids return Kind::Other with result 0, so succeeded() is true for them.
    // A zero-length body may be null, but any longer one must not be.
    if (!isResponseId(id) || length < 0 || (length > 0 && !body))
        return decoded;
    // Kept as a lambda, so the result word is read only in the branches whose body is a result
    // record.
    const auto result = [&] { return recordFromBytes<qv__pc_link__result_t>(body).result; };
    switch (id) {
    case responseId(MSG_CALIB_TABLE_GET):
        decoded.kind = DecodedResponse::Kind::RecordRead;
        // The target set's answer becomes `stored`; it refuses a table whose own index names no
        // slot.
        decoded.stored = targetSet.setTargetCalibTable(recordFromBytes<qv__pc_link__calib_table_t>(body));
        break;
    case responseId(MSG_FLUID_TABLE_GET):
        decoded.kind = DecodedResponse::Kind::RecordRead;
        decoded.stored = targetSet.setTargetFluidTable(recordFromBytes<qv__pc_link__fluid_table_t>(body));
        break;
    case responseId(MSG_HW_CONFIG_GET):
        decoded.kind = DecodedResponse::Kind::RecordRead;
        // Configurations have no slot to check, so they are stored whole and always count as
        // stored.
        targetSet.setTargetHwConfig(recordFromBytes<qv__pc_link__hardware_config_t>(body));
        decoded.stored = true;
        break;
    case responseId(MSG_CALIB_CONFIG_GET):
        decoded.kind = DecodedResponse::Kind::RecordRead;
        targetSet.setTargetCalibConfig(recordFromBytes<qv__pc_link__calib_config_t>(body));
        decoded.stored = true;
        break;
    case responseId(MSG_HW_CONFIG_SET):
    case responseId(MSG_CALIB_CONFIG_SET):
    case responseId(MSG_CALIB_TABLE_SET):
    case responseId(MSG_FLUID_TABLE_SET):
        decoded.kind = DecodedResponse::Kind::RamWriteAck;
        decoded.result = result();
        break;
    case responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM):
    case responseId(MSG_CALIB_FLUID_DATA_TO_FLASH):
        decoded.kind = DecodedResponse::Kind::MemoryStore;
        decoded.result = result();
        break;
    case responseId(MSG_CALIB_FLUID_DATA_FROM_EEPROM):
    case responseId(MSG_CALIB_FLUID_DATA_FROM_FLASH):
        decoded.kind = DecodedResponse::Kind::MemoryLoad;
        decoded.result = result();
        break;
    // Live data, forcing, identification and firmware answers leave here as Other, with memory
    // still 0.
    default:
        return decoded;
    }
    // Copies are tagged with the memory they touch, in either direction; for example, a copy from
    // flash gets the internal memory. Every other sequence answer is tagged RAM.
    switch (id) {
    case responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM):
    case responseId(MSG_CALIB_FLUID_DATA_FROM_EEPROM):
        decoded.memory = SequenceProgress::MemoryExternal;
        break;
    case responseId(MSG_CALIB_FLUID_DATA_TO_FLASH):
    case responseId(MSG_CALIB_FLUID_DATA_FROM_FLASH):
        decoded.memory = SequenceProgress::MemoryInternal;
        break;
    default:
        decoded.memory = SequenceProgress::MemoryRam;
        break;
    }
    return decoded;
}

// Only these ten fields are overwritten; every other field of `into` keeps its value.
void takeDeviceFields(qv__pc_link__hardware_config_t &into, const qv__pc_link__hardware_config_t &received)
{
    into.freqOffsetPpm = received.freqOffsetPpm;
    into.crystalFactorPt100 = received.crystalFactorPt100;
    into.crystalFactorReserve = received.crystalFactorReserve;
    into.crystalFactorAnalogTemp = received.crystalFactorAnalogTemp;
    into.hwReserve = received.hwReserve;
    into.flowDacGain = received.flowDacGain;
    into.flowDacOffset = received.flowDacOffset;
    into.tempDacGain = received.tempDacGain;
    into.tempDacOffset = received.tempDacOffset;
    into.masterCode = received.masterCode;
}
