/*
 * Holds one calibration curve as the table shows it, with header texts and per-row point texts,
 * and converts it to and from the device calibration record. editCell keeps the point list
 * trimmed, so pointCount always equals the number of rows up to the last one holding any text.
 * completePoints selects the fully filled rows. toRecord parses those rows, sorts them by F/V and
 * writes them into the record. fromRecord reads every record slot back as text and bounds
 * pointCount.
 */
#include "curves/calibration_curve_data.h"

#include "link/float_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// NaNs compare equivalent to each other and greater than any number: fvLess(1, NaN) is true, while
// fvLess(NaN, 1) and fvLess(NaN, NaN) are false.
bool fvLess(float a, float b)
{
    // Texts such as "nan" read as NaN; they go last so the order stays a strict weak one.
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

void writeRecordText(char (&field)[kTextFieldSize], const QString &text)
{
    QByteArray bytes = text.toLocal8Bit();
    // One byte stays free, so the copied text is always followed by at least one zero byte.
    bytes.truncate(kTextFieldSize - 1);
    // Zeroing the whole field first leaves every byte after the text zero, not what the field held
    // before.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

QString readRecordText(const char (&field)[kTextFieldSize])
{
    // qstrnlen stops at kTextFieldSize, so a field without any NUL is still read no further than
    // its end.
    return QString::fromLocal8Bit(field, int(qstrnlen(field, kTextFieldSize)));
}

CalibrationCurveData::CalibrationCurveData()
{
    points.reserve(kCalibPointCount);
}

void CalibrationCurveData::clear()
{
    calibrationName.clear();
    serialNumber.clear();
    modelNumber.clear();
    jobNumber.clear();
    calibrationDate.clear();
    pointCount = 0;
    averageTemperature = 0;
    points.clear();
}

void CalibrationCurveData::editCell(int row, int column, const QString &text)
{
    // Out-of-range cells are ignored and change nothing.
    if (row < 0 || row >= kCalibPointCount || column < 0 || column >= CalibrationPointText::ColumnCount)
        return;
    // Slots of a target record beyond its count are no rows of the table.
    if (points.size() > pointCount)
        points.resize(std::max(pointCount, 0));
    // Missing rows up to `row` are added empty, so a point's index always equals its table row.
    if (row >= points.size())
        points.resize(row + 1);
    points[row].text[size_t(column)] = text;
    // Only trailing rows with all three texts empty are dropped. If rows 0..2 are filled and every
    // cell of row 2 is cleared, two points remain; clearing one cell of row 1 keeps it as an
    // incomplete row.
    while (!points.isEmpty() && points.last().allEqual(QString()))
        points.removeLast();
    pointCount = int(points.size());
}

QVector<CalibrationPointText> CalibrationCurveData::completePoints() const
{
    QVector<CalibrationPointText> complete;
    // The bound is the smallest of pointCount, the list size and kCalibPointCount. After
    // fromRecord with pointCount 3, only rows 0..2 of the 64 are examined.
    const int rows = std::clamp(pointCount, 0, std::min(int(points.size()), kCalibPointCount));
    for (int i = 0; i < rows; ++i) {
        const auto &text = points[i].text;
        // A row with any empty text is left out.
        if (std::none_of(text.begin(), text.end(), [](const QString &t) { return t.isEmpty(); }))
            complete.append(points[i]);
    }
    return complete;
}

void CalibrationCurveData::toRecord(qv__pc_link__calib_table_t &record) const
{
    writeRecordText(record.calibrationName, calibrationName);
    writeRecordText(record.serialNumber, serialNumber);
    writeRecordText(record.modelNumber, modelNumber);
    writeRecordText(record.jobNumber, jobNumber);
    writeRecordText(record.calibrationDate, calibrationDate);

    const QVector<CalibrationPointText> complete = completePoints();
    const int count = int(complete.size());
    record.pointCount = quint32(count);
    record.averageTemperature = averageTemperature;

    // A zeroed scratch array holds the parsed points; count never exceeds its size because
    // completePoints clamps to kCalibPointCount.
    std::array<qv__pc_link__calib_point_t, kCalibPointCount> sorted{};
    for (int i = 0; i < count; ++i) {
        const auto &p = complete[i].text;
        sorted[size_t(i)] = {floatTextOrZero(p[CalibrationPointText::Frequency]),
                             floatTextOrZero(p[CalibrationPointText::Fv]),
                             floatTextOrZero(p[CalibrationPointText::KFactor])};
    }
    // The stable sort keeps equal F/V values in table order.
    std::stable_sort(sorted.begin(), sorted.begin() + count,
                     [](const auto &a, const auto &b) { return fvLess(a.fv, b.fv); });
    std::copy(sorted.begin(), sorted.begin() + count, record.points);
    record.tableState = count != 0 ? 2 : 0;
}

CalibrationCurveData CalibrationCurveData::fromRecord(const qv__pc_link__calib_table_t &record)
{
    CalibrationCurveData curve;
    // Every slot is converted regardless of pointCount. The slots beyond the count are trimmed
    // away by the first editCell.
    for (const auto &point : record.points) {
        CalibrationPointText text;
        text.text[CalibrationPointText::Frequency] = floatText(point.frequency);
        text.text[CalibrationPointText::KFactor] = floatText(point.kFactor);
        text.text[CalibrationPointText::Fv] = floatText(point.fv);
        curve.points.append(text);
    }
    curve.calibrationName = readRecordText(record.calibrationName);
    curve.serialNumber = readRecordText(record.serialNumber);
    curve.modelNumber = readRecordText(record.modelNumber);
    curve.jobNumber = readRecordText(record.jobNumber);
    curve.calibrationDate = readRecordText(record.calibrationDate);
    curve.pointCount = int(std::min(record.pointCount, quint32(kCalibPointCount)));
    curve.averageTemperature = record.averageTemperature;
    return curve;
}
