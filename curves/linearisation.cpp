/*
 * Drives one file-local LinearisationEngine through free functions. Set functions fail until
 * linInit has run once. Queries are not gated: before linInit they read the engine as constructed,
 * with every table count at zero, so calibration and viscosity queries fail and density writes
 * NaN.
 */
#include "curves/linearisation.h"

namespace {

// The one shared state the graph dialogs need; constant-initialised, so it is zero before any code runs.
bool g_initialised = false;
LinearisationEngine g_engine;

} // namespace

int linInit()
{
    if (g_initialised)
        return kLinFailed;
    // Empties every table, so linInit always starts from no curves.
    g_engine.reset();
    g_initialised = true;
    return kLinOk;
}

int linSetCalibTable(const qv__pc_link__calib_point_t *points, int count, int slot)
{
    if (!g_initialised)
        return kLinFailed;
    return g_engine.setCalibTable(points, count, slot);
}

int linKFactorAtFv(float x, float &out, int slot)
{
    return g_engine.kFactorSplineAt(x, out, slot);
}

int linSetViscosityTable(const qv__pc_link__fluid_point_t *pairs, int count)
{
    if (!g_initialised)
        return kLinFailed;
    return g_engine.setViscosityTable(pairs, count);
}

int linViscosityAt(float x, float &out)
{
    return g_engine.viscosityAt(x, out);
}

int linSetDensityTable(const qv__pc_link__fluid_point_t *pairs, int count)
{
    if (!g_initialised)
        return kLinFailed;
    return g_engine.setDensityTable(pairs, count);
}

int linDensityAt(float x, float &out)
{
    return g_engine.densityAt(x, out);
}
