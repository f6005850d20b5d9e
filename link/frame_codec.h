#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>

constexpr char kFrameStart = '*';
constexpr char kFrameEnd = '#';
constexpr char kFrameEscape = '+';

// CRC-32/MPEG-2 (poly 0x04C11DB7, not reflected, no final XOR) fed byte by byte.
quint32 crc32Mpeg2(const quint8 *data, std::size_t length, quint32 crc = 0xFFFFFFFFu);

// CRC-32/MPEG-2 over a payload whose length is a multiple of 4, each
// little-endian word fed most significant byte first.
quint32 linkCrc32(const quint8 *payload, std::size_t length);
quint32 linkCrc32(const QByteArray &payload);

// Wire frame around an unstuffed payload-plus-checksum: markers added, marker bytes escaped.
QByteArray stuffFrame(const QByteArray &unstuffed);

// Wire bytes of message `id`; exactly bodyLength(id) bytes are taken from `body`
// (may be null when that length is 0 or the id is unassigned).
QByteArray buildFrame(quint32 id, const void *body = nullptr);
