#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

// The target's flash as the updater sends it: 1000 pages of 512 bytes from 0x08000000 on.
constexpr int kFirmwareImageBytes = 512000;
constexpr int kFirmwarePageBytes = 512;
constexpr int kFirmwarePageCount = kFirmwareImageBytes / kFirmwarePageBytes;
constexpr quint32 kFirmwareFlashBase = 0x08000000;

// Load results; every non-zero one stops the load before anything could be sent.
enum HexLoadCode : int {
    HexOk = 0,
    HexCannotOpen = -1,
    HexNoColon = -2,        // empty line or no ':' in front
    HexByteCountTooBig = -3, // more than 16 data bytes in one record
    HexUnknownType = -4,    // record type above 5
    HexMalformed = -5,      // non-hex character, wrong length, bad record checksum
    HexNoMemory = -6,
};

struct HexLoadResult {
    int code = HexOk;
    QString text;            // the user's text for `code`
    int line = 0;            // 1-based line that stopped the load; 0 when none did
    quint64 droppedBytes = 0; // data bytes outside the image window
};

// The user's text for a load result.
QString hexLoadText(int code);

// Reads an Intel-HEX file into `image`: 512000 bytes, 0xFF where the file puts nothing. Every record
// is checked whole (hex digits, length, checksum) before a byte of it is used; data outside the image
// window is dropped, extended segment and start address records are ignored.
HexLoadResult loadFirmwareHex(const QString &fileName, QByteArray &image);
HexLoadResult loadFirmwareHex(QIODevice &device, QByteArray &image);

// Sum of the image's 128000 little-endian 32-bit words modulo 2^32: the activation body.
quint32 firmwareImageSum(const QByteArray &image);
