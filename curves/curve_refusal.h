#pragma once

#include <QString>

#include <functional>

// Why the interpolation engine refuses a table, in words for the graph: "curve cannot be interpolated:
// two points with the same F/V". `point(i)` gives point i's abscissa and value; `abscissa` names the
// abscissa ("F/V", "temperature"), `curve` the curve ("curve", "viscosity curve"). Empty when nothing
// in the points explains a refusal.
QString interpolationRefusal(int count, int capacity, const std::function<std::pair<float, float>(int)> &point,
                             const QString &abscissa, const QString &curve);
