/*
 * Builds TargetSet fixtures for the project file tests, plus helpers that pass every float field
 * of a record through a caller's rounding function. populatedSet() fills the hardware table, the
 * calibration configuration and every table slot with values at the edges: full tables, an empty
 * table, and text with line breaks and non-ASCII bytes. otherSet() is a sparse set that also fills
 * device-side fields. The rounded* helpers take their record by value and return the changed copy,
 * so a test can compare what a file or device kept against what it expects without altering the
 * source set.
 */
#pragma once

#include "link/target_set.h"

#include <functional>

// Target sets for project file tests. Every count of populatedSet() is at a record's capacity in
// at least one slot, and its floats need more than 6 digits.
inline TargetSet populatedSet()
{
    TargetSet set;
    set.hwConfig.calibSource = 2;
    // The whole AIV table is in use; entry i gets voltage 0.5 + i and temperature -10.25 + 15 i,
    // so i = 2 gives {2.5, 19.75}.
    set.hwConfig.aivCount = kAivEntryCount;
    for (int i = 0; i < kAivEntryCount; ++i)
        set.hwConfig.aivTable[i] = {0.5f + float(i), -10.25f + 15.0f * float(i)};

    qv__pc_link__calib_config_t &cc = set.calibConfig;
    cc.method = 5;
    cc.activeFluidIndex = 1;
    cc.activeCalibIndex = 3;
    cc.alpha = 0.0007123456f;
    cc.flowType = 2;
    cc.temperatureInput = 1;
    cc.temperatureOffset = -1.5f;
    cc.updateRate = 250;
    cc.averageFreqPeriods = 8;
    cc.minFrequency = 0.2325017f;
    cc.cutOffFlow = 1e-7f;
    cc.analogFlowMin = 0;
    cc.analogFlowMax = 300;
    cc.analogFlowOutMin = 4;
    cc.analogFlowOutMax = 20;
    cc.freqOutFlowMin = 1;
    cc.freqOutFlowMax = 1234567.0f;
    cc.freqOutFreqMin = 0.001f;
    cc.freqOutFreqMax = 1000;
    cc.analogTempMin = -20;
    cc.analogTempMax = 120;
    cc.analogTempOutMin = 0.5f;
    cc.analogTempOutMax = 9.87654321f;
    cc.temperatureUnit = 1;
    cc.displaySettings = 0x3215;
    cc.canEnable = 1;
    // The largest value a signed 32-bit int can hold.
    cc.canSettings = 2147483647;

    for (int k = 0; k < kTableSlotCount; ++k) {
        qv__pc_link__calib_table_t &table = set.calibTables[k];
        table.tableState = 2;
        // Slot 1 is filled to kCalibPointCount, slot 3 holds no points and every other slot holds
        // 3, so both the capacity limit and an empty table pass through a file.
        table.pointCount = k == 1 ? kCalibPointCount : k == 3 ? 0 : 3;
        table.averageTemperature = 21.123456f;
        setTextField(table.serialNumber, "SN-1000" + QByteArray::number(k));
        setTextField(table.modelNumber, "HM 25 \xC4");
        setTextField(table.jobNumber, "J 77");
        setTextField(table.calibrationDate, "2026-12-12");
        // Slot 4's name carries an LF and a trailing CR inside one text field; the other slots'
        // names end in non-ASCII bytes.
        setTextField(table.calibrationName, k == 4 ? QByteArray("two\nlines\r")
                                                   : "Curve " + QByteArray::number(k) + " \xC3\x96L");
        // Point i gets frequency 10.5(i+1), fv (i+1)/3 and kFactor 145.12345 + i; i = 0 gives
        // {10.5, 0.3333333, 145.12345}, and a third has no short decimal form.
        for (quint32 i = 0; i < table.pointCount; ++i)
            table.points[i] = {10.5f * float(i + 1), float(i + 1) / 3.0f, 145.12345f + float(i)};

        qv__pc_link__fluid_table_t &fluid = set.fluidTables[k];
        fluid.tableState = 1;
        // Only slot 0 fills its viscosity and density arrays to capacity; the other slots hold 2
        // and 1 points.
        fluid.viscosityCount = k == 0 ? kViscosityPointCount : 2;
        fluid.densityCount = k == 0 ? kDensityPointCount : 1;
        setTextField(fluid.fluidName, "Fluid " + QByteArray::number(k));
        for (quint32 i = 0; i < fluid.viscosityCount; ++i)
            fluid.viscosityPoints[i] = {-20.0f + 5.0f * float(i), 900.5f / float(i + 1)};
        // Density falls by 0.0025 per point from 0.9, so the first two values are 0.9 and 0.8975.
        for (quint32 i = 0; i < fluid.densityCount; ++i)
            fluid.densityPoints[i] = {-20.0f + 5.0f * float(i), 0.9f - 0.0025f * float(i)};
    }
    return set;
}

