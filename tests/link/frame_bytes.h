#pragma once

#include "link/frame_codec.h"

#include <QByteArray>

// Little-endian bytes of a 32-bit word, as the frames carry them.
inline QByteArray le32(quint32 v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i)));
    return out;
}

// A stuffed, correctly checksummed frame around any payload, including ones buildFrame would not make.
inline QByteArray rawFrame(const QByteArray &payload)
{
    return stuffFrame(payload + le32(linkCrc32(payload)));
}
