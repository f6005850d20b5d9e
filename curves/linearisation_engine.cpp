#include "curves/linearisation_engine.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kZeroCelsiusInKelvin = 273.15;

bool validSlot(int slot)
{
    return slot >= 0 && slot < LinearisationEngine::kCurveSlotCount;
}

// Index of the interval's left end for ascending x[0..n-1], n >= 2, and x[0] <= q <= x[n-1]. A query on an
// inner abscissa lands in the interval to its right, one on x[n-1] in the last interval.
int intervalLow(const float *x, int n, float q)
{
    int lo = 0;
    int hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (q < x[mid])
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// Spline through (x, y) with second derivatives y2, or piecewise linear when y2 is null. Outside the table
// the straight line through the two end points continues.
int evaluateCurve(const float *x, const float *y, const float *y2, int n, float q, float &out)
{
    if (n < 2 || std::isnan(q))
        return kLinFailed;
    float result = 0;
    if (q < x[0]) {
        result = y[0] + (y[1] - y[0]) / (x[1] - x[0]) * (q - x[0]);
    } else if (q > x[n - 1]) {
        result = y[n - 1] + (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]) * (q - x[n - 1]);
    } else {
        const int lo = intervalLow(x, n, q);
        const int hi = lo + 1;
        const float h = x[hi] - x[lo];
        if (h == 0.0f)
            return kLinFailed;
        const float a = (x[hi] - q) / h;
        const float b = (q - x[lo]) / h;
        result = a * y[lo] + b * y[hi];
        if (y2)
            result += ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0f;
    }
    if (!std::isfinite(result))
        return kLinFailed;
    out = result;
    return kLinOk;
}

// Natural cubic spline (zero second derivative at both ends), the classic tridiagonal sweep in single
// precision. Returns false when the result is not finite.
bool naturalSpline(const float *x, const float *y, int n, float *y2, float *u)
{
    if (n <= 0)
        return true;
    y2[0] = u[0] = 0.0f;
    for (int i = 1; i < n - 1; ++i) {
        const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0f * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    y2[n - 1] = 0.0f;
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(y2[i]))
            return false;
    }
    return true;
}

// NaN compares false, so it fails here as well.
bool temperaturesAscend(const qv__pc_link__fluid_point_t *pairs, int count)
{
    for (int i = 1; i < count; ++i) {
        if (!(pairs[i].temperature > pairs[i - 1].temperature))
            return false;
    }
    return true;
}

bool validViscosityPairs(const qv__pc_link__fluid_point_t *pairs, int count)
{
    return count >= 2 && count <= LinearisationEngine::kFluidPairCapacity && pairs
           && temperaturesAscend(pairs, count);
}

bool validDensityPairs(const qv__pc_link__fluid_point_t *pairs, int count)
{
    if (count <= 0)
        return true;
    return count <= LinearisationEngine::kFluidPairCapacity && pairs && temperaturesAscend(pairs, count);
}

} // namespace

void LinearisationEngine::reset()
{
    for (Curve &curve : m_curves)
        curve.count = 0;
    m_viscosity.count = 0;
    m_density.count = 0;
}

// Validated and computed aside, so a rejected table never mixes with the slot's previous one.
int LinearisationEngine::setCalibTable(const qv__pc_link__calib_point_t *points, int count, int slot,
                                       Abscissa abscissa)
{
    if (!validSlot(slot) || count < 0 || count > kCurvePointCapacity || (count > 0 && !points))
        return kLinFailed;
    float x[kCurvePointCapacity] = {};
    float y[kCurvePointCapacity] = {};
    float y2[kCurvePointCapacity] = {};
    for (int i = 0; i < count; ++i) {
        x[i] = abscissa == Abscissa::Frequency ? points[i].frequency : points[i].fv;
        y[i] = points[i].kFactor;
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || (i > 0 && !(x[i] > x[i - 1])))
            return kLinFailed;
    }
    if (!naturalSpline(x, y, count, y2, m_splineWorkspace))
        return kLinFailed;
    Curve &curve = m_curves[slot];
    for (int i = 0; i < count; ++i) {
        curve.x[i] = x[i];
        curve.y[i] = y[i];
        curve.y2[i] = y2[i];
    }
    curve.count = count;
    return kLinOk;
}

