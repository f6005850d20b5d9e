/*
 * Keeps one fluid curve as (temperature, value) text rows and trims trailing empty rows after each
 * edit. It turns the complete rows into float points sorted by temperature, and turns record
 * points back into text rows. fluidListsToRecord fills both arrays of a fluid record through
 * toPoints, one list for viscosity and one for density.
 */
#include "curves/fluid_point_list.h"

#include "curves/calibration_curve_data.h"
#include "link/float_text.h"

#include <algorithm>
#include <array>

void FluidPointList::editCell(int row, int column, const QString &text)
{
    // Rows at or beyond kVisibleRows cannot be edited, although fromPoints may have added them.
    if (row < 0 || row >= kVisibleRows || (column != Temperature && column != Value))
        return;
    if (row >= pairs.size())
        pairs.resize(row + 1);
    (column == Temperature ? pairs[row].temperature : pairs[row].value) = text;
    // Only trailing rows with both texts empty go; an incomplete row keeps its place.
    while (!pairs.isEmpty() && pairs.last().temperature.isEmpty() && pairs.last().value.isEmpty())
        pairs.removeLast();
}

QVector<FluidPointList::Pair> FluidPointList::completePairs() const
{
    QVector<Pair> complete;
    for (const Pair &pair : pairs) {
        if (!pair.temperature.isEmpty() && !pair.value.isEmpty())
            complete.append(pair);
    }
    return complete;
}

int FluidPointList::toPoints(qv__pc_link__fluid_point_t *points, int capacity) const
{
    const QVector<Pair> complete = completePairs();
    // kViscosityPointCount bounds the scratch array below. For example, 5 complete pairs with
    // capacity 48 give count 5.
    const int count = std::min({int(complete.size()), capacity, kViscosityPointCount});
    std::array<qv__pc_link__fluid_point_t, kViscosityPointCount> sorted{};
    for (int i = 0; i < count; ++i)
        sorted[size_t(i)] = {floatTextOrZero(complete[i].temperature), floatTextOrZero(complete[i].value)};
    std::stable_sort(sorted.begin(), sorted.begin() + count,
                     [](const auto &a, const auto &b) { return fvLess(a.temperature, b.temperature); });
    std::copy(sorted.begin(), sorted.begin() + count, points);
    return count;
}

FluidPointList FluidPointList::fromPoints(const qv__pc_link__fluid_point_t *points, quint32 count, int capacity)
{
    FluidPointList list;
    // A count of 100 with capacity 48 shows 48 pairs.
    const int shown = int(std::min(count, quint32(capacity)));
    for (int i = 0; i < shown; ++i)
        list.pairs.append({floatText(points[i].temperature), floatText(points[i].value)});
    return list;
}

void fluidListsToRecord(const FluidPointList &viscosity, const FluidPointList &density, const QString &name,
                        qv__pc_link__fluid_table_t &record)
{
    // The assertion guarantees that the scratch array in toPoints, sized kViscosityPointCount,
    // also holds a full density list.
    static_assert(kViscosityPointCount >= kDensityPointCount);
    record.tableState = 1;
    record.viscosityCount = quint32(viscosity.toPoints(record.viscosityPoints, kViscosityPointCount));
    record.densityCount = quint32(density.toPoints(record.densityPoints, kDensityPointCount));
    writeRecordText(record.fluidName, name);
}
