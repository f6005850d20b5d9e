#pragma once

#include "link/device_records.h"

#include <QString>
#include <QVector>

// One fluid curve as the group holds it: (temperature, value) text pairs in table order. Texts become
// numbers only in the device record (a text that is not a number counts as 0).
class FluidPointList
{
public:
    struct Pair {
        QString temperature;
        QString value;
        bool operator==(const Pair &other) const
        {
            return temperature == other.temperature && value == other.value;
        }
    };
    enum Column { Temperature = 0, Value = 1 };
    static constexpr int kVisibleRows = 20;

    FluidPointList() { pairs.reserve(kVisibleRows); }

    QVector<Pair> pairs;

    // What a cell edit did. RowIncomplete: a cleared cell in a row without both cells; the record is
    // not rebuilt.
    enum class Edit { Applied, RowIncomplete };
    // A cell changed to `text`; `rowHasBothCells` and `otherCellText` describe the row as shown.
    Edit editCell(int row, int column, const QString &text, bool rowHasBothCells, const QString &otherCellText);

    // At most `capacity` pairs, read as numbers and stable-sorted by temperature; returns the count.
    int toPoints(qv__pc_link__fluid_point_t *points, int capacity) const;
    // The first `count` points (at most `capacity`), each as the shortest text of its float.
    static FluidPointList fromPoints(const qv__pc_link__fluid_point_t *points, quint32 count, int capacity);
};

// Builds a fluid record from the two lists and the name: tableState 1, counts, name, sorted points;
// point slots beyond the counts and fluidIndex keep what they held.
void fluidListsToRecord(const FluidPointList &viscosity, const FluidPointList &density, const QString &name,
                        qv__pc_link__fluid_table_t &record);
