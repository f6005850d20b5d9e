#pragma once

#include "link/device_records.h"

// The tool's working copy of everything the target holds, as one contiguous block.
struct TargetSet {
    qv__pc_link__calib_config_t calibConfig;
    qv__pc_link__hardware_config_t hwConfig;
    qv__pc_link__fluid_table_t fluidTables[kTableSlotCount];
    qv__pc_link__calib_table_t calibTables[kTableSlotCount];
    qv__pc_link__get_id_data_t idData;

    TargetSet() { clearTargetSet(); }

    // All zero, then the target's factory defaults and each slot's own index.
    void clearTargetSet();

    void setTargetCalibConfig(const qv__pc_link__calib_config_t &config) { calibConfig = config; }
    void setTargetHwConfig(const qv__pc_link__hardware_config_t &config) { hwConfig = config; }
    // Store into the slot named by the table's own index; false (nothing stored) outside 0..4.
    bool setTargetCalibTable(const qv__pc_link__calib_table_t &table);
    bool setTargetFluidTable(const qv__pc_link__fluid_table_t &table);
    void setIDData(const qv__pc_link__get_id_data_t &id) { idData = id; }

    // Field setters of the settings widgets.
    void setMethod(quint32 method) { calibConfig.method = method; }
    void setSelectionActiveFluid(quint32 index) { calibConfig.activeFluidIndex = index; }
    void setSelectionActiveCalib(quint32 index) { calibConfig.activeCalibIndex = index; }
    void setAlpha(float alpha) { calibConfig.alpha = alpha; }
    void setFlowtypeSelection(quint32 flowType) { calibConfig.flowType = flowType; }
    void setTempOffset(float offsetCelsius) { calibConfig.temperatureOffset = offsetCelsius; }
    void setUpdateRate(float rateMs);
    void setMinFreq(float hz) { calibConfig.minFrequency = hz; }
    void setMinFlow(float cutOff) { calibConfig.cutOffFlow = cutOff; }
    void setCalibSource(quint32 source) { hwConfig.calibSource = source; }
    // Refuses (returns false, changes nothing) more than 10 entries or a null table.
    bool setAIVList(const qv__pc_link__ain_t_table_entry_t *table, int count);
    // Scaling groups announce (lower output, upper output, value at lower, value at upper).
    void setFlowFreqScaling(float freqMin, float freqMax, float flowMin, float flowMax);
    void setFlowVoltScaling(float outMin, float outMax, float flowMin, float flowMax);
    void setTempVoltScaling(float outMin, float outMax, float tempMin, float tempMax);
};

static_assert(sizeof(TargetSet) == 8164);
static_assert(offsetof(TargetSet, hwConfig) == 108);
static_assert(offsetof(TargetSet, fluidTables) == 244);
static_assert(offsetof(TargetSet, calibTables) == 3364);
static_assert(offsetof(TargetSet, idData) == 8084);
