#include "hex_text.h"

#include "firmware/hex_loader.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr quint32 kErasedSum = 0xFFFE0C00; // 128000 words of 0xFFFFFFFF

QByteArray sixteen(int seed)
{
    QByteArray bytes;
    for (int i = 0; i < 16; ++i)
        bytes.append(char(seed + i));
    return bytes;
}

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
    void missingFile();
    void imageSum_data();
    void imageSum();
};

void TestHexLoader::records_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<int>("placedAt");      // image offset of `placed`, -1 for none
    QTest::addColumn<QByteArray>("placed");
    QTest::addColumn<qint64>("sum");        // image sum, -1 when not checked

    const QString valid = QStringLiteral("no valid firmware file");
    const QByteArray good = hexRecord(0x0000, 0, sixteen(1));
    QByteArray flipped = good;
    flipped[9] = flipped[9] == '0' ? '1' : '0'; // first data byte, checksum left as it was
    QByteArray nonHex = good;
    nonHex[12] = 'G';

    QTest::newRow("end of file only") << lines({hexEndOfFile()}) << 0 << "No error" << 0 << 0 << -1 << QByteArray()
                                      << qint64(kErasedSum);
    QTest::newRow("last 16 bytes of the window")
        << lines({hexUpper(0x0807), hexRecord(0xCFF0, 0, sixteen(0x40)), hexEndOfFile()}) << 0 << "No error" << 0 << 0
        << 512000 - 16 << sixteen(0x40) << qint64(-1);
    QTest::newRow("0x0807CFF8 reaches past the window")
        << lines({hexUpper(0x0807), hexRecord(0xCFF8, 0, sixteen(0x40)), hexEndOfFile()}) << 0 << "No error" << 0 << 16
        << -1 << QByteArray() << qint64(kErasedSum);
    QTest::newRow("0x07FFFFF0 below the window")
        << lines({hexUpper(0x07FF), hexRecord(0xFFF0, 0, sixteen(0x40)), hexEndOfFile()}) << 0 << "No error" << 0 << 16
        << -1 << QByteArray() << qint64(kErasedSum);
    QTest::newRow("first flash bytes, CR LF, lower case")
        << QByteArray(hexUpper(0x0800) + "\r\n" + good.toLower() + "\r\n" + hexEndOfFile() + "\r\n") << 0 << "No error"
        << 0 << 0 << 0 << sixteen(1) << qint64(-1);
    QTest::newRow("segment, start and zero-address records ignored")
        << lines({hexUpper(0x0800), hexRecord(0, 2, QByteArray::fromHex("1000")), hexRecord(0, 3, QByteArray::fromHex("00001000")),
                  hexRecord(0, 5, QByteArray::fromHex("08000101")), hexRecord(0x0010, 4, QByteArray::fromHex("0900")),
                  hexRecord(0x0020, 0, sixteen(9)), hexEndOfFile()})
        << 0 << "No error" << 0 << 0 << 0x20 << sixteen(9) << qint64(-1);
    QTest::newRow("abc") << lines({"abc"}) << -2 << valid << 1 << 0 << -1 << QByteArray() << qint64(-1);
    QTest::newRow("empty line") << lines({hexUpper(0x0800), "", hexEndOfFile()}) << -2 << valid << 2 << 0 << -1
                                << QByteArray() << qint64(-1);
    QTest::newRow("17 data bytes") << lines({hexRecord(0, 0, QByteArray(17, 'x'))}) << -3 << valid << 1 << 0 << -1
                                   << QByteArray() << qint64(-1);
    QTest::newRow("type 06") << lines({hexUpper(0x0800), hexRecord(0, 6, QByteArray())}) << -4
                             << "unknown type field in record" << 2 << 0 << -1 << QByteArray() << qint64(-1);
    QTest::newRow("flipped data byte, old checksum") << lines({hexUpper(0x0800), flipped, hexEndOfFile()}) << -5 << valid
                                                     << 2 << 0 << -1 << QByteArray() << qint64(-1);
    QTest::newRow("line shorter than its byte count") << lines({hexUpper(0x0800), good.left(good.size() - 2), hexEndOfFile()})
                                                      << -5 << valid << 2 << 0 << -1 << QByteArray() << qint64(-1);
    QTest::newRow("line longer than its byte count") << lines({hexUpper(0x0800), good + "00", hexEndOfFile()}) << -5
                                                     << valid << 2 << 0 << -1 << QByteArray() << qint64(-1);
    QTest::newRow("non-hex character") << lines({hexUpper(0x0800), nonHex, hexEndOfFile()}) << -5 << valid << 2 << 0
                                       << -1 << QByteArray() << qint64(-1);
    QTest::newRow("trailing blank") << lines({hexUpper(0x0800), good + ' ', hexEndOfFile()}) << -5 << valid << 2 << 0
                                    << -1 << QByteArray() << qint64(-1);
    QTest::newRow("colon alone") << lines({":"}) << -5 << valid << 1 << 0 << -1 << QByteArray() << qint64(-1);
    QTest::newRow("address record of one byte") << lines({hexRecord(0, 4, QByteArray::fromHex("08"))}) << -5 << valid
                                                << 1 << 0 << -1 << QByteArray() << qint64(-1);
    QTest::newRow("one endless line") << QByteArray(":" + QByteArray(5000, '0')) << -5 << valid << 1 << 0 << -1
                                      << QByteArray() << qint64(-1);
}

void TestHexLoader::records()
{
    QFETCH(QByteArray, text);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(int, dropped);
    QFETCH(int, placedAt);
    QFETCH(QByteArray, placed);
    QFETCH(qint64, sum);

    if (dropped > 0)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("%1 bytes outside the firmware window dropped").arg(dropped)));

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
    QCOMPARE(result.droppedBytes, quint64(dropped));
    if (code != 0)
        return;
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
    expected.replace(0xFF00, 600, srecPattern());
    QVERIFY(image == expected);
}

void TestHexLoader::missingFile()
{
    QTemporaryDir dir;
    QByteArray image;
    const HexLoadResult result = loadFirmwareHex(dir.filePath(QStringLiteral("none.hex")), image);
    QCOMPARE(result.code, -1);
    QCOMPARE(result.text, QStringLiteral("file cannot be open"));
}

void TestHexLoader::imageSum_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<quint32>("sum");

    QByteArray firstWord(512000, char(0xFF));
    firstWord.replace(0, 4, QByteArray::fromHex("01020304"));
    QByteArray threeZeroPages(512000, char(0xFF));
    for (int page : {0, 2, 999})
        threeZeroPages.replace(page * 512, 512, QByteArray(512, '\0'));

    QTest::newRow("erased") << QByteArray(512000, char(0xFF)) << kErasedSum;
    QTest::newRow("little-endian first word") << firstWord << quint32(0x04010E02);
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
