#pragma once

#include <QVector>

// Where the graph dialog evaluates its interpolated lines. A table with far-apart or huge abscissae
// still gets a bounded number of samples, so any table draws at once.
constexpr int kMaxGraphSamples = 4000;
constexpr float kCalibrationSampleStep = 0.1f;

// From trunc(first) while below trunc(last), every 0.1 (wider when that would exceed the bound).
QVector<double> calibrationSampleAbscissae(float firstFv, float lastFv);
// Every whole degree from trunc(first) - 5 to trunc(last) + 4 (wider steps when that would exceed the bound).
QVector<double> fluidSampleTemperatures(float firstTemperature, float lastTemperature);
