/*
 * Builds the factory default configuration, moves its floats to values whose shortest text needs
 * many significant digits, and compares a configuration with a held set record by record.
 * freshSimConfiguration zeroes the whole record, then sets the configuration fields and fills two
 * calibration curves and two fluid tables through fillCurve and fillFluid. useNineDigitFloats
 * walks those same records, bounding each table by both its count and its array size, and nudgeTo
 * steps each float upwards until significantDigits reports enough digits. differingRecords
 * compares raw bytes, so zeroing the record first keeps unset fields and spare bytes equal across
 * copies.
 */
#include "sim/sim_configuration.h"

#include "link/float_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// F/V points of a factory calibration run, ascending, spanning low to high Reynolds numbers.
constexpr float kCalibFv[] = {1.0f, 1.5f, 2.2f, 3.3f, 5.0f, 7.5f, 11.0f, 16.0f, 24.0f, 35.0f, 50.0f, 70.0f};
// Number of points fillCurve writes into each table, so table.points must hold at least this many.
constexpr int kCalibPoints = int(sizeof(kCalibFv) / sizeof(kCalibFv[0]));

// Parameters of the model fillCurve evaluates: k = plateauK - lowFvDrop * exp(-fv / lowFvScale) +
// slope * fv.
struct CurveShape {
    float plateauK;        // pulses per litre at high F/V
    float lowFvDrop;       // how far the K-factor falls towards laminar flow
    float lowFvScale;      // F/V at which the fall has mostly recovered
    float slope;           // residual slope at high F/V
    float viscosityOfRun;  // calibration fluid viscosity, mm2/s
};

// Writes one point per entry of kCalibFv. For the first curve (152, 9, 4, -0.03, 32) at fv = 1:
// frequency = 32.0, and k = 152 - 9 * 0.7788 - 0.03 = 144.9608, stored as 144.961.
void fillCurve(qv__pc_link__calib_table_t &table, const CurveShape &shape, const char *serial,
               const char *model, const char *job, const char *date, const char *name, float temperature)
{
    table.tableState = 2;
    table.pointCount = quint32(kCalibPoints);
    table.averageTemperature = temperature;
    setTextField(table.serialNumber, serial);
    setTextField(table.modelNumber, model);
    setTextField(table.jobNumber, job);
    setTextField(table.calibrationDate, date);
    setTextField(table.calibrationName, name);
    for (int i = 0; i < kCalibPoints; ++i) {
        const float fv = kCalibFv[i];
        auto &point = table.points[i];
        point.fv = fv;
        // Frequency is F/V times the run's viscosity, rounded to 0.1 Hz: fv 2.2 with viscosity 20
        // gives 44.0.
        point.frequency = std::round(fv * shape.viscosityOfRun * 10.0f) / 10.0f;
        const float k = shape.plateauK - shape.lowFvDrop * std::exp(-fv / shape.lowFvScale) + shape.slope * fv;
        point.kFactor = std::round(k * 1000.0f) / 1000.0f;
    }
}

// The lists are copied without a bound check, so each must fit viscosityPoints and densityPoints;
// the counts record the list sizes.
void fillFluid(qv__pc_link__fluid_table_t &table, const char *name,
               std::initializer_list<qv__pc_link__fluid_point_t> viscosity,
               std::initializer_list<qv__pc_link__fluid_point_t> density)
{
    table.tableState = 1;
    setTextField(table.fluidName, name);
    table.viscosityCount = quint32(viscosity.size());
    table.densityCount = quint32(density.size());
    std::copy(viscosity.begin(), viscosity.end(), table.viscosityPoints);
    std::copy(density.begin(), density.end(), table.densityPoints);
}

} // namespace

