/*
 * Turns a live flow in litres per minute into a display reading, using only the unit byte of the
 * display-settings word. liveVolumeFlow picks the converted value and the unit text. liveNumber
 * formats the value with six significant digits, and liveVolumeFlowText joins the two.
 */
#include "calc/live_flow_display.h"

#include "calc/flow_units.h"

namespace {

// Only the unit byte selects the flow unit; the upper fields are digits and display rate.
constexpr quint32 kUnitFieldMask = 0xFF;
constexpr quint32 kLitresPerMinute = 0x01;

QString volumeText(int volumeIndex)
{
    switch (volumeIndex) {
    case 0: return QStringLiteral(" l/");
    case 1: return QStringLiteral(" kg/");
    case 2: return QStringLiteral(" m^3/");
    case 3: return QStringLiteral(" gal/");
    case 4: return QStringLiteral(" impgal/");
    case 5: return QStringLiteral(" lb/");
    default: return QString();
    }
}

QString timeText(int timeIndex)
{
    switch (timeIndex) {
    case 0: return QStringLiteral("s");
    case 1: return QStringLiteral("min");
    case 2: return QStringLiteral("h");
    default: return QString();
    }
}

} // namespace

LiveFlowReading liveVolumeFlow(float litresPerMinute, quint32 displaySettings)
{
    const quint32 unit = displaySettings & kUnitFieldMask;
    LiveFlowReading reading;
    // 0x01 is volume index 0 with time index 1, so the value needs no conversion.
    if (unit == kLitresPerMinute) {
        reading.value = litresPerMinute;
        reading.unit = QStringLiteral(" l/min");
        return reading;
    }
    // Example: unit byte 0x21 gives m³ per minute, so the value is divided by 1000 and shown with
    // " m^3/min".
    const int volumeIndex = displaySettingsVolumeIndex(unit);
    const int timeIndex = displaySettingsTimeIndex(unit);
    // Unknown indexes leave their step out, in the factors and in the unit text alike.
    reading.value = float(flowBaseToDisplay(double(litresPerMinute), volumeIndex, timeIndex));
    reading.unit = volumeText(volumeIndex) + timeText(timeIndex);
    return reading;
}

QString liveVolumeFlowText(float litresPerMinute, quint32 displaySettings)
{
    const LiveFlowReading reading = liveVolumeFlow(litresPerMinute, displaySettings);
    return liveNumber(reading.value) + reading.unit;
}

QString liveNumber(float value)
{
    // Example: 1234567 gives "1.23457e+06" and 0.5 gives "0.5".
    return QString::number(double(value), 'g', 6);
}
