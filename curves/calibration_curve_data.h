#pragma once

#include "link/device_records.h"

#include <QString>
#include <QVector>

#include <array>

// One calibration point as text, indexed like the table's columns.
struct CalibrationPointText {
    enum Column { Frequency = 0, KFactor = 1, Fv = 2, ColumnCount = 3 };
    std::array<QString, ColumnCount> text;

    bool allEqual(const QString &value) const
    {
        return text[Frequency] == value && text[KFactor] == value && text[Fv] == value;
    }
};

// The curve of one calibration group. Texts stay as entered or read; they become numbers only in the
// device record (a text that is not a number counts as 0).
class CalibrationCurveData
{
public:
    CalibrationCurveData();

    QString calibrationName;
    QString serialNumber;
    QString modelNumber;
    QString jobNumber;
    QString calibrationDate;
    int pointCount = 0; // rows in use, complete or not
    float averageTemperature = 0;
    QVector<CalibrationPointText> points;

    void clear();

    // A cell of the table changed to `text`. The points are the table's rows; the record takes only the
    // complete ones, so a cleared cell drops its point without moving any other row.
    void editCell(int row, int column, const QString &text);
    // Rows with all three texts, in table order.
    QVector<CalibrationPointText> completePoints() const;

    // Fills the record's texts, count, average and the complete points sorted by F/V; curveIndex stays,
    // slots beyond the count keep what they held.
    void toRecord(qv__pc_link__calib_table_t &record) const;
    // A curve showing every one of the record's 64 slots; a count above 64 is taken as 64.
    static CalibrationCurveData fromRecord(const qv__pc_link__calib_table_t &record);
};

// Text fields of the records: local 8-bit, at most 31 bytes and a NUL, zero after it.
void writeRecordText(char (&field)[kTextFieldSize], const QString &text);
QString readRecordText(const char (&field)[kTextFieldSize]);
// Ascending order for sorting points; NaN sorts after every number.
bool fvLess(float a, float b);
