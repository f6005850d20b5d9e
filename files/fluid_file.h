#pragma once

#include "curves/fluid_point_list.h"
#include "files/outcome.h"

#include <QString>

// A fluid file (*.fcv): 20 density lines, 20 viscosity lines ("temperature,value"), an optional name
// line. Blank lines do not count; "0,0" lines are empty slots.
struct FluidFileContent {
    FluidPointList viscosity;
    FluidPointList density;
    bool hasName = false;
    QString name;
};

// Unusable when it holds fewer than 40 non-blank lines.
struct FluidFileResult : Outcome {
    FluidFileContent content;
};

FluidFileResult parseFluidFile(const QString &text);
// Complete pairs of a list that do not fit the file's 20 slots.
int fluidPairsLeftOut(const FluidPointList &list);
// Always 41 CRLF lines; only the first 20 complete pairs of each list, texts as held.
QString writeFluidFile(const FluidPointList &viscosity, const FluidPointList &density, const QString &name);
