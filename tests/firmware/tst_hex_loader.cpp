/*
 * Tests a loader that reads Intel HEX text into a 512000-byte image of the flash window
 * 0x08000000..0x0807CFFF, and the sum taken over that image. Untouched bytes stay 0xFF. Each
 * failing row names the code, the short message, the 1-based line (0 when the whole file is at
 * fault) and part of the detail, and checks how OutcomeBox::text joins these. Files written by
 * srec_cat are checked both through loadFirmwareHex and through readIntelHex, which reports each
 * record's address and bytes to a callback. Other tests cover paths that must be refused quickly
 * and without reading them, and sums over chosen images.
 */
#include "hex_text.h"

#include "widgets/outcome_box.h"
#include "firmware/hex_loader.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// 128000 × 0xFFFFFFFF is −128000 modulo 2^32, and 2^32 − 0x1F400 = 0xFFFE0C00.
constexpr quint32 kErasedSum = 0xFFFE0C00; // 128000 words of 0xFFFFFFFF

// Sixteen distinct bytes seed, seed + 1, ..., so a misplaced or shifted byte shows.
QByteArray sixteen(int seed)
{
    QByteArray bytes;
    for (int i = 0; i < 16; ++i)
        bytes.append(char(seed + i));
    return bytes;
}

// One record per line, each ending in a bare LF.
QByteArray lines(const QList<QByteArray> &records)
{
    QByteArray text;
    for (const QByteArray &record : records)
        text += record + '\n';
    return text;
}

// The bytes srec_cat was given for the fixtures: 600 bytes from 0x0800FF00 on, crossing a 64 KiB boundary.
QByteArray srecPattern()
{
    QByteArray bytes;
    for (int i = 0; i < 600; ++i)
        bytes.append(char((i * 7 + 3) & 0xFF));
    return bytes;
}

// PELMAR_FIRMWARE_FIXTURES is a string literal set by the build, joined to the name at compile
// time.
QString fixture(const char *name)
{
    return QStringLiteral(PELMAR_FIRMWARE_FIXTURES "/") + QLatin1String(name);
}

} // namespace

class TestHexLoader : public QObject
{
    Q_OBJECT
private slots:
    void records_data();
    void records();
    void standardToolOutput_data();
    void standardToolOutput();
    void segmentAddressesAsTheStandardToolWritesThem();
    void segmentFixtureIsTheToolsOutput();
    void unreadablePaths_data();
    void unreadablePaths();
    void imageSum_data();
    void imageSum();
};

