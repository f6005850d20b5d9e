/*
 * Builds JSON objects from the converter's records, one key per field. Integer fields go in as
 * qint64. Float fields go through number, which keeps the float's shortest digits and turns a
 * non-finite value into null. Tables with a count list only as many entries as the count allows,
 * clamped by bounded to the array's capacity. configuration gathers the hardware and calibration
 * configuration and every table slot into one object.
 */
#include "cli/record_json.h"

#include <QJsonArray>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

template <std::size_t N>
QString text(const char (&field)[N])
{
    // Latin-1 maps each byte to one character, so no byte of the field is lost as invalid text.
    return QString::fromLatin1(textField(field));
}

int bounded(quint32 count, int capacity)
{
    // Compared as unsigned, so a count too large for int cannot turn negative: a count of 40
    // against a capacity of 20 gives 20, and 7 gives 7.
    return int(qMin<quint32>(count, quint32(capacity)));
}

} // namespace

namespace RecordJson {

QJsonValue number(float value)
{
    // Infinity and NaN have no JSON number form.
    if (!std::isfinite(value))
        return QJsonValue(QJsonValue::Null);
    // The shortest text of the float, read back as a double: JSON then shows 0.1, not 0.100000001.
    char digits[32];
    // One byte is held back for the terminator that strtod needs; a float's shortest form fits in
    // the rest.
    const auto written = std::to_chars(digits, digits + sizeof(digits) - 1, value);
    *written.ptr = '\0';
    // strtod yields the double nearest the short text, and a double is what QJsonValue stores
    // numbers as.
    return std::strtod(digits, nullptr);
}

QJsonObject identity(const qv__pc_link__get_id_data_t &id)
{
    // Integer fields go through qint64, which holds every quint32 exactly and selects a single
    // QJsonValue constructor.
    return {{QStringLiteral("deviceId"), qint64(id.deviceId)},
            {QStringLiteral("hardwareVersion"), qint64(id.hardwareVersion)},
            {QStringLiteral("firmwareVersion"), text(id.firmwareVersion)}};
}

QJsonObject calibConfig(const qv__pc_link__calib_config_t &c)
{
    // Each key is spelled as the field it reads; a field added to the record appears in the JSON
    // only once it has a line here.
    return {{QStringLiteral("method"), qint64(c.method)},
            {QStringLiteral("activeFluidIndex"), qint64(c.activeFluidIndex)},
            {QStringLiteral("activeCalibIndex"), qint64(c.activeCalibIndex)},
            {QStringLiteral("alpha"), number(c.alpha)},
            {QStringLiteral("flowType"), qint64(c.flowType)},
            {QStringLiteral("temperatureInput"), qint64(c.temperatureInput)},
            {QStringLiteral("temperatureOffset"), number(c.temperatureOffset)},
            {QStringLiteral("updateRate"), qint64(c.updateRate)},
            {QStringLiteral("averageFreqPeriods"), qint64(c.averageFreqPeriods)},
            {QStringLiteral("minFrequency"), number(c.minFrequency)},
            {QStringLiteral("cutOffFlow"), number(c.cutOffFlow)},
            {QStringLiteral("displaySettings"), qint64(c.displaySettings)},
            {QStringLiteral("analogFlowMin"), number(c.analogFlowMin)},
            {QStringLiteral("analogFlowMax"), number(c.analogFlowMax)},
            {QStringLiteral("analogFlowOutMin"), number(c.analogFlowOutMin)},
            {QStringLiteral("analogFlowOutMax"), number(c.analogFlowOutMax)},
            {QStringLiteral("freqOutFlowMin"), number(c.freqOutFlowMin)},
            {QStringLiteral("freqOutFlowMax"), number(c.freqOutFlowMax)},
            {QStringLiteral("freqOutFreqMin"), number(c.freqOutFreqMin)},
            {QStringLiteral("freqOutFreqMax"), number(c.freqOutFreqMax)},
            {QStringLiteral("temperatureUnit"), qint64(c.temperatureUnit)},
            {QStringLiteral("analogTempMin"), number(c.analogTempMin)},
            {QStringLiteral("analogTempMax"), number(c.analogTempMax)},
            {QStringLiteral("analogTempOutMin"), number(c.analogTempOutMin)},
            {QStringLiteral("analogTempOutMax"), number(c.analogTempOutMax)},
            {QStringLiteral("canEnable"), qint64(c.canEnable)},
            {QStringLiteral("canSettings"), qint64(c.canSettings)}};
}

QJsonObject hwConfig(const qv__pc_link__hardware_config_t &h)
{
    QJsonArray entries;
    // aivCount is written below as received, even when the array is cut to the capacity, so the
    // two may differ.
    for (int i = 0; i < bounded(h.aivCount, kAivEntryCount); ++i)
        entries.append(QJsonObject{{QStringLiteral("voltage"), number(h.aivTable[i].voltage)},
                                   {QStringLiteral("temperature"), number(h.aivTable[i].temperature)}});
    return {{QStringLiteral("calibSource"), qint64(h.calibSource)},
            {QStringLiteral("freqOffsetPpm"), number(h.freqOffsetPpm)},
            {QStringLiteral("crystalFactorPt100"), number(h.crystalFactorPt100)},
            {QStringLiteral("crystalFactorReserve"), number(h.crystalFactorReserve)},
            {QStringLiteral("crystalFactorAnalogTemp"), number(h.crystalFactorAnalogTemp)},
            {QStringLiteral("hwReserve"), number(h.hwReserve)},
            {QStringLiteral("aivCount"), qint64(h.aivCount)},
            {QStringLiteral("aivTable"), entries},
            {QStringLiteral("flowDacGain"), number(h.flowDacGain)},
            {QStringLiteral("flowDacOffset"), number(h.flowDacOffset)},
            {QStringLiteral("flowDacReserve"), qint64(h.flowDacReserve)},
            {QStringLiteral("tempDacGain"), number(h.tempDacGain)},
            {QStringLiteral("tempDacOffset"), number(h.tempDacOffset)},
            {QStringLiteral("tempDacReserve"), qint64(h.tempDacReserve)},
            {QStringLiteral("masterCode"), qint64(h.masterCode)}};
}

QJsonObject calibTable(const qv__pc_link__calib_table_t &t)
{
    QJsonArray points;
    // As with the analog input table, pointCount stays the raw count while points stops at
    // kCalibPointCount.
    for (int i = 0; i < bounded(t.pointCount, kCalibPointCount); ++i)
        points.append(QJsonObject{{QStringLiteral("frequency"), number(t.points[i].frequency)},
                                  {QStringLiteral("fv"), number(t.points[i].fv)},
                                  {QStringLiteral("kFactor"), number(t.points[i].kFactor)}});
    return {{QStringLiteral("curveIndex"), qint64(t.curveIndex)},
            {QStringLiteral("tableState"), qint64(t.tableState)},
            {QStringLiteral("pointCount"), qint64(t.pointCount)},
            {QStringLiteral("averageTemperature"), number(t.averageTemperature)},
            {QStringLiteral("serialNumber"), text(t.serialNumber)},
            {QStringLiteral("modelNumber"), text(t.modelNumber)},
            {QStringLiteral("jobNumber"), text(t.jobNumber)},
            {QStringLiteral("calibrationDate"), text(t.calibrationDate)},
            {QStringLiteral("calibrationName"), text(t.calibrationName)},
            {QStringLiteral("points"), points}};
}

QJsonObject fluidTable(const qv__pc_link__fluid_table_t &t)
{
    // Takes a count already bounded by the caller, so it never reads past the array.
    const auto pointArray = [](const qv__pc_link__fluid_point_t *points, int count) {
        QJsonArray array;
        for (int i = 0; i < count; ++i)
            array.append(QJsonObject{{QStringLiteral("temperature"), number(points[i].temperature)},
                                     {QStringLiteral("value"), number(points[i].value)}});
        return array;
    };
    return {{QStringLiteral("fluidIndex"), qint64(t.fluidIndex)},
            {QStringLiteral("tableState"), qint64(t.tableState)},
            {QStringLiteral("viscosityCount"), qint64(t.viscosityCount)},
            {QStringLiteral("densityCount"), qint64(t.densityCount)},
            {QStringLiteral("fluidName"), text(t.fluidName)},
            {QStringLiteral("viscosityPoints"), pointArray(t.viscosityPoints, bounded(t.viscosityCount, kViscosityPointCount))},
            {QStringLiteral("densityPoints"), pointArray(t.densityPoints, bounded(t.densityCount, kDensityPointCount))}};
}

QJsonObject configuration(const TargetSet &set)
{
    QJsonArray calibTables;
    QJsonArray fluidTables;
    // Every slot from 0 up to kTableSlotCount is listed, so an array index is the slot number.
    for (int slot = 0; slot < kTableSlotCount; ++slot) {
        calibTables.append(calibTable(set.calibTables[slot]));
        fluidTables.append(fluidTable(set.fluidTables[slot]));
    }
    // Identification is not part of the configuration; identity builds it separately.
    return {{QStringLiteral("hwConfig"), hwConfig(set.hwConfig)},
            {QStringLiteral("calibConfig"), calibConfig(set.calibConfig)},
            {QStringLiteral("calibTables"), calibTables},
            {QStringLiteral("fluidTables"), fluidTables}};
}

} // namespace RecordJson
