/*
 * Checks, in a fixed order, why a point table would be refused and returns a translated reason
 * naming the curve. The first failing check wins: fewer than two points, more than capacity, then
 * per point a non-finite value, a repeated abscissa or a descending one. For abscissae 1, 3, 3
 * with abscissa "F/V", the check at i = 2 returns the same-F/V reason.
 */
#include "curves/curve_refusal.h"

#include <QCoreApplication>

#include <cmath>

QString interpolationRefusal(int count, int capacity, const std::function<std::pair<float, float>(int)> &point,
                             const QString &abscissa, const QString &curve)
{
    const auto refused = [&curve](const QString &why) {
        return QCoreApplication::translate("Curves", "%1 cannot be interpolated: %2").arg(curve, why);
    };
    if (count < 2)
        return refused(QCoreApplication::translate("Curves", "fewer than two points"));
    if (count > capacity)
        return refused(QCoreApplication::translate("Curves", "more than %1 points").arg(capacity));
    for (int i = 0; i < count; ++i) {
        const auto [x, y] = point(i);
        if (!std::isfinite(x) || !std::isfinite(y))
            return refused(QCoreApplication::translate("Curves", "a point that is not a finite number"));
        if (i == 0)
            continue;
        // The previous point passed its finiteness check one iteration earlier, so this comparison
        // never involves NaN. point() is therefore called about twice per point.
        const float previous = point(i - 1).first;
        if (x == previous)
            return refused(QCoreApplication::translate("Curves", "two points with the same %1").arg(abscissa));
        if (x < previous)
            return refused(QCoreApplication::translate("Curves", "points not in ascending %1").arg(abscissa));
    }
    return QString();
}
