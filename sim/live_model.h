#pragma once

#include "curves/linearisation_engine.h"
#include "link/device_records.h"

struct SimConfiguration;

// The true transfer of one analog output stage, which no configuration field holds: the output reads
// (code + offset) / 65535 x 2.5 V x the nominal stage amplification x (1 + gain error). The DAC
// adjustment exists to measure and correct it.
struct DacTruth {
    double gainErrorPpm = 0;
    double offsetErrorCodes = 0;
};

// What external instruments on the two analog outputs show, and the codes the DACs drive.
struct OutputReadings {
    double flow = 0;
    double temp = 0;
    quint32 flowCode = 0;
    quint32 tempCode = 0;
    bool current = false; // milliamperes (function bit 0x40), else volts
};

// The physical world around the simulated converter and the errors of its inputs.
struct LiveModelSettings {
    double frequencySetPointHz = 600;  // meter frequency the slow drift moves around
    double driftPercent = 1.0;         // drift amplitude around the set point
    double temperatureC = 25;          // fluid temperature
    double pcbTemperatureC = 38;       // electronics board
    // Measurement errors that the factory adjustment corrects: the frequency input reads
    // (1 + ppm/1e6) times the true frequency before the ppm offset correction; the PT100 resistance and
    // the analog input voltage read (1 + ppm/1e6) times the true value before their crystal factors.
    double frequencyErrorPpm = 0;
    double pt100ErrorPpm = 0;
    double analogErrorPpm = 0;
    // This unit's own output stages.
    DacTruth flowDac{6000, 85};
    DacTruth tempDac{-4500, -60};
};

// Computes the live-data record from the RAM configuration, the active forcing and the time.
class LiveModel
{
public:
    LiveModelSettings &settings() { return m_settings; }
    const LiveModelSettings &settings() const { return m_settings; }

    qv__pc_link__live_data_t compute(const SimConfiguration &ram,
                                     const qv__pc_link__force_measurement_data_t &forcing, qint64 nowMs);

    // IEC 60751 platinum resistance thermometer, R0 = 100 Ohm.
    static double pt100Resistance(double celsius);
    static double pt100Temperature(double ohm);
    // The output value (V or mA) that a forced DAC code produces with the adjustment's gain and offset:
    // what the converter itself believes it drives.
    static double dacOutput(quint32 code, float gain, float offset);
    // What a meter on the output shows for a DAC code.
    static double meterReading(quint32 code, const DacTruth &truth, bool currentOutput);
    // Both outputs as the meters show them: forced codes as forced, otherwise the codes the converter
    // derives from its wanted output values through the stored gains and offsets.
    OutputReadings outputReadings(const SimConfiguration &ram,
                                  const qv__pc_link__force_measurement_data_t &forcing, qint64 nowMs);
    // The true value of what the inputs are connected to, before the converter's measurement errors.
    double trueFrequency(qint64 nowMs) const;
    double truePt100Ohm() const;
    double trueAnalogVolts(const SimConfiguration &ram) const;

private:
    float kFactor(const SimConfiguration &ram, float frequency, float fv);

    LiveModelSettings m_settings;
    LinearisationEngine m_engine;
};
