/*
 * Edits the function-code word and the stored masterCode around it: it sets or clears single bits,
 * parses hexadecimal text up to 0x7F, formats a code, and rebuilds the stored word around a new
 * code or LED mode.
 */
#include "calc/master_code.h"

namespace MasterCode {

quint32 withBit(quint32 code, quint32 bit, bool enabled)
{
    return enabled ? (code | bit) : (code & ~bit);
}

bool parseCode(const QString &text, quint32 *code)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok || value > kMaxCode)
        return false;
    *code = value;
    return true;
}

QString formatCode(quint32 code)
{
    return QString::number(code, 16).toUpper();
}

quint32 storeCode(quint32 storedMasterCode, quint32 code)
{
    // Example: stored 0x12345 with code 0x7F gives 0x2300 | 0x7F = 0x237F.
    return (storedMasterCode & 0xFF00u) | (code & 0xFFu);
}

quint32 storeLedMode(quint32 storedMasterCode, quint32 modeWord)
{
    return (storedMasterCode & 0xFFu) | modeWord;
}

} // namespace MasterCode
