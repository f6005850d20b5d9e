/*
 * Turns Intel-HEX text into the firmware flash image, or into a coded refusal that names the line
 * and what went wrong there. readIntelHex reads the device one line at a time, capped at
 * kMaxLineChars. It hands each line to one LineParser, which checks the record whole, keeps the
 * extended address base and passes data bytes with their absolute address to a HexDataSink.
 * loadFirmwareHex supplies a sink that bounds-checks each range against the flash window and
 * copies it into an image prefilled with 0xFF; its file-name overload first reads the file under a
 * size limit and parses it from a QBuffer. All results are built by finish, and firmwareImageSum
 * adds up the finished image as 32-bit words.
 */
#include "firmware/hex_loader.h"

#include "files/input_file.h"
#include "firmware/firmware_log.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QIODevice>

#include <new>

namespace {

// Upper bound on a record's data bytes. The byte count is checked against it before the length
// check, so a 17-byte record fails with HexByteCountTooBig even when its digit count matches.
constexpr int kMaxDataBytes = 16;
// ':' is gone; count, address, type and checksum fields are 10 digits.
constexpr int kFixedDigits = 10;
// Longer than any acceptable line; reading stops there so a binary file cannot exhaust memory.
constexpr qint64 kMaxLineChars = 1024;
// One segment's 64 KiB. In segment mode, data that runs past this offset is split, and its tail is
// written from the segment base.
constexpr quint32 kSegmentBytes = 0x10000;

// Record types the parser acts on. MaxKnownType is only the highest accepted value, so types 03
// and 05 pass validation and reach the default branch, and anything above 05 is refused.
enum RecordType {
    Data = 0,
    EndOfFile = 1,
    ExtendedSegmentAddress = 2,
    ExtendedLinearAddress = 4,
    MaxKnownType = 5,
};

// Formats an address as 0x plus eight uppercase hex digits; for example 134217728 gives
// 0x08000000.
QString hex32(quint32 value)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// Value of one hex digit, or -1 for any other character. parse rejects a line containing any -1
// before byteAt ever combines two digits.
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

// A default-constructed outcome means HexOk with no detail, which each `return {}` in the parser
// relies on.
struct LineOutcome {
    int code = HexOk;
    QString detail;
};

// Keeps three things from line to line: the address base, whether that base came from a segment or
// a linear record, and whether the end-of-file record was seen. Lines must therefore reach one
// instance in file order. It holds the sink by reference, so the sink must outlive it.
class LineParser
{
public:
    explicit LineParser(const HexDataSink &sink) : m_sink(sink) {}

    bool ended() const { return m_ended; }

    // Checks run in this order: colon, all hex digits, minimum and even length, byte count, exact
    // length, checksum, type. Only a record that passes all of them changes the parser state or
    // reaches the sink, so a refused line leaves both untouched.
    LineOutcome parse(const QByteArray &line)
    {
        if (line.isEmpty())
            return {HexNoColon, QCoreApplication::translate("TabFirmwareUpdate", "the line is empty")};
        if (line.at(0) != ':')
            return {HexNoColon, QCoreApplication::translate("TabFirmwareUpdate", "the line does not begin with ':'")};
        // With the colon dropped, digit i is character i + 2 of the line counted from 1, which is
        // the position the message reports.
        const QByteArray digits = line.mid(1);
        for (int i = 0; i < digits.size(); ++i) {
            if (hexDigit(digits.at(i)) < 0)
                return {HexMalformed, QCoreApplication::translate("TabFirmwareUpdate", "character %1 is no hexadecimal digit").arg(i + 2)};
        }
        if (digits.size() < kFixedDigits)
            return {HexMalformed, QCoreApplication::translate("TabFirmwareUpdate", "%1 digits are too few for a record").arg(digits.size())};
        if (digits.size() % 2 != 0)
            return {HexMalformed, QCoreApplication::translate("TabFirmwareUpdate", "an odd number of digits (%1)").arg(digits.size())};
        const int count = byteAt(digits, 0);
        if (count > kMaxDataBytes)
            return {HexByteCountTooBig, QCoreApplication::translate("TabFirmwareUpdate", "%1 data bytes in one record; at most 16 are read").arg(count)};
        // The ten fixed digits plus two per data byte; for example a count of 0x10 needs 42
        // digits.
        if (digits.size() != kFixedDigits + 2 * count)
            return {HexMalformed, QCoreApplication::translate("TabFirmwareUpdate", "the record holds %1 digits, its byte count %2 needs %3")
                                      .arg(digits.size()).arg(count).arg(kFixedDigits + 2 * count)};
        // Adds every byte except the last one, which is the checksum; the loop stops while two
        // digits remain.
        quint8 sum = 0;
        for (int i = 0; i + 2 < digits.size(); i += 2)
            sum = quint8(sum + byteAt(digits, i));
        // The two's complement of the sum, kept to 8 bits. For :00000001FF the bytes sum to 1, so
        // FF is expected; a sum of 0 gives 0x100, which the cast turns into 00.
        const quint8 expected = quint8(0x100 - sum);
        if (byteAt(digits, digits.size() - 2) != expected)
            return {HexMalformed, QCoreApplication::translate("TabFirmwareUpdate", "the record checksum is %1, the record's bytes need %2")
                                      .arg(QString::fromLatin1(digits.right(2).toUpper()),
                                           QStringLiteral("%1").arg(expected, 2, 16, QLatin1Char('0')).toUpper())};

        // Big-endian 16-bit load offset, taken from digits 2 to 5.
        const quint32 offset = quint32(byteAt(digits, 2)) << 8 | quint32(byteAt(digits, 4));
        const int type = byteAt(digits, 6);
        if (type > MaxKnownType)
            return {HexUnknownType, QCoreApplication::translate("TabFirmwareUpdate", "record type %1 is unknown (00 to 05 are defined)")
                                        .arg(QStringLiteral("%1").arg(type, 2, 16, QLatin1Char('0')).toUpper())};

        switch (type) {
        // Only the type decides the end: an end-of-file record that carries data bytes is still
        // accepted once its length and checksum hold.
        case EndOfFile:
            m_ended = true;
            return {};
        case ExtendedSegmentAddress:
        case ExtendedLinearAddress: {
            if (count != 2)
                return {HexMalformed, QCoreApplication::translate("TabFirmwareUpdate", "an address record holds 2 bytes, this one %1").arg(count)};
            // Big-endian 16-bit address value, taken from the record's two data bytes.
            const quint32 value = quint32(byteAt(digits, 8)) << 8 | quint32(byteAt(digits, 10));
            // The two kinds replace each other: the last one read gives the base.
            m_segmented = type == ExtendedSegmentAddress;
            // A segment value is multiplied by 16, and a linear value is shifted into the upper
            // half. Segment 0x1000 gives base 0x10000; linear 0x0800 gives 0x08000000.
            m_base = m_segmented ? value << 4 : value << 16;
            return {};
        }
        case Data:
            return placeData(digits, offset, count);
        // Types 03 and 05 end up here.
        default:
            return {}; // start addresses mean nothing to the flash
        }
    }

private:
    // Byte from the two digits starting at index at. It is only called after every digit has been
    // checked as hex and the length confirmed, so both indices are in range.
    static int byteAt(const QByteArray &digits, int at)
    {
        return hexDigit(digits.at(at)) << 4 | hexDigit(digits.at(at + 1));
    }

