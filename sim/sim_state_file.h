#pragma once

#include "sim/sim_configuration.h"

#include <QByteArray>
#include <QString>

// What the simulated converter keeps across power cycles.
struct SimNonVolatile {
    SimConfiguration flash;
    SimConfiguration eeprom;
    QByteArray firmwareText;
};

// The state file: a tagged, checksummed binary image of the non-volatile memories. Writing goes through
// a temporary file and a rename, so a simulator killed at any moment leaves the old or the new file.
namespace SimStateFile {

// false with `error` set when the file cannot be read or is not a complete state file.
bool load(const QString &path, SimNonVolatile &state, QString &error);
bool save(const QString &path, const SimNonVolatile &state, QString &error);

QByteArray serialise(const SimNonVolatile &state);
bool deserialise(const QByteArray &bytes, SimNonVolatile &state, QString &error);

} // namespace SimStateFile
