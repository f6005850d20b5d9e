#include "firmware/hex_loader.h"

#include "firmware/firmware_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>

#include <new>

namespace {

constexpr int kMaxDataBytes = 16;
// ':' is gone; count, address, type and checksum fields are 10 digits.
constexpr int kFixedDigits = 10;
// Longer than any acceptable line; reading stops there so a binary file cannot exhaust memory.
constexpr qint64 kMaxLineChars = 1024;

enum RecordType { Data = 0, EndOfFile = 1, ExtendedLinearAddress = 4, MaxKnownType = 5 };

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

class LineParser
{
public:
    explicit LineParser(QByteArray &image) : m_image(image) {}

    int parse(const QByteArray &line)
    {
        if (line.isEmpty() || line.at(0) != ':')
            return HexNoColon;
        const QByteArray digits = line.mid(1);
        if (digits.size() < kFixedDigits || digits.size() % 2 != 0)
            return HexMalformed;
        for (char c : digits) {
            if (hexDigit(c) < 0)
                return HexMalformed;
        }
        const int count = byteAt(digits, 0);
        if (count > kMaxDataBytes)
            return HexByteCountTooBig;
        if (digits.size() != kFixedDigits + 2 * count)
            return HexMalformed;
        quint8 sum = 0;
        for (int i = 0; i < digits.size(); i += 2)
            sum = quint8(sum + byteAt(digits, i));
        if (sum != 0)
            return HexMalformed;

        const quint32 address = quint32(byteAt(digits, 2)) << 8 | quint32(byteAt(digits, 4));
        const int type = byteAt(digits, 6);
        if (type > MaxKnownType)
            return HexUnknownType;

        if (type == ExtendedLinearAddress) {
            if (count != 2)
                return HexMalformed;
            if (address == 0)
                m_upperAddress = quint32(byteAt(digits, 8)) << 8 | quint32(byteAt(digits, 10));
        } else if (type == Data && count > 0) {
            placeData(digits, address, count);
        }
        return HexOk;
    }

    quint64 droppedBytes() const { return m_dropped; }

private:
    static int byteAt(const QByteArray &digits, int at)
    {
        return hexDigit(digits.at(at)) << 4 | hexDigit(digits.at(at + 1));
    }

    void placeData(const QByteArray &digits, quint32 address, int count)
    {
        const quint32 offset = (m_upperAddress << 16) + address - kFirmwareFlashBase;
        // In 64 bits, so an address just below the window cannot wrap into it.
        if (quint64(offset) + quint64(count) > quint64(kFirmwareImageBytes)) {
            m_dropped += quint64(count);
            return;
        }
        char *target = m_image.data() + offset;
        for (int i = 0; i < count; ++i)
            target[i] = char(byteAt(digits, 8 + 2 * i));
    }

    QByteArray &m_image;
    quint32 m_upperAddress = 0;
    quint64 m_dropped = 0;
};

HexLoadResult finish(int code, int line, quint64 dropped)
{
    HexLoadResult result;
    result.code = code;
    result.text = hexLoadText(code);
    result.line = code == HexOk ? 0 : line;
    result.droppedBytes = dropped;
    if (dropped > 0)
        qCDebug(lcFirmware).noquote() << QStringLiteral("%1 bytes outside the firmware window dropped").arg(dropped);
    return result;
}

} // namespace

QString hexLoadText(int code)
{
    switch (code) {
    case HexOk: return QCoreApplication::translate("TabFirmwareUpdate", "No error");
    case HexCannotOpen: return QCoreApplication::translate("TabFirmwareUpdate", "file cannot be open");
    case HexNoColon:
    case HexByteCountTooBig:
    case HexMalformed: return QCoreApplication::translate("TabFirmwareUpdate", "no valid firmware file");
    case HexUnknownType: return QCoreApplication::translate("TabFirmwareUpdate", "unknown type field in record");
    case HexNoMemory: return QCoreApplication::translate("TabFirmwareUpdate", "no memory!");
    default: return QCoreApplication::translate("TabFirmwareUpdate", "unknown error");
    }
}

HexLoadResult loadFirmwareHex(const QString &fileName, QByteArray &image)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return finish(HexCannotOpen, 0, 0);
    return loadFirmwareHex(file, image);
}

HexLoadResult loadFirmwareHex(QIODevice &device, QByteArray &image)
{
    try {
        image = QByteArray(kFirmwareImageBytes, char(0xFF));
    } catch (const std::bad_alloc &) {
        return finish(HexNoMemory, 0, 0);
    }
    LineParser parser(image);
    int lineNumber = 0;
    while (!device.atEnd()) {
        QByteArray line = device.readLine(kMaxLineChars);
        ++lineNumber;
        const bool complete = line.endsWith('\n') || device.atEnd();
        line.replace('\r', QByteArray()).replace('\n', QByteArray());
        // A line longer than the reading limit is no record of any kind.
        const int code = complete ? parser.parse(line) : int(HexMalformed);
        if (code != HexOk)
            return finish(code, lineNumber, parser.droppedBytes());
    }
    return finish(HexOk, lineNumber, parser.droppedBytes());
}

quint32 firmwareImageSum(const QByteArray &image)
{
    const auto *bytes = reinterpret_cast<const quint8 *>(image.constData());
    quint32 sum = 0;
    for (int i = 0; i + 4 <= image.size(); i += 4)
        sum += quint32(bytes[i]) | quint32(bytes[i + 1]) << 8 | quint32(bytes[i + 2]) << 16 | quint32(bytes[i + 3]) << 24;
    return sum;
}