SimConfiguration freshSimConfiguration()
{
    SimConfiguration c;
    // Zeroing first also clears padding, unused text bytes and every slot not filled below, which
    // differingRecords compares byte for byte.
    std::memset(static_cast<void *>(&c), 0, sizeof(c));

    auto &cc = c.calibConfig;
    cc.method = 3; // UVC, linear interpolation
    cc.activeFluidIndex = 0;
    cc.activeCalibIndex = 0;
    cc.flowType = 1;
    cc.temperatureInput = 2; // PT100
    cc.updateRate = 200;
    cc.averageFreqPeriods = 24;
    cc.minFrequency = 2.0f;
    cc.cutOffFlow = 0.5f;
    cc.displaySettings = 0x1 | (0x0 << 4) | (0x2 << 8) | (0x5 << 12); // l/min, 3 digits, 500 ms
    cc.analogFlowMin = 0.0f;
    cc.analogFlowMax = 300.0f;
    cc.analogFlowOutMin = 4.0f; // current output: function bit 0x40 is set
    cc.analogFlowOutMax = 20.0f;
    cc.freqOutFlowMin = 0.0f;
    cc.freqOutFlowMax = 300.0f;
    cc.freqOutFreqMin = 0.0f;
    cc.freqOutFreqMax = 1000.0f;
    cc.temperatureUnit = 0;
    cc.analogTempMin = -20.0f;
    cc.analogTempMax = 120.0f;
    cc.analogTempOutMin = 4.0f;
    cc.analogTempOutMax = 20.0f;
    cc.canEnable = 1;
    cc.canSettings = 0x100; // identifier 0x100, 500 kBd

    auto &hw = c.hwConfig;
    hw.calibSource = 2; // internal memory
    hw.crystalFactorPt100 = 1.0f;
    hw.crystalFactorAnalogTemp = 1.0f;
    hw.aivCount = 3;
    hw.aivTable[0] = {0.0f, -50.0f};
    hw.aivTable[1] = {5.0f, 50.0f};
    hw.aivTable[2] = {10.0f, 150.0f};
    // Both output stages start with the same gain, offset and reserve.
    hw.flowDacGain = hw.tempDacGain = 0.2325017f;
    hw.flowDacOffset = hw.tempDacOffset = -0.24725997f;
    hw.flowDacReserve = hw.tempDacReserve = 1;
    hw.masterCode = 0x7F;

    // Every slot gets its index, including slots that stay otherwise empty.
    for (int i = 0; i < kTableSlotCount; ++i) {
        c.calibTables[i].curveIndex = quint32(i);
        c.fluidTables[i].fluidIndex = quint32(i);
    }
    // Only slots 0 and 1 hold curves and fluids; the rest keep their zeroed contents.
    fillCurve(c.calibTables[0], {152.0f, 9.0f, 4.0f, -0.03f, 32.0f}, "SN 24-0815", "PT-25 HV", "J-2024-117",
              "2024-03-14", "HLP 32 at 20 C", 20.0f);
    fillCurve(c.calibTables[1], {118.0f, 7.0f, 2.5f, 0.02f, 20.0f}, "SN 23-4711", "PT-40 HV", "J-2023-342",
              "2023-11-02", "Light oil at 25 C", 25.0f);

    fillFluid(c.fluidTables[0], "Hydraulic oil HLP 32",
              {{10, 62.0f}, {20, 45.0f}, {30, 33.5f}, {40, 26.0f}, {50, 20.5f}, {60, 16.6f}},
              {{0, 0.870f}, {20, 0.857f}, {40, 0.844f}, {60, 0.831f}, {80, 0.818f}});
    fillFluid(c.fluidTables[1], "Light oil",
              {{10, 38.0f}, {25, 24.0f}, {40, 16.5f}, {60, 10.8f}},
              {{15, 0.852f}, {50, 0.828f}});
    return c;
}

// Counts the digits of the mantissa, before any 'e', skipping the sign, the point and leading
// zeros. "0.84000003" gives 8, "1000" gives 4 and then drops to 1, and "0" gives 0.
int significantDigits(float value)
{
    const QByteArray text = floatBytes(value);
    const int exponent = text.indexOf('e');
    int digits = 0;
    bool leading = true;
    for (const char c : exponent < 0 ? text : text.left(exponent)) {
        if (c < '0' || c > '9')
            continue;
        if (leading && c == '0')
            continue;
        leading = false;
        ++digits;
    }
    // Trailing zeros of a whole number ("1000") are no digits anyone had to write.
    if (exponent < 0 && !text.contains('.')) {
        // Stops at the first non-zero digit from the right, and never takes the count below zero.
        for (int i = text.size() - 1; i >= 0 && text.at(i) == '0' && digits > 0; --i)
            --digits;
    }
    return digits;
}

