/*
 * Converts a flow given in litres per minute into the unit that the display settings select, and
 * returns the number and a unit suffix separately. It also formats the result as text with six
 * significant digits.
 */
#include "live/live_flow_display.h"

namespace {

// Only the unit byte selects the flow unit; the upper fields are digits and display rate.
constexpr quint32 kUnitFieldMask = 0xFF;
// Unit byte 0x01 returns the input as is and skips the two-nibble decoding below.
constexpr quint32 kLitresPerMinute = 0x01;

} // namespace

LiveFlowReading liveVolumeFlow(float litresPerMinute, quint32 displaySettings)
{
    const quint32 unit = displaySettings & kUnitFieldMask;
    LiveFlowReading reading;
    reading.value = litresPerMinute;
    if (unit == kLitresPerMinute) {
        reading.unit = QStringLiteral(" l/min");
        return reading;
    }

    // The results are kept as float on purpose: the target's value is single precision.
    float value = litresPerMinute;
    // The high nibble picks the quantity; an unknown nibble leaves the value unconverted and adds
    // no quantity text.
    switch (unit >> 4) {
    case 0: reading.unit = QStringLiteral(" l/"); break;
    case 1: reading.unit = QStringLiteral(" kg/"); break;
    case 2: value = value / 1000.0f; reading.unit = QStringLiteral(" m^3/"); break;
    case 3: value = float(value / 3.78541); reading.unit = QStringLiteral(" gal/"); break;
    case 4: value = float(value / 4.54609); reading.unit = QStringLiteral(" impgal/"); break;
    case 5: value = float(value * 2.205); reading.unit = QStringLiteral(" lb/"); break;
    default: break;
    }
    // The low nibble picks the time base; for example, unit 0x22 turns 120 l/min into 0.12 m^3 and
    // then 7.2 m^3/h.
    switch (unit & 0xF) {
    case 0: value = value / 60.0f; reading.unit += QLatin1Char('s'); break;
    case 1: reading.unit += QStringLiteral("min"); break;
    case 2: value = value * 60.0f; reading.unit += QLatin1Char('h'); break;
    default: break;
    }
    reading.value = value;
    return reading;
}

QString liveVolumeFlowText(float litresPerMinute, quint32 displaySettings)
{
    const LiveFlowReading reading = liveVolumeFlow(litresPerMinute, displaySettings);
    return liveNumber(reading.value) + reading.unit;
}

QString liveNumber(float value)
{
    // 'g' with precision 6 drops trailing zeros and switches very large or very small values to
    // exponent form.
    return QString::number(double(value), 'g', 6);
}