void TestHexLoader::records_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("detail");    // part of what the message says is wrong
    QTest::addColumn<int>("placedAt");      // image offset of `placed`, -1 for none
    QTest::addColumn<QByteArray>("placed");
    QTest::addColumn<qint64>("sum");        // image sum, -1 when not checked

    const QString valid = QStringLiteral("no valid firmware file");
    const QString outside = QStringLiteral("data outside the flash");
    // 0x0807CFFF − 0x08000000 + 1 = 0x7D000 = 512000 bytes, the image size.
    const QString flash = QStringLiteral("lies outside the flash (0x08000000..0x0807CFFF)");
    const QByteArray good = hexRecord(0x0000, 0, sixteen(1));
    QByteArray flipped = good;
    // Index 9 follows ':', two count digits, four address digits and two type digits, so it is the
    // first data digit.
    flipped[9] = flipped[9] == '0' ? '1' : '0'; // first data byte, checksum left as it was
    QByteArray nonHex = good;
    // Index 12 is the 13th character, the one the expected detail names.
    nonHex[12] = 'G';

    QTest::newRow("end of file only") << lines({hexEndOfFile()}) << -10 << "no data for the flash" << 0
                                      << "holds no data for the flash" << -1 << QByteArray() << qint64(-1);
    QTest::newRow("only erased bytes") << lines({hexUpper(0x0800), hexRecord(0x10, 0, QByteArray(16, char(0xFF))), hexEndOfFile()})
                                       << -10 << "no data for the flash" << 0 << "only erased bytes" << -1 << QByteArray()
                                       << qint64(-1);
    // 0x0807CFF0 − 0x08000000 = 511984 = 512000 − 16, so the record fills the window's last 16
    // bytes exactly.
    QTest::newRow("last 16 bytes of the window")
        << lines({hexUpper(0x0807), hexRecord(0xCFF0, 0, sixteen(0x40)), hexEndOfFile()}) << 0 << "No error" << 0
        << QString() << 512000 - 16 << sixteen(0x40) << qint64(-1);
    // 0x0807CFF8 + 15 = 0x0807D007 passes the end; the whole record is refused, not only the bytes
    // past the end.
    QTest::newRow("0x0807CFF8 reaches past the window")
        << lines({hexUpper(0x0807), hexRecord(0xCFF8, 0, sixteen(0x40)), hexEndOfFile()}) << -9 << outside << 2
        << QStringLiteral("data for 0x0807CFF8..0x0807D007 ") + flash << -1 << QByteArray() << qint64(-1);
    QTest::newRow("0x07FFFFF0 below the window")
        << lines({hexUpper(0x07FF), hexRecord(0xFFF0, 0, sixteen(0x40)), hexEndOfFile()}) << -9 << outside << 2
        << QStringLiteral("data for 0x07FFFFF0..0x07FFFFFF ") + flash << -1 << QByteArray() << qint64(-1);
    QTest::newRow("first flash bytes, CR LF, lower case")
        << QByteArray(hexUpper(0x0800) + "\r\n" + good.toLower() + "\r\n" + hexEndOfFile() + "\r\n") << 0 << "No error"
        << 0 << QString() << 0 << sixteen(1) << qint64(-1);
    // The type 04 record sets the upper address from its data, whatever its address field says;
    // types 03 and 05 are read and then ignored.
    QTest::newRow("start addresses ignored, any address field on type 04")
        << lines({hexRecord(0x0010, 4, QByteArray::fromHex("0800")), hexRecord(0, 3, QByteArray::fromHex("00001000")),
                  hexRecord(0, 5, QByteArray::fromHex("08000101")), hexRecord(0x0020, 0, sixteen(9)), hexEndOfFile()})
        << 0 << "No error" << 0 << QString() << 0x20 << sixteen(9) << qint64(-1);
    // Segment 0x1000 is address 0x10000 (× 16), not 0x10000000 (<< 16) and not ignored.
    QTest::newRow("type 02: segment × 16")
        << lines({hexUpper(0x0800), hexRecord(0, 2, QByteArray::fromHex("1000")), hexRecord(0x0020, 0, sixteen(9)), hexEndOfFile()})
        << -9 << outside << 3 << QStringLiteral("data for 0x00010020..0x0001002F ") + flash << -1 << QByteArray()
        << qint64(-1);
    // 0xF000 × 16 + 0xFFF8 = 0xFFFF8; the reported range ends at 0x000FFFFF instead of running on
    // to 0x00100007.
    QTest::newRow("type 02 wraps inside its segment")
        << lines({hexRecord(0, 2, QByteArray::fromHex("F000")), hexRecord(0xFFF8, 0, sixteen(9)), hexEndOfFile()})
        << -9 << outside << 2 << QStringLiteral("data for 0x000FFFF8..0x000FFFFF ") + flash << -1 << QByteArray()
        << qint64(-1);
    // The type 04 record replaces the segment base, so the data lands at 0x08000020, offset 0x20.
    QTest::newRow("type 04 after type 02 is linear again")
        << lines({hexRecord(0, 2, QByteArray::fromHex("1000")), hexUpper(0x0800), hexRecord(0x0020, 0, sixteen(9)), hexEndOfFile()})
        << 0 << "No error" << 0 << QString() << 0x20 << sixteen(9) << qint64(-1);
    QTest::newRow("cut off: no end-of-file record") << lines({hexUpper(0x0800), good, good}) << -7 << valid << 3
                                                    << "without the end-of-file record" << -1 << QByteArray() << qint64(-1);
    // good.left(21) is ':' plus 20 digits; 16 data bytes need 2 + 4 + 2 + 32 + 2 = 42 digits.
    QTest::newRow("cut off inside a line") << QByteArray(hexUpper(0x0800) + "\n" + good.left(21)) << -5 << valid << 2
                                           << "holds 20 digits, its byte count 16 needs 42" << -1 << QByteArray() << qint64(-1);
    QTest::newRow("record after the end") << lines({hexUpper(0x0800), good, hexEndOfFile(), hexRecord(0x10, 0, sixteen(2))})
                                          << -8 << valid << 4 << "after the end-of-file record of line 3" << -1
                                          << QByteArray() << qint64(-1);
    QTest::newRow("second end record") << lines({hexUpper(0x0800), good, hexEndOfFile(), hexEndOfFile()}) << -8 << valid
                                       << 4 << "after the end-of-file record" << -1 << QByteArray() << qint64(-1);
    // Whitespace-only lines after the end-of-file record are allowed, unlike any record there.
    QTest::newRow("blank lines after the end") << QByteArray(lines({hexUpper(0x0800), good, hexEndOfFile()}) + "\r\n \n")
                                               << 0 << "No error" << 0 << QString() << 0 << sixteen(1) << qint64(-1);
    QTest::newRow("abc") << lines({"abc"}) << -2 << valid << 1 << "does not begin with ':'" << -1 << QByteArray()
                         << qint64(-1);
    QTest::newRow("empty line") << lines({hexUpper(0x0800), "", hexEndOfFile()}) << -2 << valid << 2 << "empty" << -1
                                << QByteArray() << qint64(-1);
    // 17 bytes are one more than a record may carry, which is also why the 32-byte fixture fails.
    QTest::newRow("17 data bytes") << lines({hexRecord(0, 0, QByteArray(17, 'x'))}) << -3 << valid << 1
                                   << "17 data bytes" << -1 << QByteArray() << qint64(-1);
    QTest::newRow("type 06") << lines({hexUpper(0x0800), hexRecord(0, 6, QByteArray())}) << -4
                             << "unknown type field in record" << 2 << "record type 06" << -1 << QByteArray() << qint64(-1);
    QTest::newRow("flipped data byte, old checksum") << lines({hexUpper(0x0800), flipped, hexEndOfFile()}) << -5 << valid
                                                     << 2 << "record checksum" << -1 << QByteArray() << qint64(-1);
    QTest::newRow("line shorter than its byte count") << lines({hexUpper(0x0800), good.left(good.size() - 2), hexEndOfFile()})
                                                      << -5 << valid << 2 << "its byte count 16 needs 42" << -1
                                                      << QByteArray() << qint64(-1);
    QTest::newRow("line longer than its byte count") << lines({hexUpper(0x0800), good + "00", hexEndOfFile()}) << -5
                                                     << valid << 2 << "needs 42" << -1 << QByteArray() << qint64(-1);
    QTest::newRow("non-hex character") << lines({hexUpper(0x0800), nonHex, hexEndOfFile()}) << -5 << valid << 2
                                       << "character 13 is no hexadecimal digit" << -1 << QByteArray() << qint64(-1);
    QTest::newRow("trailing blank") << lines({hexUpper(0x0800), good + ' ', hexEndOfFile()}) << -5 << valid << 2
                                    << "no hexadecimal digit" << -1 << QByteArray() << qint64(-1);
    // ':' alone has too few digits even for the fixed fields.
    QTest::newRow("colon alone") << lines({":"}) << -5 << valid << 1 << "too few" << -1 << QByteArray() << qint64(-1);
    // A type 04 record must carry two data bytes.
    QTest::newRow("address record of one byte") << lines({hexRecord(0, 4, QByteArray::fromHex("08"))}) << -5 << valid
                                                << 1 << "holds 2 bytes" << -1 << QByteArray() << qint64(-1);
    // 5000 digits with no line end are refused for their length, not read to the end.
    QTest::newRow("one endless line") << QByteArray(":" + QByteArray(5000, '0')) << -5 << valid << 1 << "longer than"
                                      << -1 << QByteArray() << qint64(-1);
}

