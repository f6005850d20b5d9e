#pragma once

#include "link/device_records.h"
#include "link/target_set.h"

#include <QStringList>

// One whole configuration as the converter keeps it in each of its memories (RAM, internal flash,
// external EEPROM). Copied whole between memories, so it stays a plain record.
struct SimConfiguration {
    qv__pc_link__calib_config_t calibConfig;
    qv__pc_link__hardware_config_t hwConfig;
    qv__pc_link__calib_table_t calibTables[kTableSlotCount];
    qv__pc_link__fluid_table_t fluidTables[kTableSlotCount];
};

static_assert(std::is_trivially_copyable_v<SimConfiguration>);
static_assert(sizeof(SimConfiguration) == 108 + 136 + 5 * 944 + 5 * 624, "no padding between records");

// A plausible configured converter, as it leaves the factory: every function enabled, UVC, two
// calibration curves and two fluids, default DAC adjustment, crystal factors 1.0.
SimConfiguration freshSimConfiguration();

// Moves every non-zero float in use (configuration fields, analog input entries and table points
// within their counts, averages, device fields) to the nearest float above it whose shortest text
// needs nine significant digits (eight where no float close by needs nine), as real K-factors
// (117.31234) and adjustments do.
void useNineDigitFloats(SimConfiguration &memory);
// The significant digits of a float's shortest text ("0.84000003": 8, "117.312347": 9).
int significantDigits(float value);

// The records of `held` that differ from the memory, by name; empty when the two are byte-identical.
QStringList differingRecords(const SimConfiguration &memory, const TargetSet &held);
