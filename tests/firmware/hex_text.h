#pragma once

#include <QByteArray>
#include <QtGlobal>

// Intel-HEX lines for tests, each with its record checksum.
inline QByteArray hexRecord(quint16 address, quint8 type, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    quint8 sum = 0;
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    bytes.append(char(quint8(0x100 - sum)));
    return ':' + bytes.toHex().toUpper();
}

inline QByteArray hexUpper(quint16 upper)
{
    return hexRecord(0, 4, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
}

inline QByteArray hexEndOfFile()
{
    return QByteArrayLiteral(":00000001FF");
}

// An image (flash from 0x08000000 on) as 16-byte data records; pages of 0xFF are left out, as a
// linker leaves out flash it does not use.
inline QByteArray hexFromImage(const QByteArray &image)
{
    constexpr quint32 kBase = 0x08000000;
    QByteArray text;
    quint32 upper = 0xFFFFFFFF;
    for (int at = 0; at < image.size(); at += 16) {
        const QByteArray chunk = image.mid(at, 16);
        if (chunk.count(char(0xFF)) == chunk.size())
            continue;
        const quint32 address = kBase + quint32(at);
        if (address >> 16 != upper) {
            upper = address >> 16;
            text += hexUpper(quint16(upper)) + "\r\n";
        }
        text += hexRecord(quint16(address & 0xFFFF), 0, chunk) + "\r\n";
    }
    return text + hexEndOfFile() + "\r\n";
}
