/*
 * Translates between the settings page's list positions and texts and the stored configuration
 * numbers for the compensation method, temperature input and calibration source. It also derives
 * from the function code which list entries and options the page offers. Each mapping has an
 * inverse beside it, and any value without a list position maps to a sentinel: -1, 0, an empty
 * text or 5.
 */
#include "calc/settings_rules.h"

#include <QRegularExpression>

namespace {

constexpr quint32 kMethodBasic = 1;
constexpr quint32 kMethodUvc = 3;
constexpr quint32 kMethodTellarc = 5;
constexpr quint32 kMethodMax = 6;
constexpr unsigned int kFunctionMask = 0x7F;

} // namespace

quint32 methodFor(int compensationIndex, bool cubicSpline)
{
    quint32 method = kMethodBasic;
    if (compensationIndex == 1)
        method = kMethodUvc;
    else if (compensationIndex == 2)
        method = kMethodTellarc;
    // Example: index 2 (Tellarc) with cubic spline gives 5 + 1 = 6, the highest method
    // compensationForMethod accepts.
    return cubicSpline ? method + 1 : method;
}

bool compensationForMethod(quint32 method, int *compensationIndex, bool *cubicSpline)
{
    if (method < kMethodBasic || method > kMethodMax)
        return false;
    *compensationIndex = int((method - 1) / 2);
    *cubicSpline = (method % 2) == 0;
    return true;
}

quint32 temperatureInputForItem(const QString &itemText)
{
    if (itemText == kTempInputAnalog)
        return 3;
    if (itemText == kTempInputSmart)
        return 1;
    if (itemText == kTempInputPt100)
        return 2;
    return kTemperatureInputNone;
}

QString itemForTemperatureInput(quint32 temperatureInput)
{
    switch (temperatureInput) {
    case 1: return kTempInputSmart;
    case 2: return kTempInputPt100;
    case 3: return kTempInputAnalog;
    default: return QString();
    }
}

unsigned int functionBitForTemperatureInput(quint32 temperatureInput)
{
    switch (temperatureInput) {
    case 1: return kCodeSmart;
    case 2: return kCodePt100;
    case 3: return kCodeAnalogInput;
    default: return 0;
    }
}

int calibSourceForIndex(int index)
{
    switch (index) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 1;
    default: return -1;
    }
}

int indexForCalibSource(quint32 calibSource)
{
    switch (calibSource) {
    case 2: return 0;
    case 3: return 1;
    case 1: return 2;
    default: return -1;
    }
}

FunctionCodeChoices functionCodeChoices(unsigned int code)
{
    FunctionCodeChoices choices;
    // Only bits 0-6 are shown, so code 0x95 reads "Electronic CODE: 15".
    choices.codeText = QStringLiteral("Electronic CODE: ")
        + QString::number(code & kFunctionMask, 16).toUpper();
    const bool smart = code & kCodeSmart;
    if (smart) {
        // The SMART input comes first in the list, then PT 100, then the analog input, whatever
        // order the bits are tested in.
        choices.temperatureInputs << kTempInputSmart;
        choices.calibrationSources << QStringLiteral("internal") << QStringLiteral("SMART-Mode");
    } else {
        choices.calibrationSources << QStringLiteral("internal");
    }
    choices.calibrationListEnabled = smart;
    if (code & kCodePt100)
        choices.temperatureInputs << kTempInputPt100;
    if (code & kCodeAnalogInput)
        choices.temperatureInputs << kTempInputAnalog;
    // UVC is offered whenever the code offers any of the three temperature inputs.
    choices.uvcEnabled = code & (kCodeSmart | kCodePt100 | kCodeAnalogInput);
    choices.tellarcEnabled = code & kCodeHybrid;
    choices.voltAmpereLabel = (code & kCodeCurrentOutput) ? 2 : 1;
    return choices;
}

int displayItemNumber(const QString &itemText)
{
    bool ok = false;
    // Only the text before the first blank counts: "100 ms" gives 100, and "Display Off" fails to
    // convert and gives 0.
    const int number = itemText.section(QLatin1Char(' '), 0, 0).toInt(&ok);
    return ok ? number : 0;
}

bool displayRateAllowed(int displayIndex, int displayRateMs, qint64 updateRateMs)
{
    // The display rate must be strictly greater, so a 100 ms display with a 100 ms update rate is
    // refused; index 0 passes with any rate.
    return displayIndex == 0 || displayRateMs > updateRateMs;
}

bool isProjectFileName(const QString &path)
{
    static const QRegularExpression separators(QStringLiteral("[. ]+"));
    // A name that is no UTF-8 carries lone surrogates, which the expression refuses to match in.
    QString text = path;
    for (QChar &c : text) {
        if (c.isSurrogate())
            c = QChar::ReplacementCharacter;
    }
    // Empty pieces are skipped, so "a..lin" and "x.lin " both end in "lin". The comparison is
    // case-sensitive, so "x.LIN" is not a project file.
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    return !pieces.isEmpty() && pieces.last() == QLatin1String("lin");
}
