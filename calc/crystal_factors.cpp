/*
 * Computes one-point corrections. Both calculations refuse a measurement that is not finite or is
 * zero, then scale the current stored correction by nominal / measured. They refuse a result that
 * is not finite, does not fit a float or has a factor that is not positive.
 */
#include "calc/crystal_factors.h"

#include <cmath>

namespace CrystalFactors {

namespace {

constexpr double kPpm = 1e6;

bool measuredUsable(double measured)
{
    return std::isfinite(measured) && measured != 0;
}

} // namespace

bool storedFactorUsable(double currentFactor)
{
    return std::isfinite(currentFactor) && currentFactor > 0;
}

bool storedPpmUsable(double currentPpm)
{
    // Holds only when the ppm offset is above -1e6, so that the factor it stands for stays
    // positive.
    return std::isfinite(currentPpm) && currentPpm / kPpm + 1 > 0;
}

Result factor(double nominal, double measured, double currentFactor)
{
    if (!measuredUsable(measured))
        return {Status::NotMeasured, 0};
    const double value = nominal / measured * currentFactor;
    // A factor of 0 could never be corrected again: every later calculation multiplies by it.
    if (!std::isfinite(value) || !std::isfinite(float(value)) || value <= 0)
        return {Status::BadResult, 0};
    return {Status::Ok, value};
}

Result frequencyOffsetPpm(double nominal, double measured, double currentPpm)
{
    if (!measuredUsable(measured))
        return {Status::NotMeasured, 0};
    // Example: current 10 ppm, nominal 1000 and measured 999.99 give a ratio of about 1.00002, so
    // about 20 ppm.
    const double ratio = (currentPpm / kPpm + 1) * (nominal / measured);
    const double value = (ratio - 1) * kPpm;
    if (!std::isfinite(value) || !std::isfinite(float(value)) || !(ratio > 0))
        return {Status::BadResult, 0};
    return {Status::Ok, value};
}

} // namespace CrystalFactors
