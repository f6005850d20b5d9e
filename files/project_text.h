#pragma once

#include "link/target_set.h"

#include <QByteArray>
#include <QString>

// The text of a project file (*.lin) and its parser, without files or the checksum: a project
// holds the calibration source and analog input table of the hardware configuration, the whole
// calibration configuration and the five calibration and fluid tables.

// What parsing found. `image` starts all zero; only the project part is ever filled.
struct ProjectParse {
    enum class Outcome {
        Parsed,
        Empty,   // no line at all: nothing to load and nothing to say
        Invalid, // not a project, a block that cannot be read, or not sendable whole (a table index
                 // beyond 4, a number that is not finite)
    };
    Outcome outcome = Outcome::Invalid;
    TargetSet image;
    // Zero-based line of the fault, -1 when the fault is not one line's.
    int faultLine = -1;
};

// The whole file as written; text fields byte for byte, the last line without a line end.
QByteArray writeProjectText(const TargetSet &targetSet);

// Reads a file's bytes (LF or CRLF line ends).
ProjectParse parseProjectText(const QByteArray &text);

// Lays the project part of `image` over `targetSet`; every other field keeps its value.
void applyProjectPart(const TargetSet &image, TargetSet &targetSet);

// The project part of a target set, laid over a cleared one: two sets hold the same project
// exactly when these bytes are equal.
QByteArray projectPartBytes(const TargetSet &targetSet);

// The tag of a line: "$1000:" gives 1000, "HW:Config" -1.
int getFileIDfromLine(const QString &line);

// A float as the file writes it: the shortest text that reads back as the same float.
QByteArray projectFloatText(float value);
