/*
 * Packs the CAN output word and unpacks it: encode masks the identifier and the bit-rate index to
 * their own fields before ORing them, and the readers take each field back out.
 */
#include "calc/can_settings.h"

namespace CanSettings {

namespace {
constexpr quint32 kIdentifierMask = 0x7FF;
}

QStringList baudRateItems()
{
    return {QStringLiteral("500 kBd"), QStringLiteral("1 MBd"),  QStringLiteral("250 kBd"),
            QStringLiteral("125 kBd"), QStringLiteral("83.333 kBd"), QStringLiteral("80 kBd"),
            QStringLiteral("40 kBd"),  QStringLiteral("33,333 kBd")};
}

quint32 encode(quint32 identifier, int baudIndex)
{
    // Example: identifier 0x123 with index 2 gives 0x20000123.
    return (identifier & kIdentifierMask) | (quint32(baudIndex) & 0xFu) << kBaudShift;
}

quint32 identifier(quint32 settings)
{
    return settings & kIdentifierMask;
}

int baudIndex(quint32 settings)
{
    return int(settings >> kBaudShift);
}

bool parseIdentifier(const QString &text, int base, quint32 *value, bool *inRange)
{
    bool ok = false;
    const uint parsed = text.toUInt(&ok, base);
    // A parse failure leaves both outputs untouched, while a parsed value is stored even above
    // 2047; for example "800" in base 16 gives 2048 with inRange false.
    if (!ok)
        return false;
    *value = parsed;
    *inRange = parsed <= kMaxIdentifier;
    return true;
}

} // namespace CanSettings
