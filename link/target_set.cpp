/*
 * Fills and edits the tool's working copy of the target's records. clearTargetSet resets it to
 * zeros plus fixed defaults, and the table setters place a received table in the slot its own
 * index names. The field setters write the single values the settings widgets change, and the
 * update rate and the AIV list are checked before they are stored.
 */
#include "link/target_set.h"

#include <cmath>
#include <limits>

void TargetSet::clearTargetSet()
{
    // Zeroes every record in one pass, and the non-zero defaults are then written over it, so the
    // assignments below only set what differs from zero.
    std::memset(static_cast<void *>(this), 0, sizeof(TargetSet));
    hwConfig.crystalFactorPt100 = 1.0f;
    hwConfig.crystalFactorAnalogTemp = 1.0f;
    hwConfig.flowDacGain = hwConfig.tempDacGain = 0.2325017f;
    hwConfig.flowDacOffset = hwConfig.tempDacOffset = -0.24725997f;
    hwConfig.flowDacReserve = hwConfig.tempDacReserve = 1;
    // Each slot starts with its own index, e.g. fluidTables[3].fluidIndex is 3.
    for (int i = 0; i < kTableSlotCount; ++i) {
        fluidTables[i].fluidIndex = quint32(i);
        calibTables[i].curveIndex = quint32(i);
    }
}

bool TargetSet::setTargetCalibTable(const qv__pc_link__calib_table_t &table)
{
    // The index is unsigned, so this one check bounds it; an index past the last slot is refused
    // and nothing changes.
    if (table.curveIndex >= quint32(kTableSlotCount))
        return false;
    calibTables[table.curveIndex] = table;
    return true;
}

bool TargetSet::setTargetFluidTable(const qv__pc_link__fluid_table_t &table)
{
    if (table.fluidIndex >= quint32(kTableSlotCount))
        return false;
    fluidTables[table.fluidIndex] = table;
    return true;
}

void TargetSet::setUpdateRate(float rateMs)
{
    // Truncated like a C cast, but a negative or non-finite entry cannot wrap the word.
    if (!std::isfinite(rateMs) || rateMs < 0)
        rateMs = 0;
    // Examples: 12.7 stores 12, -3 or NaN stores 0, and 5e9 stores 4294967295 instead of an
    // out-of-range conversion.
    calibConfig.updateRate = rateMs >= float(std::numeric_limits<quint32>::max())
        ? std::numeric_limits<quint32>::max() : quint32(rateMs);
}

bool TargetSet::setAIVList(const qv__pc_link__ain_t_table_entry_t *table, int count)
{
    // A count of 0 may come with a null table and just empties the list; entries beyond the new
    // count keep their old contents.
    if (count < 0 || count > kAivEntryCount || (count > 0 && !table))
        return false;
    for (int i = 0; i < count; ++i)
        hwConfig.aivTable[i] = table[i];
    hwConfig.aivCount = quint32(count);
    return true;
}

void TargetSet::setFlowFreqScaling(float freqMin, float freqMax, float flowMin, float flowMax)
{
    calibConfig.freqOutFreqMin = freqMin;
    calibConfig.freqOutFreqMax = freqMax;
    calibConfig.freqOutFlowMin = flowMin;
    calibConfig.freqOutFlowMax = flowMax;
}

void TargetSet::setFlowVoltScaling(float outMin, float outMax, float flowMin, float flowMax)
{
    calibConfig.analogFlowOutMin = outMin;
    calibConfig.analogFlowOutMax = outMax;
    calibConfig.analogFlowMin = flowMin;
    calibConfig.analogFlowMax = flowMax;
}

void TargetSet::setTempVoltScaling(float outMin, float outMax, float tempMin, float tempMax)
{
    calibConfig.analogTempOutMin = outMin;
    calibConfig.analogTempOutMax = outMax;
    calibConfig.analogTempMin = tempMin;
    calibConfig.analogTempMax = tempMax;
}
