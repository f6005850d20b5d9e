#pragma once

#include "curves/linearisation_engine.h"
#include "link/device_records.h"

struct SimConfiguration;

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
    // The output value (V or mA) that a forced DAC code produces with the adjustment's gain and offset.
    static double dacOutput(quint32 code, float gain, float offset);

private:
    float kFactor(const SimConfiguration &ram, float frequency, float fv);

    LiveModelSettings m_settings;
    LinearisationEngine m_engine;
};
