#pragma once

#include "files/outcome.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class QIODevice;

// The target's flash as the updater sends it: 1000 pages of 512 bytes from 0x08000000 on.
constexpr int kFirmwareImageBytes = 512000;
constexpr int kFirmwarePageBytes = 512;
constexpr int kFirmwarePageCount = kFirmwareImageBytes / kFirmwarePageBytes;
constexpr quint32 kFirmwareFlashBase = 0x08000000;
// A HEX text of the whole flash in 16-byte records is about 1.5 MB; anything far larger is no image.
constexpr qint64 kFirmwareHexLimitBytes = 8 * 1024 * 1024;

// Load results (the outcome's `code`); every non-zero one stops the load before anything could be sent.
enum HexLoadCode : int {
    HexOk = 0,
    HexCannotOpen = -1,
    HexNoColon = -2,        // empty line or no ':' in front
    HexByteCountTooBig = -3, // more than 16 data bytes in one record
    HexUnknownType = -4,    // record type above 5
    HexMalformed = -5,      // non-hex character, wrong length, bad record checksum
    HexNoMemory = -6,
    HexNoEndRecord = -7,    // the file ends without its end-of-file record: cut off
    HexAfterEnd = -8,       // records after the end-of-file record
    HexOutsideFlash = -9,   // data for an address outside the flash
    HexNoFlashData = -10,   // nothing for the flash at all: an update would send no page
};

// `text`: the user's text for `code`; `line`: the line that stopped the load; `detail`: what exactly
// is wrong there.
using HexLoadResult = Outcome;

// The user's text for a load result.
QString hexLoadText(int code);

// Receives the bytes of each data record at their absolute address (Intel-HEX rules: extended
// linear address << 16 or extended segment address × 16, plus the offset). Returns an empty text to
// go on, or why the data cannot be taken (the load stops there, naming the line).
using HexDataSink = std::function<QString(quint32 address, const QByteArray &bytes)>;

// Reads an Intel-HEX text record by record, each checked whole (hex digits, length, checksum) before a
// byte of it is used. The end-of-file record is required and only blank lines may follow it.
HexLoadResult readIntelHex(QIODevice &device, const HexDataSink &sink);

// Reads an Intel-HEX file into `image`: 512000 bytes, 0xFF where the file puts nothing. Data outside
// the flash window, or no data for the flash at all, refuses the file.
HexLoadResult loadFirmwareHex(const QString &fileName, QByteArray &image);
HexLoadResult loadFirmwareHex(QIODevice &device, QByteArray &image);

// Sum of the image's 128000 little-endian 32-bit words modulo 2^32: the activation body.
quint32 firmwareImageSum(const QByteArray &image);
