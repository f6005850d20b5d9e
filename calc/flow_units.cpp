#include "calc/flow_units.h"

#include "link/float_text.h"

#include <QLocale>

namespace {

constexpr double kCubicMetreLitres = 1000.0;
constexpr double kUsGallonLitres = 3.78541;
constexpr double kImperialGallonLitres = 4.54609;
constexpr double kPoundsPerKgEntry = 2.20462;
constexpr double kPoundsPerKgDisplay = 2.205;
constexpr double kSecondsPerMinute = 60.0;

constexpr quint32 kNibble = 0xF;
constexpr int kDisplayRateStepMs = 100;
// Where each field of the display-settings word starts.
constexpr int kTimeShift = 0;
constexpr int kVolumeShift = 4;
constexpr int kDigitsShift = 8;
constexpr int kRateShift = 12;

// One item of a unit list: entry to base multiplies by `factor` (divides where `entryDivides`),
// base to display takes the opposite step with `displayFactor`. Exact steps, no reciprocals, so
// every value comes out as the plain multiplication or division would give it.
struct UnitStep {
    double factor;
    bool entryDivides;
    double displayFactor;
};

// In the order of volumeUnitItems().
const UnitStep kVolumeSteps[kVolumeUnitCount] = {
    {1.0, false, 1.0},                                     // l
    {1.0, false, 1.0},                                     // kg
    {kCubicMetreLitres, false, kCubicMetreLitres},         // m³
    {kUsGallonLitres, false, kUsGallonLitres},             // gal
    {kImperialGallonLitres, false, kImperialGallonLitres}, // imp.gal
    {kPoundsPerKgEntry, true, kPoundsPerKgDisplay},        // lb
};

// In the order of timeUnitItems().
const UnitStep kTimeSteps[kTimeUnitCount] = {
    {kSecondsPerMinute, false, kSecondsPerMinute}, // s
    {1.0, false, 1.0},                             // min
    {kSecondsPerMinute, true, kSecondsPerMinute},  // h
};

double entryToBase(double value, const UnitStep &step)
{
    return step.entryDivides ? value / step.factor : value * step.factor;
}

double baseToDisplay(double value, const UnitStep &step)
{
    return step.entryDivides ? value * step.displayFactor : value / step.displayFactor;
}

} // namespace

QStringList volumeUnitItems()
{
    return {QStringLiteral("l"), QStringLiteral("kg"), QStringLiteral("m³"), QStringLiteral("gal"),
            QStringLiteral("imp.gal"), QStringLiteral("lb")};
}

QStringList timeUnitItems()
{
    return {QStringLiteral("s"), QStringLiteral("min"), QStringLiteral("h")};
}

float flowEntryToBase(double value, int volumeIndex, int timeIndex)
{
    if (volumeIndex >= 0 && volumeIndex < kVolumeUnitCount)
        value = entryToBase(value, kVolumeSteps[volumeIndex]);
    if (timeIndex >= 0 && timeIndex < kTimeUnitCount)
        value = entryToBase(value, kTimeSteps[timeIndex]);
    return float(value);
}

double flowBaseToDisplay(double baseValue, int volumeIndex, int timeIndex)
{
    if (volumeIndex >= 0 && volumeIndex < kVolumeUnitCount)
        baseValue = baseToDisplay(baseValue, kVolumeSteps[volumeIndex]);
    if (timeIndex >= 0 && timeIndex < kTimeUnitCount)
        baseValue = baseToDisplay(baseValue, kTimeSteps[timeIndex]);
    return baseValue;
}

quint32 flowTypeForVolume(int volumeIndex)
{
    return (volumeIndex == kVolumeIndexKg || volumeIndex == kVolumeIndexPound) ? kFlowTypeMass : kFlowTypeVolume;
}

double fahrenheitToCelsius(double fahrenheit)
{
    return (fahrenheit - 32.0) * 5.0 / 9.0;
}

double celsiusToFahrenheit(double celsius)
{
    return celsius * 9.0 / 5.0 + 32.0;
}

double fahrenheitDifferenceToCelsius(double fahrenheit)
{
    return fahrenheit * 5.0 / 9.0;
}

double celsiusDifferenceToFahrenheit(double celsius)
{
    return celsius * 1.8;
}

quint32 composeDisplaySettings(int timeIndex, int volumeIndex, int digitsIndex, int displayRateMs)
{
    const auto field = [](int value, int shift) { return (quint32(value) & kNibble) << shift; };
    return field(timeIndex, kTimeShift) | field(volumeIndex, kVolumeShift) | field(digitsIndex, kDigitsShift)
        | field(displayRateMs / kDisplayRateStepMs, kRateShift);
}

int displaySettingsTimeIndex(quint32 word)
{
    return int((word >> kTimeShift) & kNibble);
}

int displaySettingsVolumeIndex(quint32 word)
{
    return int((word >> kVolumeShift) & kNibble);
}

int displaySettingsDigitsIndex(quint32 word)
{
    return int((word >> kDigitsShift) & kNibble);
}

int displaySettingsRateMs(quint32 word)
{
    return int((word >> kRateShift) & kNibble) * kDisplayRateStepMs;
}

bool parseDecimal(const QString &text, double *value)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double parsed = c.toDouble(text.trimmed(), &ok);
    if (ok && value)
        *value = parsed;
    return ok;
}

QString formatNumber(double value)
{
    // Every shown number ends up in a float field.
    return floatText(float(value));
}
