#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The CAN output word of the calibration configuration: bits 0-10 the identifier, bits 28-31 the
// bit-rate index.
namespace CanSettings {

constexpr quint32 kMaxIdentifier = 2047;
constexpr int kBaudShift = 28;
constexpr int kBaudRateCount = 8;

// "500 kBd", "1 MBd", "250 kBd", "125 kBd", "83.333 kBd", "80 kBd", "40 kBd", "33,333 kBd".
QStringList baudRateItems();
quint32 encode(quint32 identifier, int baudIndex);
quint32 identifier(quint32 settings);
int baudIndex(quint32 settings);
// The identifier typed in `base` (10 or 16); false when it does not parse. `inRange` tells
// whether it is a valid identifier (at most 2047).
bool parseIdentifier(const QString &text, int base, quint32 *value, bool *inRange);

} // namespace CanSettings
