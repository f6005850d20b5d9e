/*
 * Compares two TargetSet images and lists each differing field as a FieldDifference that names its
 * page, section and field and carries both values as text. Plain 32-bit fields come from the
 * FieldLayout tables, which read each field by its offset and format it as unsigned, hex or float.
 * Tables, their points and text fields go through dedicated compare functions. All of these feed
 * one Collector that appends to the output vector, and Scope decides which parts are compared.
 * line and summary render the list for display.
 */
#include "link/config_diff.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Page names stored by address in the layouts and copied into each difference.
const QString kSettingsPage = QStringLiteral("Settings");
const QString kCalibrationPage = QStringLiteral("Calibration Data");
const QString kFluidPage = QStringLiteral("Fluid Data");
const QString kCanPage = QStringLiteral("CAN");
const QString kExpertPage = QStringLiteral("Expert settings");

// How a 32-bit word is shown: decimal, 0x-prefixed hex, or reinterpreted as a float.
enum class Kind { Unsigned, Hex, Float };

// Describes one 32-bit field of a record: its name as text, byte offset, display kind, unit and
// page.
struct FieldLayout {
    const char *name;
    std::size_t offset;
    Kind kind;
    const char *unit; // empty: no unit
    const QString *page;
};

// Stringifies the field name and takes its offset in the calibration configuration record; HW does
// the same for the hardware configuration.
#define CC(field, kind, unit, page) FieldLayout{#field, offsetof(qv__pc_link__calib_config_t, field), kind, unit, &page}
#define HW(field, kind, unit, page) FieldLayout{#field, offsetof(qv__pc_link__hardware_config_t, field), kind, unit, &page}

// Order here is the order of the differences reported for the calibration configuration.
const FieldLayout kCalibConfigFields[] = {
    CC(method, Kind::Unsigned, "", kSettingsPage),
    CC(activeFluidIndex, Kind::Unsigned, "", kFluidPage),
    CC(activeCalibIndex, Kind::Unsigned, "", kCalibrationPage),
    CC(alpha, Kind::Float, "", kSettingsPage),
    CC(flowType, Kind::Unsigned, "", kSettingsPage),
    CC(temperatureInput, Kind::Unsigned, "", kSettingsPage),
    CC(temperatureOffset, Kind::Float, "°C", kSettingsPage),
    CC(updateRate, Kind::Unsigned, "ms", kSettingsPage),
    CC(averageFreqPeriods, Kind::Unsigned, "", kSettingsPage),
    CC(minFrequency, Kind::Float, "Hz", kSettingsPage),
    CC(cutOffFlow, Kind::Float, "l/min", kSettingsPage),
    CC(displaySettings, Kind::Hex, "", kSettingsPage),
    CC(analogFlowMin, Kind::Float, "l/min", kSettingsPage),
    CC(analogFlowMax, Kind::Float, "l/min", kSettingsPage),
    CC(analogFlowOutMin, Kind::Float, "", kSettingsPage),
    CC(analogFlowOutMax, Kind::Float, "", kSettingsPage),
    CC(freqOutFlowMin, Kind::Float, "l/min", kSettingsPage),
    CC(freqOutFlowMax, Kind::Float, "l/min", kSettingsPage),
    CC(freqOutFreqMin, Kind::Float, "Hz", kSettingsPage),
    CC(freqOutFreqMax, Kind::Float, "Hz", kSettingsPage),
    CC(temperatureUnit, Kind::Unsigned, "", kSettingsPage),
    CC(analogTempMin, Kind::Float, "°C", kSettingsPage),
    CC(analogTempMax, Kind::Float, "°C", kSettingsPage),
    CC(analogTempOutMin, Kind::Float, "", kSettingsPage),
    CC(analogTempOutMax, Kind::Float, "", kSettingsPage),
    CC(canEnable, Kind::Unsigned, "", kCanPage),
    CC(canSettings, Kind::Hex, "", kCanPage),
};

