/*
 * Computes what the simulated converter measures and outputs from its RAM configuration, the
 * active forcing and the time, and what external meters would read on its two analog outputs.
 * compute() builds each live record by chaining the steps: true inputs with their ppm errors, a
 * temperature chosen by the configured input, fluid properties from the active fluid table, a
 * k-factor from the active calibration table, flow with its cut-offs, and finally the scaled
 * outputs. outputReadings() runs compute() and turns its analog outputs into DAC codes, then into
 * meter values through the DacTruth errors that no configuration field holds. The
 * LinearisationEngine member is reloaded from the tables on every call, so no table state carries
 * from one call to the next.
 */
#include "sim/live_model.h"

#include "calc/dac_adjustment.h"
#include "sim/sim_configuration.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kPt100R0Ohm = 100.0;
constexpr double kPt100A = 3.9083e-3;
constexpr double kPt100B = -5.775e-7;
constexpr double kPt100C = -4.183e-12;
constexpr double kDacFullScaleV = 2.5;
constexpr double kDacMaxCode = 65535.0;
// Output units per DAC volt of a perfect stage: 10 V, or 20 mA, at code 62455.
constexpr double kVoltsPerDacVolt = kDacMaxCode / (DacAdjustment::kCodesPerVolt * kDacFullScaleV);
constexpr double kMilliampsPerDacVolt = kDacMaxCode / (DacAdjustment::kCodesPerMilliamp * kDacFullScaleV);
constexpr quint32 kCurrentOutputBit = 0x40;

// Straight line through the neighbouring entries; the end segments continue outside the table.
// NaN unless there are two entries with strictly ascending abscissae.
double interpolate(const double *xs, const double *ys, int n, double x)
{
    // Fewer than two points, or abscissae not strictly rising (a repeat or a descent), give NaN,
    // so an empty or zero-filled table yields no reading.
    if (n < 2)
        return kNaN;
    for (int i = 1; i < n; ++i)
        if (!(xs[i] > xs[i - 1]))
            return kNaN;
    // hi stops at the first abscissa not below x, but never past the last entry, so x outside the
    // table uses the end segment. Example: xs {0, 10}, ys {1, 3}, x = 15 gives hi 1, lo 0, 1 + 0.2
    // x 15 = 4.
    int hi = 1;
    while (hi < n - 1 && x > xs[hi])
        ++hi;
    const int lo = hi - 1;
    return ys[lo] + (ys[hi] - ys[lo]) / (xs[hi] - xs[lo]) * (x - xs[lo]);
}

// Maps `value` from [inLow, inHigh] onto [outLow, outHigh], held inside the output range.
float scaleOutput(float value, float inLow, float inHigh, float outLow, float outHigh)
{
    // A NaN flow or temperature gives a NaN output rather than a clamped end value.
    if (!std::isfinite(value))
        return kNaN;
    // A zero-width input range would divide by zero, so it maps everything to the low output.
    if (inHigh == inLow)
        return outLow;
    const double out = outLow + (double(value) - inLow) / (double(inHigh) - inLow) * (double(outHigh) - outLow);
    // qMin/qMax keep the clamp right when the output range is reversed. Example: value 150 on [0,
    // 100] to [0, 10] gives 15, held at 10.
    return float(qBound(double(qMin(outLow, outHigh)), out, double(qMax(outLow, outHigh))));
}

bool enabled(quint32 flag) { return flag != 0; }

} // namespace

double LiveModel::pt100Resistance(double t)
{
    // The cubic C term only applies below 0 C. Example: 100 C gives 100 x (1 + 0.39083 - 0.005775)
    // = 138.5055 Ohm.
    double r = 1 + kPt100A * t + kPt100B * t * t;
    if (t < 0)
        r += kPt100C * (t - 100) * t * t * t;
    return kPt100R0Ohm * r;
}

