#pragma once

#include "link/target_set.h"
#include "sim/sim_configuration.h"

// The records a simulated converter's memory holds, as the tool keeps them.
inline TargetSet toTargetSet(const SimConfiguration &memory)
{
    TargetSet set;
    set.calibConfig = memory.calibConfig;
    set.hwConfig = memory.hwConfig;
    for (int i = 0; i < kTableSlotCount; ++i) {
        set.calibTables[i] = memory.calibTables[i];
        set.fluidTables[i] = memory.fluidTables[i];
    }
    return set;
}