// The project's part of the hardware configuration comes first; the device's own fields follow.
const FieldLayout kHwProjectFields[] = {
    HW(calibSource, Kind::Unsigned, "", kSettingsPage),
    HW(aivCount, Kind::Unsigned, "", kSettingsPage),
};
// Compared only when the scope is not Project.
const FieldLayout kHwDeviceFields[] = {
    HW(freqOffsetPpm, Kind::Float, "ppm", kExpertPage),
    HW(crystalFactorPt100, Kind::Float, "", kExpertPage),
    HW(crystalFactorReserve, Kind::Float, "", kExpertPage),
    HW(crystalFactorAnalogTemp, Kind::Float, "", kExpertPage),
    HW(hwReserve, Kind::Float, "", kExpertPage),
    HW(flowDacGain, Kind::Float, "", kExpertPage),
    HW(flowDacOffset, Kind::Float, "", kExpertPage),
    HW(flowDacReserve, Kind::Hex, "", kExpertPage),
    HW(tempDacGain, Kind::Float, "", kExpertPage),
    HW(tempDacOffset, Kind::Float, "", kExpertPage),
    HW(tempDacReserve, Kind::Hex, "", kExpertPage),
    HW(masterCode, Kind::Hex, "", kExpertPage),
};

#undef CC
#undef HW

// Reads exactly four bytes at the offset through memcpy, which avoids alignment and aliasing
// trouble. A listed field is only meaningful here if it is 32 bits wide.
quint32 wordAt(const void *record, std::size_t offset)
{
    quint32 word = 0;
    std::memcpy(&word, static_cast<const char *>(record) + offset, sizeof word);
    return word;
}

// Hex has no padding and uses lowercase, so 255 shows as 0xff. A non-empty unit is appended after
// a space, as in "100 ms".
QString valueText(quint32 bits, Kind kind, const char *unit)
{
    QString text;
    switch (kind) {
    case Kind::Unsigned: text = QString::number(bits); break;
    case Kind::Hex: text = QStringLiteral("0x%1").arg(bits, 0, 16); break;
    case Kind::Float: {
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        text = ConfigDiff::floatText(value);
        break;
    }
    }
    if (*unit)
        text += QLatin1Char(' ') + QString::fromUtf8(unit);
    return text;
}

// Turns each unequal pair into a FieldDifference, appended to the caller's vector in call order.
class Collector
{
public:
    explicit Collector(QVector<FieldDifference> &out) : m_out(out) {}

    void word(const QString &page, const QString &section, const QString &field, quint32 converter,
              quint32 expected, Kind kind, const char *unit)
    {
        // Equal words add nothing, so the output holds differences only.
        if (converter != expected)
            m_out.append({page, section, field, valueText(converter, kind, unit), valueText(expected, kind, unit)});
    }

    // Compares bit patterns, not float values. Two identical NaNs therefore count as equal, while
    // 0.0 and -0.0 count as different.
    void floatField(const QString &page, const QString &section, const QString &field, float converter,
                    float expected, const char *unit)
    {
        quint32 a = 0;
        quint32 b = 0;
        std::memcpy(&a, &converter, sizeof a);
        std::memcpy(&b, &expected, sizeof b);
        word(page, section, field, a, b, Kind::Float, unit);
    }

    // Compares the texts as textField extracts them, and shows both in double quotes.
    template <std::size_t N>
    void text(const QString &page, const QString &section, const QString &field, const char (&converter)[N],
              const char (&expected)[N])
    {
        const QByteArray a = textField(converter);
        const QByteArray b = textField(expected);
        if (a != b)
            m_out.append({page, section, field, quoted(a), quoted(b)});
    }

    // Walks one layout table, reading the same offset from both records.
    template <typename Record, std::size_t N>
    void fields(const FieldLayout (&layouts)[N], const QString &section, const Record &converter, const Record &expected)
    {
        for (const FieldLayout &field : layouts)
            word(*field.page, section, QLatin1String(field.name), wordAt(&converter, field.offset),
                 wordAt(&expected, field.offset), field.kind, field.unit);
    }

private:
    // Decodes the bytes with the local 8-bit codec and wraps them in double quotes.
    static QString quoted(const QByteArray &text)
    {
        return QLatin1Char('"') + QString::fromLocal8Bit(text) + QLatin1Char('"');
    }

    QVector<FieldDifference> &m_out;
};

// Points in use by either side; a count beyond the record's room is held to it.
int pointsToCompare(quint32 a, quint32 b, int capacity)
{
    // The larger of the two counts, capped at capacity. Counts 5 and 3 with room for 10 compare 5
    // points, so the points beyond the shorter table still show; counts 200 and 0 compare 10.
    return int(std::min<quint32>(std::max(a, b), quint32(capacity)));
}

