#pragma once

#include <QtGlobal>

// Two-point adjustment of an analog output's 16-bit DAC (2.5 V full scale). The gain is DAC volts
// per output unit (V or mA), the offset is in output units: output = offset + DAC volts / gain.
namespace DacAdjustment {

constexpr double kFullScaleV = 2.5;
constexpr quint32 kMaxCode = 65535;
constexpr int kRangeHalfWidthCodes = 15000;
constexpr int kRangeTopCode = int(kMaxCode);
constexpr double kCodesPerVolt = 6245.5;      // estimate for a voltage output
constexpr double kCodesPerMilliamp = 3122.75; // estimate for a current output
// Points used for a row that was never adjusted (code 0).
constexpr double kDefaultLowerValue = 0;
constexpr double kDefaultLowerVolts = 0.057488363;
constexpr double kDefaultUpperValue = 10;
constexpr double kDefaultUpperVolts = 2.3825054;

struct Range {
    int low = 0;
    int high = 0;
};

struct GainOffset {
    bool valid = false; // false when the two points give no finite, non-zero gain and finite offset
    double lowerVolts = 0;
    double upperVolts = 0;
    float gain = 0;
    float offset = 0;
};

// The DAC voltage of a code.
double codeVolts(quint32 code);
// Starting code for a wanted output value (truncated to an integer first); held inside the DAC.
int estimateCode(double value, bool currentOutput);
// The slider range around an estimate.
Range codeRange(int estimate);
// Gain and offset from the two adjusted points; a code of 0 or less takes that row's default point.
GainOffset gainOffset(double lowerValue, int lowerCode, double upperValue, int upperCode);
// The code the target drives for a wanted output with a stored gain and offset, held inside the DAC.
quint32 codeForOutput(double value, float gain, float offset);

} // namespace DacAdjustment
