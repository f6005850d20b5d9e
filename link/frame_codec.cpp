/*
 * Builds outgoing wire frames: the id as a little-endian word, the catalogue's fixed-length body,
 * a CRC-32/MPEG-2 over both, and then byte stuffing inside start and end markers. The CRC is
 * table-driven and most significant bit first, and the link variant feeds each 32-bit word high
 * byte first.
 */
#include "link/frame_codec.h"

#include "link/message_catalogue.h"

#include <array>

namespace {

constexpr quint32 kPolynomial = 0x04C11DB7;

// Built at compile time: entry b is b placed in the top byte and run through eight shift-and-XOR
// steps of the polynomial.
constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 b = 0; b < 256; ++b) {
        quint32 c = b << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ kPolynomial : c << 1;
        table[b] = c;
    }
    return table;
}

constexpr auto kCrcTable = makeCrcTable();

void appendLe32(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

quint32 crc32Mpeg2(const quint8 *data, std::size_t length, quint32 crc)
{
    for (std::size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

quint32 linkCrc32(const quint8 *payload, std::size_t length)
{
    quint32 crc = 0xFFFFFFFFu;
    // Only whole words count, so 1 to 3 trailing bytes are left out of the CRC. Each little-endian
    // word is reversed so its most significant byte goes in first.
    for (std::size_t word = 0; word + 4 <= length; word += 4) {
        const quint8 msbFirst[4] = {payload[word + 3], payload[word + 2], payload[word + 1], payload[word]};
        crc = crc32Mpeg2(msbFirst, 4, crc);
    }
    return crc;
}

quint32 linkCrc32(const QByteArray &payload)
{
    return linkCrc32(reinterpret_cast<const quint8 *>(payload.constData()), std::size_t(payload.size()));
}

QByteArray buildFrame(quint32 id, const void *body)
{
    // An unassigned id has a negative length, which becomes 0, so its frame carries only the id
    // and the CRC.
    const int length = qMax(bodyLength(id), 0);
    QByteArray payload;
    payload.reserve(8 + length);
    appendLe32(payload, id);
    if (length > 0 && body)
        payload.append(static_cast<const char *>(body), length);
    else
        payload.append(length, '\0');
    appendLe32(payload, linkCrc32(payload));
    return stuffFrame(payload);
}

QByteArray stuffFrame(const QByteArray &unstuffed)
{
    QByteArray frame;
    // Every payload byte could need an escape, so the frame is at most twice the payload plus the
    // two markers.
    frame.reserve(2 * unstuffed.size() + 2);
    frame.append(kFrameStart);
    for (char c : unstuffed) {
        switch (c) {
        // A payload '*' goes out as "+0", so a marker byte never appears inside a frame.
        case kFrameStart: frame.append(kFrameEscape).append('0'); break;
        case kFrameEnd: frame.append(kFrameEscape).append('1'); break;
        case kFrameEscape: frame.append(kFrameEscape).append('2'); break;
        default: frame.append(c);
        }
    }
    frame.append(kFrameEnd);
    return frame;
}
