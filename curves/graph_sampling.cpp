#include "curves/graph_sampling.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kFluidMarginBelow = 5;
constexpr int kFluidMarginAbove = 4;

// Samples from `from` (inclusive) towards `to`; `inclusive` keeps `to` itself. Steps are computed
// from the index, so a step below the floats' resolution cannot stall the walk.
QVector<double> walk(double from, double to, double step, bool inclusive)
{
    QVector<double> samples;
    if (!std::isfinite(from) || !std::isfinite(to) || to < from)
        return samples;
    const double span = to - from;
    if (span / step > kMaxGraphSamples)
        step = span / kMaxGraphSamples;
    for (int i = 0; i <= kMaxGraphSamples; ++i) {
        const double exact = from + i * step;
        if (std::abs(exact) > double(std::numeric_limits<float>::max()))
            break;
        const double x = double(float(exact));
        if (x > to || (!inclusive && x >= to))
            break;
        samples.append(x);
    }
    return samples;
}

} // namespace

QVector<double> calibrationSampleAbscissae(float firstFv, float lastFv)
{
    return walk(std::trunc(double(firstFv)), std::trunc(double(lastFv)), double(kCalibrationSampleStep), false);
}

QVector<double> fluidSampleTemperatures(float firstTemperature, float lastTemperature)
{
    return walk(std::trunc(double(firstTemperature)) - kFluidMarginBelow,
                std::trunc(double(lastTemperature)) + kFluidMarginAbove, 1.0, true);
}