double LiveModel::pt100Temperature(double ohm)
{
    // Non-finite or non-positive resistance, including the NaN that compute() stores when the
    // PT100 bit is clear, gives NaN.
    if (!std::isfinite(ohm) || ohm <= 0)
        return kNaN;
    // The quadratic branch is exact above 0 C and a good start below, where Newton finishes the job.
    double t = (-kPt100A + std::sqrt(kPt100A * kPt100A - 4 * kPt100B * (1 - ohm / kPt100R0Ohm))) / (2 * kPt100B);
    if (ohm < kPt100R0Ohm) {
        // A fixed twenty Newton steps, with the slope as the exact derivative of pt100Resistance
        // including its C term; at or above 100 Ohm the quadratic needs none.
        for (int i = 0; i < 20; ++i) {
            const double f = pt100Resistance(t) - ohm;
            const double slope = kPt100R0Ohm * (kPt100A + 2 * kPt100B * t
                                                + kPt100C * (4 * t * t * t - 300 * t * t));
            t -= f / slope;
        }
    }
    return t;
}

double LiveModel::dacOutput(quint32 code, float gain, float offset)
{
    if (gain == 0)
        return kNaN;
    // The inverse of the adjustment: code to DAC volts (65535 gives 2.5 V), divided by the stored
    // gain, plus the stored offset. A zero gain gives NaN.
    return offset + (code / kDacMaxCode * kDacFullScaleV) / gain;
}

double LiveModel::meterReading(quint32 code, const DacTruth &truth, bool currentOutput)
{
    // The code is held at 65535 before the offset error is added, so a positive offset can still
    // lift the output past full scale. The zero floor follows the gain error.
    const double dacVolts = (qMin(double(code), kDacMaxCode) + truth.offsetErrorCodes) / kDacMaxCode * kDacFullScaleV;
    const double out = dacVolts * (currentOutput ? kMilliampsPerDacVolt : kVoltsPerDacVolt)
        * (1 + truth.gainErrorPpm * 1e-6);
    // The output stage cannot drive below zero.
    return qMax(0.0, out);
}

OutputReadings LiveModel::outputReadings(const SimConfiguration &ram,
                                         const qv__pc_link__force_measurement_data_t &forcing, qint64 nowMs)
{
    const auto &hw = ram.hwConfig;
    const auto live = compute(ram, forcing, nowMs);
    OutputReadings r;
    // Forced DAC codes bypass the adjustment entirely, while unforced ones go through the stored
    // gain and offset. The meter then shows either through this unit's true errors.
    r.current = (hw.masterCode & kCurrentOutputBit) != 0;
    r.flowCode = enabled(forcing.flowDacForceEnable)
        ? forcing.flowDacForceValue
        : DacAdjustment::codeForOutput(double(live.analogFlowOut), hw.flowDacGain, hw.flowDacOffset);
    r.tempCode = enabled(forcing.tempDacForceEnable)
        ? forcing.tempDacForceValue
        : DacAdjustment::codeForOutput(double(live.analogTempOut), hw.tempDacGain, hw.tempDacOffset);
    r.flow = meterReading(r.flowCode, m_settings.flowDac, r.current);
    r.temp = meterReading(r.tempCode, m_settings.tempDac, r.current);
    return r;
}

double LiveModel::trueFrequency(qint64 nowMs) const
{
    const double seconds = nowMs / 1000.0;
    // The amplitudes add to at most 1, so the frequency swings by at most driftPercent around the
    // set point. With the defaults that is 594 to 606 Hz.
    const double wave = 0.7 * std::sin(2 * kPi * seconds / 47.0) + 0.3 * std::sin(2 * kPi * seconds / 11.3);
    return qMax(0.0, m_settings.frequencySetPointHz * (1 + m_settings.driftPercent / 100 * wave));
}

double LiveModel::truePt100Ohm() const
{
    return pt100Resistance(m_settings.temperatureC);
}