int LinearisationEngine::loadCalibRecord(const qv__pc_link__calib_table_t &record, int slot, Abscissa abscissa)
{
    if (record.pointCount > quint32(kCalibPointCount))
        return kLinFailed;
    return setCalibTable(record.points, int(record.pointCount), slot, abscissa);
}

int LinearisationEngine::kFactorSplineAt(float x, float &out, int slot) const
{
    if (!validSlot(slot))
        return kLinFailed;
    const Curve &curve = m_curves[slot];
    return evaluateCurve(curve.x, curve.y, curve.y2, curve.count, x, out);
}

int LinearisationEngine::kFactorLinearAt(float x, float &out, int slot) const
{
    if (!validSlot(slot))
        return kLinFailed;
    const Curve &curve = m_curves[slot];
    return evaluateCurve(curve.x, curve.y, nullptr, curve.count, x, out);
}

int LinearisationEngine::setViscosityTable(const qv__pc_link__fluid_point_t *pairs, int count)
{
    if (!validViscosityPairs(pairs, count))
        return kLinFailed;
    for (int i = 0; i < count; ++i) {
        m_viscosity.temperature[i] = pairs[i].temperature;
        m_viscosity.value[i] = pairs[i].value;
    }
    m_viscosity.count = count;
    return kLinOk;
}

// nu = A * e^(B / T) through the two neighbouring points, T in kelvin; the end segments extend outwards.
int LinearisationEngine::viscosityAt(float x, float &out) const
{
    const int n = m_viscosity.count;
    if (n < 2)
        return kLinFailed;
    const float *t = m_viscosity.temperature;
    const float *v = m_viscosity.value;
    int lo = 0;
    if (x < t[0])
        lo = 0;
    else if (x > t[n - 1])
        lo = n - 2;
    else
        lo = intervalLow(t, n, x);
    const int hi = lo + 1;

    // The law is undefined for a non-positive viscosity and at or below absolute zero.
    const float tx = float(double(x) + kZeroCelsiusInKelvin);
    if (!(v[lo] > 0.0f && v[hi] > 0.0f && tx > 0.0f))
        return kLinFailed;
    const float ta = float(double(t[lo]) + kZeroCelsiusInKelvin);
    const float tb = float(double(t[hi]) + kZeroCelsiusInKelvin);
    // Temperatures closer than a float step apart in kelvin make an interval of zero width.
    if (ta == tb || !(ta > 0.0f))
        return kLinFailed;
    const double taD = ta;
    const double tbD = tb;
    const float b = float(std::log(double(v[hi]) / double(v[lo])) * (taD * tbD / (taD - tbD)));
    const float a = float(double(v[lo]) / std::exp(double(b) / taD));
    const float result = float(std::exp(double(b) / double(tx)) * double(a));
    if (!std::isfinite(result))
        return kLinFailed;
    out = result;
    return kLinOk;
}

int LinearisationEngine::setDensityTable(const qv__pc_link__fluid_point_t *pairs, int count)
{
    if (!validDensityPairs(pairs, count))
        return kLinFailed;
    for (int i = 0; i < count; ++i) {
        m_density.temperature[i] = pairs[i].temperature;
        m_density.value[i] = pairs[i].value;
    }
    m_density.count = count > 0 ? count : 0;
    return kLinOk;
}

int LinearisationEngine::densityAt(float x, float &out) const
{
    const int n = m_density.count;
    if (n >= 2)
        return evaluateCurve(m_density.temperature, m_density.value, nullptr, n, x, out);
    if (n == 1) {
        out = m_density.value[0];
        return kLinOk;
    }
    out = std::numeric_limits<float>::quiet_NaN();
    return kLinFailed;
}

int LinearisationEngine::loadFluidRecord(const qv__pc_link__fluid_table_t &record)
{
    if (record.viscosityCount > quint32(kViscosityPointCount) || record.densityCount > quint32(kDensityPointCount))
        return kLinFailed;
    const int viscosityCount = int(record.viscosityCount);
    const int densityCount = int(record.densityCount);
    if (!validViscosityPairs(record.viscosityPoints, viscosityCount)
        || !validDensityPairs(record.densityPoints, densityCount))
        return kLinFailed;
    setViscosityTable(record.viscosityPoints, viscosityCount);
    setDensityTable(record.densityPoints, densityCount);
    return kLinOk;
}

int LinearisationEngine::curvePointCount(int slot) const
{
    return validSlot(slot) ? m_curves[slot].count : 0;
}
