/*
 * Turns a calibration rig's text file into a calibration curve record. The text is split into
 * lines, the point count and header are checked, and the four needed columns are located by name.
 * Each row is read into numbers, the rows are sorted by F/V, and every point is then written back
 * as text. The mean temperature is derived from the rows, and five text fields come from the lines
 * after them. Every rejection goes through failure(), which fills only the window text and the
 * reason.
 */
#include "files/calibration_file.h"

#include "link/float_text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// These are indices into the split list, not the file's own lines: empty lines vanish in the split
// and shift everything after them.
constexpr int kCountLine = 2;
constexpr int kHeaderLine = 3;
constexpr int kFirstRowLine = 4;
// Lines after the rows: name, job, date, (unread), model, serial.
constexpr int kNameOffset = 0;
constexpr int kJobOffset = 1;
constexpr int kDateOffset = 2;
constexpr int kModelOffset = 4;
constexpr int kSerialOffset = 5;
// The highest offset read is 5, so six lines must follow the rows.
constexpr int kTrailingLineCount = 6;
// textLine cuts every text field to this many characters, one less than kTextFieldSize.
constexpr int kMaxTextLength = kTextFieldSize - 1;

// Header names must match exactly, case included, since indexOf compares whole strings.
const QString kFrequencyColumn = QStringLiteral("Meter Frequency");
const QString kKFactorColumn = QStringLiteral("Meter K-factor");
const QString kFvColumn = QStringLiteral("Meter F/V");
const QString kTemperatureColumn = QStringLiteral("Meter Temperature");

// No line number: runs of line feeds count as one break, so the file's own lines are not the ones read.
CalibrationFileResult failure(const QString &why)
{
    CalibrationFileResult result;
    result.text = QCoreApplication::translate("GroupCalibData", "Calibration File not valid");
    result.reason = why;
    return result;
}

QString textLine(const QString &line)
{
    // A CRLF file would otherwise put a CR into the record's text fields and onto the display.
    QString text = line;
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // left() returns the whole string when it is already shorter.
    return text.left(kMaxTextLength);
}

// Points are kept as numbers until after the sort, so the order compares values rather than text.
struct SortablePoint {
    float frequency = 0;
    float kFactor = 0;
    float fv = 0;
};

} // namespace

CalibrationFileResult parseCalibrationFile(const QString &text)
{
    // The patterns are built once. "\n+" merges blank lines: "a\n\nb" splits into "a" and "b".
    static const QRegularExpression lineBreaks(QStringLiteral("\n+"));
    static const QRegularExpression tabs(QStringLiteral("\t+"));
    QStringList lines = text.split(lineBreaks);
    // The end of the last line is no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    // The header sits at index 3, so at least four lines are needed.
    if (lines.size() <= kHeaderLine)
        return failure(QStringLiteral("too few lines for the header"));
    bool countOk = false;
    // trimmed() lets spaces or a trailing CR around the count pass toInt.
    const int count = lines[kCountLine].trimmed().toInt(&countOk);
    if (!countOk || count < 0 || count > kCalibPointCount)
        return failure(QStringLiteral("point count not 0..64: %1").arg(lines[kCountLine].trimmed()));
    // For example, a count of 10 puts the rows at indices 4 to 13 and the trailing block at 14, so
    // the file needs at least 20 lines.
    const int trailingStart = kFirstRowLine + count;
    if (lines.size() < trailingStart + kTrailingLineCount)
        return failure(QStringLiteral("too few lines for %1 points").arg(count));

    // Runs of tabs count as one separator and empty parts are dropped, so indices count only the
    // non-empty names.
    const QStringList header = lines[kHeaderLine].split(tabs, Qt::SkipEmptyParts);
    const int frequencyAt = int(header.indexOf(kFrequencyColumn));
    const int kFactorAt = int(header.indexOf(kKFactorColumn));
    const int fvAt = int(header.indexOf(kFvColumn));
    const int temperatureAt = int(header.indexOf(kTemperatureColumn));
    if (frequencyAt < 0 || kFactorAt < 0 || fvAt < 0 || temperatureAt < 0)
        return failure(QStringLiteral("a needed column is missing"));
    // For example, columns at 0, 2, 5 and 3 mean each row needs at least 6 fields.
    const int fieldsNeeded = std::max({frequencyAt, kFactorAt, fvAt, temperatureAt}) + 1;

    CalibrationFileResult result;
    CalibrationCurveData &curve = result.curve;
    curve.pointCount = count;
    float temperatureSum = 0;
    QVector<SortablePoint> points;
    points.reserve(count);
    for (int row = 0; row < count; ++row) {
        // Rows are split like the header. An empty cell between two tabs vanishes, and later
        // fields shift left by one.
        const QStringList fields = lines[kFirstRowLine + row].split(tabs, Qt::SkipEmptyParts);
        if (fields.size() < fieldsNeeded)
            return failure(QStringLiteral("row %1 has %2 fields, %3 needed").arg(row).arg(fields.size()).arg(fieldsNeeded));
        // toFloat gives 0 for text it cannot read; such a field is not rejected.
        points.append({fields[frequencyAt].toFloat(), fields[kFactorAt].toFloat(), fields[fvAt].toFloat()});
        temperatureSum += fields[temperatureAt].toFloat();
    }
    // stable_sort keeps rows with equal F/V in file order.
    std::stable_sort(points.begin(), points.end(),
                     [](const SortablePoint &a, const SortablePoint &b) { return fvLess(a.fv, b.fv); });
    for (const SortablePoint &p : points) {
        CalibrationPointText point;
        point.text[CalibrationPointText::Frequency] = floatText(p.frequency);
        point.text[CalibrationPointText::KFactor] = floatText(p.kFactor);
        point.text[CalibrationPointText::Fv] = floatText(p.fv);
        curve.points.append(point);
    }
    // An empty run has no mean temperature; 0 keeps the record free of NaN.
    curve.averageTemperature = count > 0 ? temperatureSum / float(count) : 0.0f;

    // Offset 3 is skipped; that line is never read.
    curve.calibrationName = textLine(lines[trailingStart + kNameOffset]);
    curve.jobNumber = textLine(lines[trailingStart + kJobOffset]);
    curve.calibrationDate = textLine(lines[trailingStart + kDateOffset]);
    curve.modelNumber = textLine(lines[trailingStart + kModelOffset]);
    curve.serialNumber = textLine(lines[trailingStart + kSerialOffset]);
    // ok is set only after every check has passed.
    result.ok = true;
    return result;
}
