#pragma once

#include "curves/linearisation_engine.h"

// The process-wide interpolation state shared by every graph dialog: five calibration curve slots, one
// viscosity table and one density table, zero at start-up and never freed. Call linInit() once (a second
// call returns -1 and changes nothing); set operations fail with -1 until then. All return 0 on success and
// -1 on failure, with the laws and failures of LinearisationEngine. GUI thread only.
//
// Code that needs the laws without touching this shared state (the simulated target, tests) owns a
// LinearisationEngine instead; see curves/linearisation_engine.h.

int linInit();

// Spline over the points' F/V and K-factor values (frequencies are ignored); slot 0..4, count 0..64.
int linSetCalibTable(const qv__pc_link__calib_point_t *points, int count, int slot);
int linKFactorAtFv(float x, float &out, int slot);

// Pairs of (temperature degrees C, viscosity mm2/s), 2..48 of them.
int linSetViscosityTable(const qv__pc_link__fluid_point_t *pairs, int count);
int linViscosityAt(float x, float &out);

// Pairs of (temperature degrees C, density kg/dm3), 0..48 of them.
int linSetDensityTable(const qv__pc_link__fluid_point_t *pairs, int count);
// An empty table writes quiet NaN to `out` and returns -1.
int linDensityAt(float x, float &out);
