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

    // A cell of row `row` changed to `text`. The pairs are the table's rows (rows beyond the visible ones
    // only come from the target); the record takes only the complete pairs, so a cleared cell drops its
    // point without moving any other row.
    void editCell(int row, int column, const QString &text);
    // Pairs with both texts, in list order.
    QVector<Pair> completePairs() const;

    // At most `capacity` complete pairs, read as numbers and stable-sorted by temperature; returns the count.
    int toPoints(qv__pc_link__fluid_point_t *points, int capacity) const;
    // The first `count` points (at most `capacity`), each as the shortest text of its float.
    static FluidPointList fromPoints(const qv__pc_link__fluid_point_t *points, quint32 count, int capacity);
};

// Builds a fluid record from the two lists and the name: tableState 1, counts, name, sorted points;
// point slots beyond the counts and fluidIndex keep what they held.
void fluidListsToRecord(const FluidPointList &viscosity, const FluidPointList &density, const QString &name,
                        qv__pc_link__fluid_table_t &record);