// Writes the row's text to a temporary file and loads it as a user's file would be.
void TestHexLoader::records()
{
    QFETCH(QByteArray, text);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(QString, detail);
    QFETCH(int, placedAt);
    QFETCH(QByteArray, placed);
    QFETCH(qint64, sum);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("case.hex"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    QByteArray image;
    const HexLoadResult result = loadFirmwareHex(path, image);
    QCOMPARE(result.code, code);
    QCOMPARE(result.text, message);
    QCOMPARE(result.line, line);
    QVERIFY2(result.detail.contains(detail), qPrintable(result.detail));
    if (code != 0) {
        // The message the window shows names the line and what is wrong on it.
        const QString shown = OutcomeBox::text(result);
        QVERIFY2(shown.startsWith(message + QLatin1Char('\n')), qPrintable(shown));
        if (line > 0)
            QVERIFY2(shown.contains(QStringLiteral("line %1: ").arg(line) + result.detail), qPrintable(shown));
        QVERIFY(!result.detail.isEmpty());
        return;
    }
    QCOMPARE(image.size(), 512000);
    if (placedAt >= 0) {
        QCOMPARE(image.mid(placedAt, placed.size()).toHex(), placed.toHex());
        // Nothing else was written: the rest is erased flash.
        QByteArray rest = image;
        rest.remove(placedAt, placed.size());
        QCOMPARE(rest.count(char(0xFF)), rest.size());
    }
    if (sum >= 0)
        QCOMPARE(firmwareImageSum(image), quint32(sum));
}

void TestHexLoader::standardToolOutput_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("line");

    // srec_cat 1.64: pattern.bin -binary -offset 0x0800FF00 -intel -output_block_size=16 (or 32)
    QTest::newRow("16-byte records, type 04 addressing") << fixture("srec_cat_16.hex") << 0 << 0;
    QTest::newRow("32-byte records") << fixture("srec_cat_32.hex") << -3 << 2;
    // srec_cat 1.64: pattern.bin -binary -offset 0x0001FF00 -intel -address-length=3 -output_block_size=16:
    // type 02 records reach only the first 1 MiB + 64 KiB, never the flash at 0x08000000.
    QTest::newRow("type 02 addressing") << fixture("srec_cat_segment.hex") << -9 << 2;
}

