#pragma once

#include <QtGlobal>

// Message ids exchanged with the target. A response id is its request id + 0x80.
enum MessageId : quint32 {
    MSG_GET_LIVE_DATA = 1,
    MSG_FORCE_MEASUREMENT_SET = 2,
    MSG_GET_ID = 3,
    MSG_HW_CONFIG_GET = 4,
    MSG_HW_CONFIG_SET = 5,
    MSG_CALIB_TABLE_GET = 8,
    MSG_CALIB_TABLE_SET = 9,
    MSG_FLUID_TABLE_GET = 10,
    MSG_FLUID_TABLE_SET = 11,
    MSG_CALIB_FLUID_DATA_TO_EEPROM = 12,
    MSG_CALIB_FLUID_DATA_FROM_EEPROM = 13,
    MSG_CALIB_FLUID_DATA_TO_FLASH = 14,
    MSG_CALIB_FLUID_DATA_FROM_FLASH = 15,
    MSG_CALIB_CONFIG_GET = 16,
    MSG_CALIB_CONFIG_SET = 17,
    MSG_FIRMWARE_UPDATE_WRITE_PAGE = 18,
    MSG_FIRMWARE_UPDATE_ACTIVATE = 19,
};

constexpr quint32 kResponseBit = 0x80;
constexpr quint32 kMaxMessageId = 147;
constexpr quint32 kMaxRequestId = 19;
// Result value the link reports by itself when a memory copy request times out.
constexpr quint32 kResultTimedOut = 21;

constexpr quint32 responseId(quint32 requestId) { return requestId + kResponseBit; }
constexpr bool isResponseId(quint32 id) { return (id & kResponseBit) != 0; }

// Body length in bytes for ids 1..147; -1 for any other or unassigned id.
int bodyLength(quint32 id);
// Response time-out in ms for request ids 1..19; -1 otherwise.
int responseTimeout(quint32 id);
// "QV__PC_LINK__MSG__CMD__..." name of a request or response; empty for an unassigned id.
const char *messageName(quint32 id);
