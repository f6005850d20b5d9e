#pragma once

// One-point corrections of the target's input measurements against a known reference.
namespace CrystalFactors {

enum class Status {
    Ok,
    NotMeasured, // the live value is not a number (input inactive) or 0, so there is no ratio to take
    BadResult,   // the reference or the stored value gives no finite, positive correction
};

struct Result {
    Status status = Status::NotMeasured;
    double value = 0;
};

// A stored factor every correction multiplies by: 0, negative or not finite can never be corrected
// by measuring, only reset (to kResetFactor; a ppm offset to kResetPpm).
constexpr double kResetFactor = 1.0;
constexpr double kResetPpm = 0.0;
bool storedFactorUsable(double currentFactor);
bool storedPpmUsable(double currentPpm);

// New factor = nominal / measured x current factor (PT100 resistance, analog input voltage).
Result factor(double nominal, double measured, double currentFactor);
// New ppm offset = ((current ppm / 1e6 + 1) x nominal / measured - 1) x 1e6 (frequency input).
Result frequencyOffsetPpm(double nominal, double measured, double currentPpm);

} // namespace CrystalFactors