double LiveModel::trueAnalogVolts(const SimConfiguration &ram) const
{
    const auto &hw = ram.hwConfig;
    // Entries beyond kAivEntryCount are ignored whatever aivCount claims.
    const int count = int(qMin(hw.aivCount, quint32(kAivEntryCount)));
    double volts[kAivEntryCount];
    double celsius[kAivEntryCount];
    for (int i = 0; i < count; ++i) {
        volts[i] = hw.aivTable[i].voltage;
        celsius[i] = hw.aivTable[i].temperature;
    }
    // Looked up as volts against temperature, the opposite direction to the converter's own lookup
    // in compute().
    return interpolate(celsius, volts, count, m_settings.temperatureC);
}

float LiveModel::kFactor(const SimConfiguration &ram, float frequency, float fv)
{
    const quint32 method = ram.calibConfig.method;
    const quint32 slot = ram.calibConfig.activeCalibIndex;
    // An active slot outside the tables gives NaN, which makes both flows NaN downstream.
    if (slot >= quint32(kTableSlotCount))
        return kNaN;
    // 1/2 basic over the frequency, 3/4 UVC and 5/6 Tellarc over F/V; the even values ask for the spline.
    const bool overFrequency = method <= 2;
    const bool spline = method != 0 && method % 2 == 0;
    const auto abscissa = overFrequency ? LinearisationEngine::Abscissa::Frequency
                                        : LinearisationEngine::Abscissa::FlowOverViscosity;
    if (m_engine.loadCalibRecord(ram.calibTables[slot], 0, abscissa) != kLinOk)
        return kNaN;
    const float x = overFrequency ? frequency : fv;
    float k = kNaN;
    const int rc = spline ? m_engine.kFactorSplineAt(x, k, 0) : m_engine.kFactorLinearAt(x, k, 0);
    return rc == kLinOk ? k : kNaN;
}

