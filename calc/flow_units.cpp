/*
 * Converts flow values between the entered units and the base unit of litres (or kilograms) per
 * minute, converts temperatures, and packs the display-settings word. Indexes follow the order of
 * volumeUnitItems and timeUnitItems. Volume indexes 0 and 1, time index 1 and any unknown index
 * need no conversion step. parseDecimal and formatNumber read and write the text of the edits.
 */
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
    switch (volumeIndex) {
    case 2: value *= kCubicMetreLitres; break;
    case 3: value *= kUsGallonLitres; break;
    case 4: value *= kImperialGallonLitres; break;
    case 5: value /= kPoundsPerKgEntry; break;
    default: break;
    }
    // A per-second value is multiplied by 60 and a per-hour value divided by 60 to reach per
    // minute; for example 2 m³/h gives 2000 l/h, then about 33.33 l/min.
    switch (timeIndex) {
    case 0: value *= kSecondsPerMinute; break;
    case 2: value /= kSecondsPerMinute; break;
    default: break;
    }
    return float(value);
}

double flowBaseToDisplay(double baseValue, int volumeIndex, int timeIndex)
{
    switch (volumeIndex) {
    case 2: baseValue /= kCubicMetreLitres; break;
    case 3: baseValue /= kUsGallonLitres; break;
    case 4: baseValue /= kImperialGallonLitres; break;
    case 5: baseValue *= kPoundsPerKgDisplay; break;
    default: break;
    }
    switch (timeIndex) {
    case 0: baseValue /= kSecondsPerMinute; break;
    case 2: baseValue *= kSecondsPerMinute; break;
    default: break;
    }
    return baseValue;
}

quint32 flowTypeForVolume(int volumeIndex)
{
    return (volumeIndex == 1 || volumeIndex == 5) ? 2 : 1;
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
    // Each field keeps only its low 4 bits, and the rate is cut to whole 100 ms steps. Time 1,
    // volume 2, digits 3 and 500 ms give 0x5321; 250 ms reads back as 200 ms, and 1600 ms reads
    // back as 0.
    return field(timeIndex, 0) | field(volumeIndex, 4) | field(digitsIndex, 8)
        | field(displayRateMs / kDisplayRateStepMs, 12);
}

int displaySettingsTimeIndex(quint32 word)
{
    return int(word & kNibble);
}

int displaySettingsVolumeIndex(quint32 word)
{
    return int((word >> 4) & kNibble);
}

int displaySettingsDigitsIndex(quint32 word)
{
    return int((word >> 8) & kNibble);
}

int displaySettingsRateMs(quint32 word)
{
    return int((word >> 12) & kNibble) * kDisplayRateStepMs;
}

bool parseDecimal(const QString &text, double *value)
{
    QLocale c = QLocale::c();
    // RejectGroupSeparator makes "1,000" fail instead of reading 1000. The text is trimmed first,
    // and value may be null to only validate.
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