// Each analog input point gives two possible differences, its voltage and its temperature, both on
// the settings page.
void compareAivTable(Collector &collect, const qv__pc_link__hardware_config_t &converter,
                     const qv__pc_link__hardware_config_t &expected, const QString &section)
{
    const int entries = pointsToCompare(converter.aivCount, expected.aivCount, kAivEntryCount);
    for (int i = 0; i < entries; ++i) {
        const QString point = QStringLiteral("analog input point %1 ").arg(i + 1);
        collect.floatField(kSettingsPage, section, point + QStringLiteral("voltage"), converter.aivTable[i].voltage,
                           expected.aivTable[i].voltage, "V");
        collect.floatField(kSettingsPage, section, point + QStringLiteral("temperature"),
                           converter.aivTable[i].temperature, expected.aivTable[i].temperature, "°C");
    }
}

// Header words first, then the five texts, then up to the compared point count. Slot numbers in
// section names count from 1.
void compareCalibTable(Collector &collect, const qv__pc_link__calib_table_t &converter,
                       const qv__pc_link__calib_table_t &expected, int slot)
{
    const QString &page = kCalibrationPage;
    const QString section = QStringLiteral("calibration curve %1").arg(slot + 1);
    collect.word(page, section, QStringLiteral("curveIndex"), converter.curveIndex, expected.curveIndex, Kind::Unsigned, "");
    collect.word(page, section, QStringLiteral("tableState"), converter.tableState, expected.tableState, Kind::Unsigned, "");
    collect.word(page, section, QStringLiteral("pointCount"), converter.pointCount, expected.pointCount, Kind::Unsigned, "");
    collect.floatField(page, section, QStringLiteral("averageTemperature"), converter.averageTemperature,
                       expected.averageTemperature, "°C");
    collect.text(page, section, QStringLiteral("serialNumber"), converter.serialNumber, expected.serialNumber);
    collect.text(page, section, QStringLiteral("modelNumber"), converter.modelNumber, expected.modelNumber);
    collect.text(page, section, QStringLiteral("jobNumber"), converter.jobNumber, expected.jobNumber);
    collect.text(page, section, QStringLiteral("calibrationDate"), converter.calibrationDate, expected.calibrationDate);
    collect.text(page, section, QStringLiteral("calibrationName"), converter.calibrationName, expected.calibrationName);
    // Bounded by kCalibPointCount, so a corrupt count cannot index past points.
    const int points = pointsToCompare(converter.pointCount, expected.pointCount, kCalibPointCount);
    for (int i = 0; i < points; ++i) {
        const QString point = QStringLiteral("point %1 ").arg(i + 1);
        const qv__pc_link__calib_point_t &a = converter.points[i];
        const qv__pc_link__calib_point_t &b = expected.points[i];
        collect.floatField(page, section, point + QStringLiteral("frequency"), a.frequency, b.frequency, "Hz");
        collect.floatField(page, section, point + QStringLiteral("fv"), a.fv, b.fv, "Hz/(mm²/s)");
        collect.floatField(page, section, point + QStringLiteral("kFactor"), a.kFactor, b.kFactor, "pulses/l");
    }
}