    LineOutcome placeData(const QByteArray &digits, quint32 offset, int count)
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes.append(char(byteAt(digits, 8 + 2 * i)));
        // In a segment the offset wraps inside its 64 KiB; a linear address just goes on.
        int split = count;
        // Example in segment mode: offset 0xFFF8 with count 16 gives a split of 8. Bytes 0..7 go
        // to base + 0xFFF8 and bytes 8..15 to the segment base itself.
        if (m_segmented && offset + quint32(count) > kSegmentBytes)
            split = int(kSegmentBytes - offset);
        QString refusal = m_sink(m_base + offset, bytes.left(split));
        // The wrapped tail is offered only when the first part was taken, and the first refusal
        // text is the one reported.
        if (refusal.isEmpty() && split < count)
            refusal = m_sink(m_base, bytes.mid(split));
        if (!refusal.isEmpty())
            return {HexOutsideFlash, refusal};
        return {};
    }

    const HexDataSink &m_sink;
    quint32 m_base = 0;
    bool m_segmented = false;
    bool m_ended = false;
};

// Builds a result: ok and the user text follow the code, the line is set to 0 on success, and a
// refusal is logged to the firmware debug category.
HexLoadResult finish(int code, int line, const QString &detail)
{
    HexLoadResult result;
    result.ok = code == HexOk;
    result.code = code;
    result.text = hexLoadText(code);
    result.line = code == HexOk ? 0 : line;
    result.detail = detail;
    if (code != HexOk)
        qCDebug(lcFirmware).noquote() << "HEX file refused:" << result.text << "line" << result.line << result.detail;
    return result;
}

// A line holding only whitespace counts as blank.
bool blank(const QByteArray &line)
{
    return line.trimmed().isEmpty();
}

} // namespace

// All format faults share one user text; the detail field carries what exactly failed.
QString hexLoadText(int code)
{
    switch (code) {
    case HexOk: return QCoreApplication::translate("TabFirmwareUpdate", "No error");
    case HexCannotOpen: return QCoreApplication::translate("TabFirmwareUpdate", "file cannot be open");
    case HexNoColon:
    case HexByteCountTooBig:
    case HexMalformed:
    case HexNoEndRecord:
    case HexAfterEnd: return QCoreApplication::translate("TabFirmwareUpdate", "no valid firmware file");
    case HexUnknownType: return QCoreApplication::translate("TabFirmwareUpdate", "unknown type field in record");
    case HexNoMemory: return QCoreApplication::translate("TabFirmwareUpdate", "no memory!");
    case HexOutsideFlash: return QCoreApplication::translate("TabFirmwareUpdate", "data outside the flash");
    case HexNoFlashData: return QCoreApplication::translate("TabFirmwareUpdate", "no data for the flash");
    default: return QCoreApplication::translate("TabFirmwareUpdate", "unknown error");
    }
}

