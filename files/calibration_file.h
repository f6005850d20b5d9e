#pragma once

#include "curves/calibration_curve_data.h"
#include "files/outcome.h"

#include <QString>

// A calibration rig's *.sav text. Lines are cut at runs of LF; CRs stay. Lines 0 and 1 are not read
// (the checksum lives there), line 2 holds the point count N, line 3 the TAB-separated column names,
// then N rows, then name, job number, date, one unread line, model number and serial number.
// Unusable: the window's text, the line at fault where one is, and why (for the debug log).
struct CalibrationFileResult : Outcome {
    CalibrationCurveData curve; // points sorted by F/V, texts in 6-digit general format
};

// Reports a file unusable when it has too few lines, N is not 0..64, a needed column is missing or a
// row lacks a field the header places; it never reads past what the file holds.
CalibrationFileResult parseCalibrationFile(const QString &text);