// Viscosity and density points are bounded separately, each by its own capacity.
void compareFluidTable(Collector &collect, const qv__pc_link__fluid_table_t &converter,
                       const qv__pc_link__fluid_table_t &expected, int slot)
{
    const QString &page = kFluidPage;
    const QString section = QStringLiteral("fluid table %1").arg(slot + 1);
    collect.word(page, section, QStringLiteral("fluidIndex"), converter.fluidIndex, expected.fluidIndex, Kind::Unsigned, "");
    collect.word(page, section, QStringLiteral("tableState"), converter.tableState, expected.tableState, Kind::Unsigned, "");
    collect.word(page, section, QStringLiteral("viscosityCount"), converter.viscosityCount, expected.viscosityCount,
                 Kind::Unsigned, "");
    collect.word(page, section, QStringLiteral("densityCount"), converter.densityCount, expected.densityCount,
                 Kind::Unsigned, "");
    collect.text(page, section, QStringLiteral("fluidName"), converter.fluidName, expected.fluidName);
    const int viscosities = pointsToCompare(converter.viscosityCount, expected.viscosityCount, kViscosityPointCount);
    for (int i = 0; i < viscosities; ++i) {
        const QString point = QStringLiteral("viscosity point %1 ").arg(i + 1);
        collect.floatField(page, section, point + QStringLiteral("temperature"), converter.viscosityPoints[i].temperature,
                           expected.viscosityPoints[i].temperature, "°C");
        collect.floatField(page, section, point + QStringLiteral("viscosity"), converter.viscosityPoints[i].value,
                           expected.viscosityPoints[i].value, "mm²/s");
    }
    const int densities = pointsToCompare(converter.densityCount, expected.densityCount, kDensityPointCount);
    for (int i = 0; i < densities; ++i) {
        const QString point = QStringLiteral("density point %1 ").arg(i + 1);
        collect.floatField(page, section, point + QStringLiteral("temperature"), converter.densityPoints[i].temperature,
                           expected.densityPoints[i].temperature, "°C");
        collect.floatField(page, section, point + QStringLiteral("density"), converter.densityPoints[i].value,
                           expected.densityPoints[i].value, "kg/dm³");
    }
}

} // namespace

// Two differences are equal only when all five texts match.
bool FieldDifference::operator==(const FieldDifference &other) const
{
    return page == other.page && section == other.section && field == other.field && converter == other.converter
        && expected == other.expected;
}

// Project covers the calibration configuration, the project hardware fields, the analog input
// table and all tables. HardwareConfig covers the project and device hardware fields plus the
// analog input table. Any other scope covers everything.
QVector<FieldDifference> ConfigDiff::compare(const TargetSet &converter, const TargetSet &expected, Scope scope)
{
    QVector<FieldDifference> out;
    Collector collect(out);
    const QString hwSection = QStringLiteral("hardware configuration");
    // Skipped only for HardwareConfig.
    if (scope != Scope::HardwareConfig)
        collect.fields(kCalibConfigFields, QStringLiteral("calibration configuration"), converter.calibConfig,
                       expected.calibConfig);
    // Compared in every scope, together with the analog input table.
    collect.fields(kHwProjectFields, hwSection, converter.hwConfig, expected.hwConfig);
    compareAivTable(collect, converter.hwConfig, expected.hwConfig, hwSection);
    if (scope != Scope::Project)
        collect.fields(kHwDeviceFields, hwSection, converter.hwConfig, expected.hwConfig);
    // HardwareConfig stops here, before the calibration and fluid tables.
    if (scope == Scope::HardwareConfig)
        return out;
    // All calibration slots come before all fluid slots in the output.
    for (int slot = 0; slot < kTableSlotCount; ++slot)
        compareCalibTable(collect, converter.calibTables[slot], expected.calibTables[slot], slot);
    for (int slot = 0; slot < kTableSlotCount; ++slot)
        compareFluidTable(collect, converter.fluidTables[slot], expected.fluidTables[slot], slot);
    return out;
}

// Renders "section field: converter -> expected", for example "calibration configuration
// updateRate: 100 ms -> 200 ms".
QString ConfigDiff::line(const FieldDifference &difference)
{
    return QStringLiteral("%1 %2: %3 -> %4")
        .arg(difference.section, difference.field, difference.converter, difference.expected);
}

// Lists at most maxLines differences and counts the rest. With 12 differences and maxLines 10 it
// gives 10 lines plus "... and 2 more differences"; a maxLines of 0 or below leaves only the count
// line.
QString ConfigDiff::summary(const QVector<FieldDifference> &differences, int maxLines)
{
    QStringList lines;
    for (int i = 0; i < differences.size() && i < maxLines; ++i)
        lines.append(line(differences.at(i)));
    // lines holds only differences here, because the count line is appended after this.
    const int rest = differences.size() - lines.size();
    if (rest == 1)
        lines.append(QStringLiteral("... and 1 more difference"));
    else if (rest > 1)
        lines.append(QStringLiteral("... and %1 more differences").arg(rest));
    return lines.join(QLatin1Char('\n'));
}

QString ConfigDiff::floatText(float value)
{
    // The shortest text that reads back to the same bits (fixed or scientific, whichever is shorter).
    char text[32];
    // to_chars without a format picks the shortest round-trip text, so 0.1f gives "0.1" and 1e20f
    // gives "1e+20".
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, int(result.ptr - text));
}
