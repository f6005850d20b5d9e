#pragma once

#include "link/target_set.h"

#include <QtGlobal>

// What the target's answers to the read and write sequences mean, and what they change in a target
// set. Every front end decodes the answers here; what it shows of them is its own business.

struct DecodedResponse {
    enum class Kind {
        Other,        // not part of a sequence (live data, forcing, identification, firmware)
        RecordRead,   // a table or configuration read from RAM
        RamWriteAck,  // the answer to one record written to RAM
        MemoryLoad,   // a copy from internal or external memory into RAM
        MemoryStore,  // a copy of RAM into internal or external memory
    };
    Kind kind = Kind::Other;
    // The target's result word for acknowledgements and copies; 0 is success.
    quint32 result = 0;
    // Memory id of a copy (2 external, 3 internal); 1 (RAM) for the other sequence answers.
    int memory = 0;
    // A read record was stored; false for a table whose own index names no slot.
    bool stored = false;

    bool succeeded() const { return kind == Kind::RecordRead ? stored : result == 0; }
};

// Decodes the body of response `id` (bodyLength(id) bytes) and stores a read record in `targetSet`.
// The hardware configuration is stored whole; a front end that keeps the user's own settings uses
// takeDeviceFields() instead and does not pass that answer here.
DecodedResponse decodeResponse(quint32 id, const unsigned char *body, TargetSet &targetSet);

// Copies what belongs to the device itself (frequency offset, crystal factors, DAC adjustment,
// master code) from a hardware configuration the target sent; every setting stays as it is.
void takeDeviceFields(qv__pc_link__hardware_config_t &into, const qv__pc_link__hardware_config_t &received);
