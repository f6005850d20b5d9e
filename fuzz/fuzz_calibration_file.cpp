// Feeds arbitrary text to the calibration file parser and checks the curve it accepts.
#include "files/calibration_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Invalid UTF-8 decodes to replacement characters, so every byte string reaches the parser as
    // some text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const CalibrationFileResult result = parseCalibrationFile(text);
    // A refused input is not a failure; only accepted curves are checked.
    if (!result.ok)
        return 0;
    const CalibrationCurveData &curve = result.curve;
    if (curve.pointCount < 0 || curve.pointCount > kCalibPointCount || curve.points.size() != curve.pointCount)
        std::abort();
    for (const QString *t : {&curve.calibrationName, &curve.jobNumber, &curve.calibrationDate,
                             &curve.modelNumber, &curve.serialNumber}) {
        // Each text must leave room for the terminating zero in its fixed-size record field.
        if (t->size() >= kTextFieldSize)
            std::abort();
    }
    qv__pc_link__calib_table_t record;
    curve.toRecord(record);
    // The record keeps the point count and marks its state 2 when it has points, 0 when empty.
    if (int(record.pointCount) != curve.pointCount || record.tableState != (curve.pointCount ? 2u : 0u))
        std::abort();
    for (int i = 1; i < curve.pointCount; ++i) {
        // Recorded points must not go down in fv order.
        if (fvLess(record.points[i].fv, record.points[i - 1].fv))
            std::abort();
    }
    for (const char *field : {record.calibrationName, record.serialNumber, record.modelNumber, record.jobNumber,
                              record.calibrationDate}) {
        // The last byte of each text field must be zero so the text is terminated.
        if (field[kTextFieldSize - 1] != '\0')
            std::abort();
    }
    return 0;
}