qv__pc_link__live_data_t LiveModel::compute(const SimConfiguration &ram,
                                            const qv__pc_link__force_measurement_data_t &forcing, qint64 nowMs)
{
    const auto &cc = ram.calibConfig;
    const auto &hw = ram.hwConfig;
    const double seconds = nowMs / 1000.0;
    qv__pc_link__live_data_t live;

    // Inputs as the converter measures them.
    const double measuredFrequency = trueFrequency(nowMs) * (1 + m_settings.frequencyErrorPpm * 1e-6)
        * (1 + double(hw.freqOffsetPpm) * 1e-6);
    live.frequencyIn = enabled(forcing.freqForceEnable) ? forcing.freqForceValue : float(measuredFrequency);

    const double trueTemperature = m_settings.temperatureC;
    live.pt100Resistance = kNaN;
    // The PT100 resistance is modelled only with function bit 0x04, and the analog temperature
    // voltage only with 0x02. Otherwise they stay NaN, and so does any temperature derived from
    // them.
    if (hw.masterCode & 0x04) {
        live.pt100Resistance = float(pt100Resistance(trueTemperature) * (1 + m_settings.pt100ErrorPpm * 1e-6)
                                     * double(hw.crystalFactorPt100));
    }
    live.analogTempIn = kNaN;
    const int aivCount = int(qMin(hw.aivCount, quint32(kAivEntryCount)));
    double aivVolts[kAivEntryCount];
    double aivCelsius[kAivEntryCount];
    // This table is kept for the lookup from measured volts back to Celsius in case 3.
    for (int i = 0; i < aivCount; ++i) {
        aivVolts[i] = hw.aivTable[i].voltage;
        aivCelsius[i] = hw.aivTable[i].temperature;
    }
    if (hw.masterCode & 0x02) {
        const double volts = trueAnalogVolts(ram);
        live.analogTempIn = float(volts * (1 + m_settings.analogErrorPpm * 1e-6) * double(hw.crystalFactorAnalogTemp));
    }

    double measuredTemperature = trueTemperature; // SMART pick-off reports it directly
    switch (cc.temperatureInput) {
    case 2:
        measuredTemperature = pt100Temperature(live.pt100Resistance);
        break;
    case 3:
        measuredTemperature = interpolate(aivVolts, aivCelsius, aivCount, live.analogTempIn);
        break;
    case 1:
        break;
    // If the active slot is invalid, the true temperature stays.
    default:
        // Without a sensor the converter assumes the temperature of the calibration run.
        if (cc.activeCalibIndex < quint32(kTableSlotCount))
            measuredTemperature = ram.calibTables[cc.activeCalibIndex].averageTemperature;
        break;
    }
    // A forced temperature replaces the offset-corrected one rather than receiving the offset.
    live.temperatureIn = enabled(forcing.tempForceEnable)
        ? forcing.tempForceValue : float(measuredTemperature + double(cc.temperatureOffset));
    live.pcbTemperature = float(m_settings.pcbTemperatureC + 0.3 * std::sin(2 * kPi * seconds / 300.0));
    live.forceState = forcing;

    // Fluid properties from the active fluid table.
    float viscosity = kNaN;
    float density = kNaN;
    // If the slot is out of range or the fluid record does not load, viscosity and density stay
    // NaN unless forced.
    if (cc.activeFluidIndex < quint32(kTableSlotCount)
        && m_engine.loadFluidRecord(ram.fluidTables[cc.activeFluidIndex]) == kLinOk) {
        m_engine.viscosityAt(live.temperatureIn, viscosity);
        m_engine.densityAt(live.temperatureIn, density);
    }
    live.viscosity = enabled(forcing.viscForceEnable) ? forcing.viscForceValue : viscosity;
    live.density = enabled(forcing.densForceEnable) ? forcing.densForceValue : density;

    // Linearisation and flow.
    live.fv = live.viscosity != 0 ? live.frequencyIn / live.viscosity : kNaN;
    live.kFactor = kFactor(ram, live.frequencyIn, live.fv);
    // A k-factor that is not positive, or is NaN, gives NaN flow. Example: 600 Hz with k 10 gives
    // 600 / 10 x 60 = 3600.
    live.volumeFlow = live.kFactor > 0 ? float(double(live.frequencyIn) / double(live.kFactor) * 60.0) : kNaN;
    // Below the minimum frequency the flow is zero even when it would be NaN.
    if (live.frequencyIn < cc.minFrequency)
        live.volumeFlow = 0;
    live.massFlow = live.volumeFlow * live.density;
    const bool massFlowType = cc.flowType == 2;
    const float flow = massFlowType ? live.massFlow : live.volumeFlow;
    // The cut-off tests the flow type that the outputs use, and it zeroes both flows. A NaN flow
    // fails the comparison and stays NaN.
    if (std::fabs(flow) < cc.cutOffFlow) {
        live.volumeFlow = 0;
        live.massFlow = 0;
    }
    const float outputFlow = massFlowType ? live.massFlow : live.volumeFlow;

    // Outputs, unless their DAC codes are forced.
    live.analogFlowOut = enabled(forcing.flowDacForceEnable)
        ? float(dacOutput(forcing.flowDacForceValue, hw.flowDacGain, hw.flowDacOffset))
        : scaleOutput(outputFlow, cc.analogFlowMin, cc.analogFlowMax, cc.analogFlowOutMin, cc.analogFlowOutMax);
    live.freqFlowOut = scaleOutput(outputFlow, cc.freqOutFlowMin, cc.freqOutFlowMax, cc.freqOutFreqMin,
                                   cc.freqOutFreqMax);
    live.analogTempOut = enabled(forcing.tempDacForceEnable)
        ? float(dacOutput(forcing.tempDacForceValue, hw.tempDacGain, hw.tempDacOffset))
        : scaleOutput(live.temperatureIn, cc.analogTempMin, cc.analogTempMax, cc.analogTempOutMin,
                      cc.analogTempOutMax);
    // Only calibration source 3 is reported as 1.
    live.liveCalibSource = hw.calibSource == 3 ? 1 : 0;
    return live;
}
