#pragma once

#include "link/device_records.h"

constexpr int kLinOk = 0;
constexpr int kLinFailed = -1;

// The converter's interpolation laws over its tables: K-factor over F/V (natural cubic spline, or piecewise
// linear), kinematic viscosity over temperature (Andrade law nu = A * e^(B/T), T in kelvin, through the two
// neighbouring points) and density over temperature (piecewise linear). Single-precision floats, fixed
// capacities, no allocation, no I/O. Every operation returns kLinOk or kLinFailed; a failed operation
// leaves its output untouched and a failed set operation keeps the previous table of its kind.
//
// One engine holds five calibration curves (slots 0..4), one viscosity table and one density table.
// The lin* functions of curves/linearisation.h drive one process-wide engine shared by the graph dialogs.
// Anyone else who needs the laws (the simulated target, tests, tools) owns an engine, which is ready to use
// at construction and leaves the shared one alone:
//
//     LinearisationEngine engine;                        // a member; about 5 KB, all tables empty
//     engine.loadCalibRecord(calibTable, slot);           // O(n): copy + spline; on every table change
//     engine.loadFluidRecord(fluidTable);                 // both fluid laws at once
//     float kFactor = 0;
//     if (engine.kFactorSplineAt(fv, kFactor, slot) == kLinOk) { ... }   // O(log n), no allocation
//
// Queries are const and cheap; reloading replaces only the table (or slot) concerned.
class LinearisationEngine
{
public:
    static constexpr int kCurveSlotCount = 5;
    static constexpr int kCurvePointCapacity = 64;
    static constexpr int kFluidPairCapacity = 48;

    // Which field of a calibration point a curve runs over: F/V for the viscosity-compensated methods,
    // the meter frequency for the basic one.
    enum class Abscissa { FlowOverViscosity, Frequency };

    // Empties every table.
    void reset();

    // Copies `count` points (0..64, abscissae strictly ascending) into `slot` and computes the natural cubic
    // spline. Fails for a bad slot, a negative or too large count, a null array with count > 0, abscissae
    // not strictly ascending, a value that is not finite, or a spline that is not finite.
    int setCalibTable(const qv__pc_link__calib_point_t *points, int count, int slot,
                      Abscissa abscissa = Abscissa::FlowOverViscosity);
    // The record's points and pointCount; a pointCount above 64 fails.
    int loadCalibRecord(const qv__pc_link__calib_table_t &record, int slot,
                        Abscissa abscissa = Abscissa::FlowOverViscosity);

    // K-factor at `x` on the slot's spline; outside the table the straight line through the two end points
    // continues. Needs at least two points.
    int kFactorSplineAt(float x, float &out, int slot) const;
    // The same curve, piecewise linear between neighbouring points.
    int kFactorLinearAt(float x, float &out, int slot) const;

    // Needs 2..48 pairs with strictly ascending temperatures.
    int setViscosityTable(const qv__pc_link__fluid_point_t *pairs, int count);
    // Viscosity (mm2/s) at `x` degrees C. Fails with fewer than two pairs, a non-positive viscosity among
    // the neighbours, or a temperature at or below absolute zero.
    int viscosityAt(float x, float &out) const;

    // 0..48 pairs with strictly ascending temperatures; a negative count empties the table.
    int setDensityTable(const qv__pc_link__fluid_point_t *pairs, int count);
    // Density (kg/dm3) at `x` degrees C: piecewise linear for two or more pairs, the single density for one
    // pair; an empty table writes quiet NaN and fails.
    int densityAt(float x, float &out) const;

    // Loads the viscosity and density tables of a fluid record together: both or, on failure, neither.
    int loadFluidRecord(const qv__pc_link__fluid_table_t &record);

    int curvePointCount(int slot) const;
    int viscosityCount() const { return m_viscosity.count; }
    int densityCount() const { return m_density.count; }

private:
    struct Curve {
        int count = 0;
        float x[kCurvePointCapacity] = {};
        float y[kCurvePointCapacity] = {};
        float y2[kCurvePointCapacity] = {};
    };
    struct FluidTable {
        int count = 0;
        float temperature[kFluidPairCapacity] = {};
        float value[kFluidPairCapacity] = {};
    };

    Curve m_curves[kCurveSlotCount] = {};
    FluidTable m_viscosity = {};
    FluidTable m_density = {};
    float m_splineWorkspace[kCurvePointCapacity] = {};
};