namespace {

// Upper bound on single-ulp steps nudgeTo tries before it gives up.
constexpr int kNudgeStepsMax = 10000;

// The nearest float above `value` with at least `digits` significant digits, or `value` itself.
bool nudgeTo(float &value, int digits)
{
    // Steps towards +infinity, so positive values grow and negative values move towards zero (-50
    // becomes slightly above -50).
    float next = value;
    for (int step = 0; step < kNudgeStepsMax; ++step) {
        next = std::nextafter(next, std::numeric_limits<float>::infinity());
        if (significantDigits(next) >= digits) {
            value = next;
            return true;
        }
    }
    return false;
}

// Some decades hold no float that needs nine digits near a value; eight still defeat six.
void nudge(float &value)
{
    // Zero and non-finite values are left alone, so unset fields stay exactly zero.
    if (value == 0 || !std::isfinite(value))
        return;
    // If neither nine nor eight digits are reached within kNudgeStepsMax steps, the value stays
    // unchanged.
    if (!nudgeTo(value, 9))
        nudgeTo(value, 8);
}

} // namespace

void useNineDigitFloats(SimConfiguration &memory)
{
    qv__pc_link__calib_config_t &c = memory.calibConfig;
    for (float *field : {&c.alpha, &c.temperatureOffset, &c.minFrequency, &c.cutOffFlow, &c.analogFlowMin,
                         &c.analogFlowMax, &c.analogFlowOutMin, &c.analogFlowOutMax, &c.freqOutFlowMin,
                         &c.freqOutFlowMax, &c.freqOutFreqMin, &c.freqOutFreqMax, &c.analogTempMin,
                         &c.analogTempMax, &c.analogTempOutMin, &c.analogTempOutMax})
        nudge(*field);
    qv__pc_link__hardware_config_t &hw = memory.hwConfig;
    for (float *field : {&hw.freqOffsetPpm, &hw.crystalFactorPt100, &hw.crystalFactorAnalogTemp, &hw.flowDacGain,
                         &hw.flowDacOffset, &hw.tempDacGain, &hw.tempDacOffset})
        nudge(*field);
    // Each loop is bounded by the smaller of the stored count and the array size, so a count
    // larger than the array never indexes past it.
    for (quint32 i = 0; i < std::min(hw.aivCount, quint32(kAivEntryCount)); ++i) {
        nudge(hw.aivTable[i].voltage);
        nudge(hw.aivTable[i].temperature);
    }
    // Walks every slot; empty slots hold zeros, which nudge skips.
    for (qv__pc_link__calib_table_t &table : memory.calibTables) {
        nudge(table.averageTemperature);
        for (quint32 i = 0; i < std::min(table.pointCount, quint32(kCalibPointCount)); ++i) {
            nudge(table.points[i].frequency);
            nudge(table.points[i].kFactor);
            nudge(table.points[i].fv);
        }
    }
    for (qv__pc_link__fluid_table_t &table : memory.fluidTables) {
        for (quint32 i = 0; i < std::min(table.viscosityCount, quint32(kViscosityPointCount)); ++i) {
            nudge(table.viscosityPoints[i].temperature);
            nudge(table.viscosityPoints[i].value);
        }
        for (quint32 i = 0; i < std::min(table.densityCount, quint32(kDensityPointCount)); ++i) {
            nudge(table.densityPoints[i].temperature);
            nudge(table.densityPoints[i].value);
        }
    }
}

// Uses memcmp, so any byte difference counts, including unused text space. Names come out in a
// fixed order: calibration configuration, hardware configuration, then for each slot its
// calibration table followed by its fluid table.
QStringList differingRecords(const SimConfiguration &memory, const TargetSet &held)
{
    QStringList differ;
    if (std::memcmp(&memory.calibConfig, &held.calibConfig, sizeof held.calibConfig) != 0)
        differ += QStringLiteral("calibration configuration");
    if (std::memcmp(&memory.hwConfig, &held.hwConfig, sizeof held.hwConfig) != 0)
        differ += QStringLiteral("hardware configuration");
    for (int slot = 0; slot < kTableSlotCount; ++slot) {
        if (std::memcmp(&memory.calibTables[slot], &held.calibTables[slot], sizeof held.calibTables[slot]) != 0)
            differ += QStringLiteral("calibration table %1").arg(slot);
        if (std::memcmp(&memory.fluidTables[slot], &held.fluidTables[slot], sizeof held.fluidTables[slot]) != 0)
            differ += QStringLiteral("fluid table %1").arg(slot);
    }
    return differ;
}