void TestHexLoader::standardToolOutput()
{
    QFETCH(QString, path);
    QFETCH(int, code);
    QFETCH(int, line);

    QByteArray image;
    const HexLoadResult result = loadFirmwareHex(path, image);
    QCOMPARE(result.code, code);
    QCOMPARE(result.line, line);
    if (code != 0)
        return;
    QByteArray expected(512000, char(0xFF));
    // 0x0800FF00 is image offset 0xFF00, and 0xFF00 + 600 = 0x10158, so the pattern crosses the 64
    // KiB boundary at offset 0x10000.
    expected.replace(0xFF00, 600, srecPattern());
    QVERIFY(image == expected);
}

// Every byte of the type 02 file lands where srec_cat was told to put it, across its segment change.
void TestHexLoader::segmentAddressesAsTheStandardToolWritesThem()
{
    QFile file(fixture("srec_cat_segment.hex"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QMap<quint32, char> memory;
    // The callback stores each reported byte by address and returns an empty string for every
    // record.
    const HexLoadResult result = readIntelHex(file, [&memory](quint32 address, const QByteArray &bytes) {
        for (int i = 0; i < bytes.size(); ++i)
            memory.insert(address + quint32(i), bytes.at(i));
        return QString();
    });
    QCOMPARE(result.code, 0);
    const QByteArray pattern = srecPattern();
    // 600 distinct addresses for 600 pattern bytes: no byte is missing and none is reported twice.
    QCOMPARE(memory.size(), pattern.size());
    QCOMPARE(memory.firstKey(), 0x1FF00u);
    QCOMPARE(memory.lastKey(), 0x1FF00u + quint32(pattern.size()) - 1);
    for (int i = 0; i < pattern.size(); ++i)
        QCOMPARE(memory.value(0x1FF00u + quint32(i)), pattern.at(i));
}

// The committed fixture is what the installed srec_cat writes (scripts/install-deps.sh installs srecord).
void TestHexLoader::segmentFixtureIsTheToolsOutput()
{
    // Skipped where srec_cat cannot be found on PATH.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    if (tool.isEmpty())
        QSKIP("srec_cat (package srecord) is not installed");
    QTemporaryDir dir;
    QFile binary(dir.filePath(QStringLiteral("pattern.bin")));
    QVERIFY(binary.open(QIODevice::WriteOnly));
    binary.write(srecPattern());
    binary.close();
    QProcess srecCat;
    // "-o -" writes the HEX text to standard output, where it is compared byte for byte with the
    // fixture.
    srecCat.start(tool, {binary.fileName(), QStringLiteral("-binary"), QStringLiteral("-offset"), QStringLiteral("0x0001FF00"),
                         QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-intel"), QStringLiteral("-address-length=3"),
                         QStringLiteral("-output_block_size=16")});
    QVERIFY(srecCat.waitForFinished(30000));
    QCOMPARE(srecCat.exitCode(), 0);
    QFile fixtureFile(fixture("srec_cat_segment.hex"));
    QVERIFY(fixtureFile.open(QIODevice::ReadOnly));
    QCOMPARE(srecCat.readAllStandardOutput(), fixtureFile.readAll());
}

void TestHexLoader::unreadablePaths_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("detail");
    QTest::newRow("missing") << "missing" << "does not exist";
    QTest::newRow("folder") << "folder" << "is a folder, not a file";
    QTest::newRow("named pipe without a writer") << "fifo" << "is a named pipe (FIFO), not a file";
    QTest::newRow("/dev/zero") << "device" << "is a device, not a file";
    // 8 MiB + 1 = 8388609 bytes, shown in decimal megabytes as 8.39 MB.
    QTest::newRow("larger than 8 MiB") << "large" << "is too large (8.39 MB); files of this kind are at most 8 MiB";
}

// Only a regular file within the limit is read: nothing here may hang or fill the memory.
void TestHexLoader::unreadablePaths()
{
    QFETCH(QString, kind);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("image.hex"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("fifo")) {
        // A FIFO with no writer would block an open for reading, so it must be refused from its
        // file type alone.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("device")) {
        // /dev/zero never ends, so reading it would fill memory.
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("large")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(8 * 1024 * 1024 + 1));
    }
    // The 5000 ms bound shows that none of these paths was read or waited on.
    QElapsedTimer clock;
    clock.start();
    QByteArray image;
    const HexLoadResult result = loadFirmwareHex(path, image);
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(result.code, -1);
    QCOMPARE(result.text, QStringLiteral("file cannot be open"));
    QCOMPARE(result.detail, detail);
    QCOMPARE(OutcomeBox::text(result), QStringLiteral("file cannot be open\n") + detail);
}

