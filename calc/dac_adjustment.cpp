/*
 * Maps between DAC codes, DAC volts and output values. estimateCode and codeRange seed the slider
 * for a wanted output. gainOffset turns the two adjusted points into a float gain and offset, and
 * codeForOutput inverts that mapping back to a clamped code.
 */
#include "calc/dac_adjustment.h"

#include <cmath>

namespace DacAdjustment {

double codeVolts(quint32 code)
{
    return code / double(kMaxCode) * kFullScaleV;
}

int estimateCode(double value, bool currentOutput)
{
    const double whole = std::trunc(value);
    // Example: 5.7 V truncates to 5, giving 5 × 6245.5 = 31227.5 and code 31227; 12 V gives 74946,
    // which is clamped to 65535.
    const double estimate = std::trunc(whole * (currentOutput ? kCodesPerMilliamp : kCodesPerVolt));
    // A voltage output above 10 V lies beyond the DAC: start at its end rather than wrap the code.
    if (!(estimate > 0))
        return 0;
    return estimate > kMaxCode ? int(kMaxCode) : int(estimate);
}

Range codeRange(int estimate)
{
    Range range;
    // Example: estimate 10000 gives 0 to 25000, and estimate 60000 gives 45000 to 65535.
    range.low = estimate <= kRangeHalfWidthCodes ? 0 : estimate - kRangeHalfWidthCodes;
    range.high = qMin(estimate + kRangeHalfWidthCodes, kRangeTopCode);
    return range;
}

GainOffset gainOffset(double lowerValue, int lowerCode, double upperValue, int upperCode)
{
    GainOffset result;
    double low = lowerValue;
    double high = upperValue;
    if (lowerCode <= 0) {
        low = kDefaultLowerValue;
        result.lowerVolts = kDefaultLowerVolts;
    } else {
        result.lowerVolts = codeVolts(quint32(lowerCode));
    }
    if (upperCode <= 0) {
        high = kDefaultUpperValue;
        result.upperVolts = kDefaultUpperVolts;
    } else {
        result.upperVolts = codeVolts(quint32(upperCode));
    }
    const double gain = (result.upperVolts - result.lowerVolts) / (high - low);
    // Chosen so that the lower point maps back exactly: offset + lowerVolts / gain = low.
    const double offset = low - result.lowerVolts / gain;
    const float storedGain = float(gain);
    const float storedOffset = float(offset);
    result.valid = std::isfinite(storedGain) && storedGain != 0 && std::isfinite(storedOffset);
    if (result.valid) {
        result.gain = storedGain;
        result.offset = storedOffset;
    }
    return result;
}

quint32 codeForOutput(double value, float gain, float offset)
{
    // Example with the default points (gain about 0.2325, offset about -0.2473): 10 V gives about
    // 2.3825 DAC volts and code 62455.
    const double code = std::round((value - double(offset)) * double(gain) / kFullScaleV * kMaxCode);
    if (!(code > 0))
        return 0;
    return code > kMaxCode ? kMaxCode : quint32(code);
}

} // namespace DacAdjustment
