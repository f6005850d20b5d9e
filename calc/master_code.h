#pragma once

#include <QString>
#include <QtGlobal>

// The function code: bits 0-6 of the hardware configuration's masterCode; bit 8 the LED mode.
namespace MasterCode {

constexpr quint32 kHybrid = 0x01;
constexpr quint32 kAnalogInput = 0x02;
constexpr quint32 kPt100 = 0x04;
constexpr quint32 kFiveCurves = 0x08;
constexpr quint32 kSmartFunction = 0x10;
constexpr quint32 kCan = 0x20;
constexpr quint32 kCurrentOutput = 0x40;
constexpr quint32 kMaxCode = 0x7F;
constexpr quint32 kLedBlackMode = 0x100;

// The code with one function bit set or cleared.
quint32 withBit(quint32 code, quint32 bit, bool enabled);
// Hexadecimal text of at most 0x7F; false for anything else (value untouched).
bool parseCode(const QString &text, quint32 *code);
// Upper-case hexadecimal without leading zeros.
QString formatCode(quint32 code);
// The stored word after writing `code`: low byte replaced, bits 8-15 kept, bits 16-31 cleared.
quint32 storeCode(quint32 storedMasterCode, quint32 code);
// The stored word after writing the LED mode word (0 or 0x100): function byte kept, the rest cleared.
quint32 storeLedMode(quint32 storedMasterCode, quint32 modeWord);

} // namespace MasterCode