void TestHexLoader::imageSum_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<quint32>("sum");

    // The first word becomes 01 02 03 04, which reads as 0x04030201 in little-endian order.
    QByteArray firstWord(512000, char(0xFF));
    firstWord.replace(0, 4, QByteArray::fromHex("01020304"));
    QByteArray threeZeroPages(512000, char(0xFF));
    for (int page : {0, 2, 999})
        threeZeroPages.replace(page * 512, 512, QByteArray(512, '\0'));

    QTest::newRow("erased") << QByteArray(512000, char(0xFF)) << kErasedSum;
    // 0xFFFE0C00 − 0xFFFFFFFF + 0x04030201 = 0x04010E02 modulo 2^32.
    QTest::newRow("little-endian first word") << firstWord << quint32(0x04010E02);
    // Three pages of 128 words drop from 0xFFFFFFFF to 0, adding 384: 0xFFFE0C00 + 0x180 =
    // 0xFFFE0D80.
    QTest::newRow("three zero pages") << threeZeroPages << quint32(0xFFFE0D80);
}

void TestHexLoader::imageSum()
{
    QFETCH(QByteArray, image);
    QFETCH(quint32, sum);
    QCOMPARE(firmwareImageSum(image), sum);
}

QTEST_GUILESS_MAIN(TestHexLoader)
#include "tst_hex_loader.moc"
