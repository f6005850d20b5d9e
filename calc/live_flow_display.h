#pragma once

#include <QString>
#include <QtGlobal>

// The live run's volume-flow row: the target reports l/min (or kg/min); the low byte of the
// calibration configuration's display-settings word selects volume (bits 4..7) and time
// (bits 0..3) for showing it, with the display factors of the shared flow units.
struct LiveFlowReading {
    float value = 0;
    QString unit; // e.g. " gal/min"; empty parts are left out
};

LiveFlowReading liveVolumeFlow(float litresPerMinute, quint32 displaySettings);

// Value formatted as the live table shows it, with its unit.
QString liveVolumeFlowText(float litresPerMinute, quint32 displaySettings);

// A live value as the table shows it: general format, six significant digits.
QString liveNumber(float value);
