#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Rules of the settings page that need no widget: methods, sources, the function code's lists
// and the update-rate rule.

// Compensation list index 0 "Basic", 1 "UVC", 2 "Tellarc" to `method` 1, 3, 5; one more with
// cubic-spline interpolation.
quint32 methodFor(int compensationIndex, bool cubicSpline);
// The other way; false (outputs untouched) for a method outside 1..6.
bool compensationForMethod(quint32 method, int *compensationIndex, bool *cubicSpline);

// Temperature input items as the function code puts them in the list.
inline const QString kTempInputSmart = QStringLiteral("SMART Pickoff");
inline const QString kTempInputPt100 = QStringLiteral("PT 100");
inline const QString kTempInputAnalog = QStringLiteral("Analog Input");
constexpr quint32 kTemperatureInputNone = 5;

// `temperatureInput` for the text of a list item; anything unknown (the empty item) gives 5.
quint32 temperatureInputForItem(const QString &itemText);
// The item text for a stored `temperatureInput`, empty for a value with no item.
QString itemForTemperatureInput(quint32 temperatureInput);
// The function-code bit that offers a temperature input; 0 for a value with no item.
unsigned int functionBitForTemperatureInput(quint32 temperatureInput);

// "Calibrationa Data:" list index 0, 1, 2 to `calibSource` 2, 3, 1; -1 for any other index.
int calibSourceForIndex(int index);
// The list index of a stored `calibSource`; -1 for a value with no position.
int indexForCalibSource(quint32 calibSource);

// What the function code offers on the settings page.
struct FunctionCodeChoices {
    QString codeText;               // "Electronic CODE: 15"
    QStringList temperatureInputs;  // in list order
    QStringList calibrationSources; // "internal" [, "SMART-Mode"]
    bool calibrationListEnabled = false;
    bool uvcEnabled = false;
    bool tellarcEnabled = false;
    int voltAmpereLabel = 1; // 2 = current output (mA), 1 = voltage output
};

constexpr unsigned int kCodeHybrid = 0x01;
constexpr unsigned int kCodeAnalogInput = 0x02;
constexpr unsigned int kCodePt100 = 0x04;
constexpr unsigned int kCodeSmart = 0x10;
constexpr unsigned int kCodeCurrentOutput = 0x40;

FunctionCodeChoices functionCodeChoices(unsigned int code);

// The number of a display update item ("100 ms" -> 100); "Display Off" and text without a
// leading number give 0.
int displayItemNumber(const QString &itemText);
// The target's display must refresh more slowly than it measures, unless the display is off.
bool displayRateAllowed(int displayIndex, int displayRateMs, qint64 updateRateMs);

// A project file name: split at every run of dots and blanks, the last piece must be "lin".
bool isProjectFileName(const QString &path);
