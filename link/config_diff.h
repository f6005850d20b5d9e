#pragma once

#include "link/target_set.h"

#include <QString>
#include <QVector>

// Field-by-field comparison of what the converter holds with what the tool sent or would send.
// Floats and integers compare by their bits; texts up to their end; table points up to the larger
// of the two point counts (points past both counts are unused by the converter).

struct FieldDifference {
    QString page;      // the window's page of the field: "Settings", "Calibration Data", ...
    QString section;   // the record: "calibration configuration", "calibration curve 2", ...
    QString field;     // "minFrequency", "point 3 kFactor", ...
    QString converter; // the converter's value, in display units
    QString expected;  // the value sent or to be sent

    bool operator==(const FieldDifference &other) const;
};

class ConfigDiff
{
public:
    enum class Scope {
        Written,        // every record a RAM write sends: both configurations, all ten tables
        Project,        // what a project file holds
        HardwareConfig, // the hardware configuration only (the expert page's writes)
    };

    // Differences of `converter` from `expected`, in record order.
    static QVector<FieldDifference> compare(const TargetSet &converter, const TargetSet &expected, Scope scope);

    // "section field: converter -> expected"
    static QString line(const FieldDifference &difference);
    // At most `maxLines` lines, then "... and N more differences".
    static QString summary(const QVector<FieldDifference> &differences, int maxLines = kSummaryLines);
    // A float as its shortest text that reads back to the same float.
    static QString floatText(float value);

    static constexpr int kSummaryLines = 5;
};
