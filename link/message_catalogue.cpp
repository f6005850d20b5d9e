/*
 * Maps message ids to catalogue facts through one fixed table indexed by request id. Each entry
 * holds a name, the request and response body lengths, and a response time-out. entryOf folds a
 * response id back onto its request's index and rejects unassigned or out-of-range ids. bodyLength
 * and messageName read from the entry it finds; messageName builds the response names once, on
 * first use. responseTimeout indexes the table directly.
 */
#include "link/message_catalogue.h"

#include <QByteArray>

#include <array>

namespace {

// Lengths are in bytes and the time-out in milliseconds; unassigned slots carry nullptr and -1 in
// every field.
struct CatalogueEntry {
    const char *name;
    int requestBody;
    int timeoutMs;
    int responseBody;
};

// Indexed by request id; ids 0, 6 and 7 are unassigned.
constexpr std::array<CatalogueEntry, kMaxRequestId + 1> kCatalogue{{
    {nullptr, -1, -1, -1},
    {"QV__PC_LINK__MSG__CMD__GET_LIVE_DATA", 0, 200, 116},
    {"QV__PC_LINK__MSG__CMD__FORCE_MEASUREMENT_SET", 48, 200, 48},
    {"QV__PC_LINK__MSG__CMD__GET_ID", 0, 200, 80},
    {"QV__PC_LINK__MSG__CMD__HW_CONFIG_GET", 0, 200, 136},
    {"QV__PC_LINK__MSG__CMD__HW_CONFIG_SET", 136, 200, 4},
    {nullptr, -1, -1, -1},
    {nullptr, -1, -1, -1},
    {"QV__PC_LINK__MSG__CMD__CALIB_TABLE_GET", 4, 200, 944},
    {"QV__PC_LINK__MSG__CMD__CALIB_TABLE_SET", 944, 200, 4},
    {"QV__PC_LINK__MSG__CMD__FLUID_TABLE_GET", 4, 200, 624},
    {"QV__PC_LINK__MSG__CMD__FLUID_TABLE_SET", 624, 200, 4},
    {"QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_TO_EEPROM", 0, 30000, 4},
    {"QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_FROM_EEPROM", 0, 30000, 4},
    {"QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_TO_FLASH", 0, 2500, 4},
    {"QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_FROM_FLASH", 0, 1000, 4},
    {"QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET", 0, 200, 108},
    {"QV__PC_LINK__MSG__CMD__CALIB_CONFIG_SET", 108, 200, 4},
    {"QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_WRITE_PAGE", 516, 8000, 4},
    {"QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_ACTIVATE", 4, 200, 4},
}};

// The catalogue entry of a request or response id, or nullptr.
const CatalogueEntry *entryOf(quint32 id, bool *isResponse)
{
    *isResponse = id >= kResponseBit;
    // A response id loses the 0x80 bit, so 0x88 (136) folds to 8, the calibration table read. Ids
    // 20 to 127 give a request above kMaxRequestId and are rejected.
    const quint32 request = *isResponse ? id - kResponseBit : id;
    if (id < 1 || id > kMaxMessageId || request > kMaxRequestId || !kCatalogue[request].name)
        return nullptr;
    return &kCatalogue[request];
}

} // namespace

int bodyLength(quint32 id)
{
    bool response = false;
    const CatalogueEntry *entry = entryOf(id, &response);
    if (!entry)
        return -1;
    return response ? entry->responseBody : entry->requestBody;
}

int responseTimeout(quint32 id)
{
    // Only request ids are accepted, since any response id exceeds 19. The unassigned ids 6 and 7
    // return the -1 stored in their entries.
    if (id < 1 || id > kMaxRequestId)
        return -1;
    return kCatalogue[id].timeoutMs;
}

const char *messageName(quint32 id)
{
    // Response names are the request names with "_RESP" appended.
    static const auto responseNames = [] {
        // Built once in a static, so the QByteArrays live for the whole program and the constData
        // pointers handed out stay valid.
        std::array<QByteArray, kMaxRequestId + 1> names;
        for (quint32 i = 0; i < names.size(); ++i)
            if (kCatalogue[i].name)
                names[i] = QByteArray(kCatalogue[i].name) + "_RESP";
        return names;
    }();
    bool response = false;
    const CatalogueEntry *entry = entryOf(id, &response);
    // An unknown id gets an empty string, never nullptr, so callers can print the result directly.
    if (!entry)
        return "";
    return response ? responseNames[id - kResponseBit].constData() : entry->name;
}
