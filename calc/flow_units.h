#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Flow values in the records are litres (or kilograms) per minute. The settings page, the output
// scaling groups and the display-settings word share these unit lists, in this order.
constexpr int kVolumeUnitCount = 6;
constexpr int kTimeUnitCount = 3;
constexpr int kTimeIndexMinute = 1;
constexpr double kFlowEditMax = 100000000.0;

QStringList volumeUnitItems(); // "l", "kg", "m³", "gal", "imp.gal", "lb"
QStringList timeUnitItems();   // "s", "min", "h"

// Entered value (in the chosen units) to the base unit: volume step first, then time step.
// Pounds divide by 2.20462 here but multiply by 2.205 on the way back: the target's display
// uses the rounded factor, so a shown value matches the target's own display.
float flowEntryToBase(double value, int volumeIndex, int timeIndex);
// Base unit to the chosen units. An index outside its list leaves out that step.
double flowBaseToDisplay(double baseValue, int volumeIndex, int timeIndex);
// 2 (mass flow) for "kg" and "lb", 1 (volume flow) otherwise.
quint32 flowTypeForVolume(int volumeIndex);

// Absolute temperatures.
double fahrenheitToCelsius(double fahrenheit);
double celsiusToFahrenheit(double celsius);
// Temperature differences (an offset): no 32 is added or taken away.
double fahrenheitDifferenceToCelsius(double fahrenheit);
double celsiusDifferenceToFahrenheit(double celsius);

// Display-settings word: bits 0-3 time index, 4-7 volume index, 8-11 significant-digits index,
// 12-15 display update period in 100 ms (0 = display off).
quint32 composeDisplaySettings(int timeIndex, int volumeIndex, int digitsIndex, int displayRateMs);
int displaySettingsTimeIndex(quint32 word);
int displaySettingsVolumeIndex(quint32 word);
int displaySettingsDigitsIndex(quint32 word);
int displaySettingsRateMs(quint32 word);

// Decimal text in the C locale without group separators; false for empty or malformed text.
bool parseDecimal(const QString &text, double *value);
// The shortest text of the number as a float (the field it goes to), as every edit shows a number.
QString formatNumber(double value);