// Another target: other project part, and device fields a project must never touch.
inline TargetSet otherSet()
{
    TargetSet set;
    qv__pc_link__hardware_config_t &hw = set.hwConfig;
    hw.calibSource = 1;
    hw.aivCount = 1;
    hw.aivTable[0] = {1.0f, 2.0f};
    hw.freqOffsetPpm = 12.5f;
    hw.crystalFactorPt100 = 1.0002f;
    hw.crystalFactorReserve = 3.0f;
    hw.crystalFactorAnalogTemp = 0.9998f;
    hw.hwReserve = 7.0f;
    hw.flowDacGain = 0.24f;
    hw.flowDacOffset = -0.2f;
    hw.tempDacGain = 0.26f;
    hw.tempDacOffset = -0.3f;
    hw.masterCode = 0xBEEF;
    set.idData.deviceId = 4712;
    set.calibConfig.method = 2;
    set.calibConfig.alpha = 0.5f;
    qv__pc_link__calib_table_t &table = set.calibTables[0];
    table.tableState = 2;
    table.pointCount = 3;
    for (int i = 0; i < 3; ++i)
        table.points[i] = {float(i + 1), float(i + 2), float(i + 3)};
    setTextField(table.calibrationName, "Other");
    setTextField(set.fluidTables[1].fluidName, "Water");
    set.fluidTables[1].viscosityCount = 1;
    set.fluidTables[1].viscosityPoints[0] = {20.0f, 1.0f};
    return set;
}

using FloatRounding = std::function<float(float)>;

// The records with every float passed through `round`: what a project keeps of them.
inline qv__pc_link__calib_config_t roundedConfig(qv__pc_link__calib_config_t cc, const FloatRounding &round)
{
    // Lists the addresses of all 16 float fields of the configuration; integer fields go through
    // unchanged. A float field added to the record must also be added here, or comparisons will
    // see its unrounded value.
    for (float *value : {&cc.alpha, &cc.temperatureOffset, &cc.minFrequency, &cc.cutOffFlow, &cc.analogFlowMin,
                         &cc.analogFlowMax, &cc.analogFlowOutMin, &cc.analogFlowOutMax, &cc.freqOutFlowMin,
                         &cc.freqOutFlowMax, &cc.freqOutFreqMin, &cc.freqOutFreqMax, &cc.analogTempMin,
                         &cc.analogTempMax, &cc.analogTempOutMin, &cc.analogTempOutMax})
        *value = round(*value);
    return cc;
}

inline qv__pc_link__calib_table_t roundedCalibTable(qv__pc_link__calib_table_t table, const FloatRounding &round)
{
    table.averageTemperature = round(table.averageTemperature);
    // Rounds every slot of the points array, not only the first pointCount, because the
    // comparisons in the tests cover whole records.
    for (qv__pc_link__calib_point_t &point : table.points)
        point = {round(point.frequency), round(point.fv), round(point.kFactor)};
    return table;
}

inline qv__pc_link__fluid_table_t roundedFluidTable(qv__pc_link__fluid_table_t table, const FloatRounding &round)
{
    // Both arrays are rounded in full, whatever viscosityCount and densityCount say.
    for (qv__pc_link__fluid_point_t &point : table.viscosityPoints)
        point = {round(point.temperature), round(point.value)};
    for (qv__pc_link__fluid_point_t &point : table.densityPoints)
        point = {round(point.temperature), round(point.value)};
    return table;
}