HexLoadResult readIntelHex(QIODevice &device, const HexDataSink &sink)
{
    LineParser parser(sink);
    int lineNumber = 0;
    int endLine = 0;
    while (!device.atEnd()) {
        // readLine returns at most kMaxLineChars - 1 bytes, so a longer line comes back without
        // its newline.
        QByteArray line = device.readLine(kMaxLineChars);
        ++lineNumber;
        // A missing newline is accepted only on the device's last line; anywhere else it means the
        // read was cut at the limit.
        const bool complete = line.endsWith('\n') || device.atEnd();
        // Removes every CR and LF, so CRLF and LF files parse alike.
        line.replace('\r', QByteArray()).replace('\n', QByteArray());
        if (!complete)
            return finish(HexMalformed, lineNumber, QCoreApplication::translate("TabFirmwareUpdate", "the line is longer than %1 characters").arg(kMaxLineChars - 1));
        if (parser.ended()) {
            // A file pasted twice, or two images joined: what follows the end is not flashed unseen.
            if (blank(line))
                continue;
            return finish(HexAfterEnd, lineNumber,
                          QCoreApplication::translate("TabFirmwareUpdate", "a record after the end-of-file record of line %1").arg(endLine));
        }
        const LineOutcome outcome = parser.parse(line);
        if (outcome.code != HexOk)
            return finish(outcome.code, lineNumber, outcome.detail);
        // Kept for the message about records after the end.
        if (parser.ended())
            endLine = lineNumber;
    }
    if (!parser.ended())
        return finish(HexNoEndRecord, lineNumber,
                      QCoreApplication::translate("TabFirmwareUpdate", "the file ends here without the end-of-file record (:00000001FF); it may be cut off"));
    return finish(HexOk, lineNumber, QString());
}

HexLoadResult loadFirmwareHex(const QString &fileName, QByteArray &image)
{
    QByteArray text;
    const QString reason = readRegularFile(fileName, kFirmwareHexLimitBytes, text);
    if (!reason.isEmpty())
        return finish(HexCannotOpen, 0, reason);
    // Parses the text in memory through the device overload; text stays alive until that call
    // returns.
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    return loadFirmwareHex(buffer, image);
}

HexLoadResult loadFirmwareHex(QIODevice &device, QByteArray &image)
{
    try {
        // Starts as erased flash, so each byte the file does not set stays 0xFF. A failed
        // allocation ends the load with HexNoMemory.
        image = QByteArray(kFirmwareImageBytes, char(0xFF));
    } catch (const std::bad_alloc &) {
        return finish(HexNoMemory, 0, QString());
    }
    bool anyData = false;
    const HexLoadResult result = readIntelHex(device, [&image, &anyData](quint32 address, const QByteArray &bytes) {
        const quint64 first = address;
        // Computed in 64 bits, so an address near 0xFFFFFFFF plus the length cannot wrap past the
        // check. For 16 bytes at 0x0807CFF8, last is 0x0807D007, beyond the window's end at
        // 0x0807CFFF, so the record is refused.
        const quint64 last = first + quint64(bytes.size()) - 1;
        if (first < kFirmwareFlashBase || last >= quint64(kFirmwareFlashBase) + kFirmwareImageBytes)
            return QCoreApplication::translate("TabFirmwareUpdate", "data for %1..%2 lies outside the flash (%3..%4)")
                .arg(hex32(quint32(first)), hex32(quint32(last)), hex32(kFirmwareFlashBase),
                     hex32(kFirmwareFlashBase + kFirmwareImageBytes - 1));
        // Overlapping records overwrite earlier bytes, so the later record wins.
        image.replace(int(first - kFirmwareFlashBase), bytes.size(), bytes);
        anyData = true;
        return QString();
    });
    if (result.code != HexOk)
        return result;
    // A file that leaves the flash erased would "succeed" without a page sent.
    if (!anyData || image.count(char(0xFF)) == image.size())
        return finish(HexNoFlashData, 0, QCoreApplication::translate("TabFirmwareUpdate", "the file holds no data for the flash (only erased bytes, 0xFF, or none)"));
    // Reached only when readIntelHex succeeded and the image holds at least one byte other than
    // 0xFF.
    return result;
}

// Reads little-endian words, so bytes 01 02 03 04 add 0x04030201. The total wraps modulo 2^32 in
// quint32, and bytes past the last full multiple of four are not counted.
quint32 firmwareImageSum(const QByteArray &image)
{
    const auto *bytes = reinterpret_cast<const quint8 *>(image.constData());
    quint32 sum = 0;
    for (int i = 0; i + 4 <= image.size(); i += 4)
        sum += quint32(bytes[i]) | quint32(bytes[i + 1]) << 8 | quint32(bytes[i + 2]) << 16 | quint32(bytes[i + 3]) << 24;
    return sum;
}
