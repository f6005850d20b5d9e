/*
 * Checks the link's frame format: the CRC, byte stuffing, the byte-at-a-time FrameDecoder, and the
 * catalogue lookups for body length, response timeout and message name. A wire frame starts with
 * '*' and ends with '#'. Between them the id word, the body and the checksum are stuffed, so '*',
 * '#' and '+' inside appear as "+0", "+1" and "+2". The decoder delivers a frame, drops it
 * silently, or marks delivery ready with kTransmissionError as the id. Each test feeds a byte
 * string and then inspects delivery(). A malloc interposer lets one test count heap allocations
 * during decoding.
 */
#include "frame_bytes.h"

#include "link/frame_codec.h"
#include "link/frame_decoder.h"
#include "link/message_catalogue.h"

#include <QtTest>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the sanitizer provides malloc, so counting is turned off and the
// allocation test skips.
#define PELMAR_COUNT_ALLOCATIONS 0
#else
#define PELMAR_COUNT_ALLOCATIONS 1
// Counts every heap allocation (operator new and Qt's containers both end here) by
// interposing glibc's malloc, so a test can show that decoding allocates nothing.
static std::atomic<long> g_allocations{0};
extern "C" void *__libc_malloc(std::size_t size);
// Each call increments the atomic counter and then forwards to glibc's own allocator.
extern "C" void *malloc(std::size_t size)
{
    ++g_allocations;
    return __libc_malloc(size);
}
#endif

namespace {

// Feeds every byte; returns how many frames the decoder reported as delivered.
int feed(FrameDecoder &decoder, const QByteArray &bytes)
{
    // decodeByte returns true only for a delivered frame, so a transmission error, which still
    // marks delivery ready, counts as 0 here.
    int delivered = 0;
    for (char c : bytes)
        delivered += decoder.decodeByte(quint8(c)) ? 1 : 0;
    return delivered;
}

QByteArray deliveredBody(const FrameDecoder &decoder, int length)
{
    // The caller picks the length, because the delivery buffer can hold a zero tail beyond the
    // record.
    return QByteArray(reinterpret_cast<const char *>(decoder.delivery().body.data()), length);
}

} // namespace

class TestFrameCodec : public QObject
{
    Q_OBJECT
private slots:
    void crc();
    void workedFrames_data();
    void workedFrames();
    void stuffingRoundTrip_data();
    void stuffingRoundTrip();
    void silentDrops_data();
    void silentDrops();
    void lengthBounds_data();
    void lengthBounds();
    void transmissionErrors_data();
    void transmissionErrors();
    void lengthDisagreesWithCatalogue_data();
    void lengthDisagreesWithCatalogue();
    void twoStartMarkers();
    void targetSideAcceptsRequestsOnly();
    void bodyLengths_data();
    void bodyLengths();
    void timeouts_data();
    void timeouts();
    void names();
    void decoderDoesNotAllocate();
};

void TestFrameCodec::crc()
{
    // The nine ASCII digits give the fixed CRC value checked for crc32Mpeg2.
    const QByteArray check("123456789");
    QCOMPARE(crc32Mpeg2(reinterpret_cast<const quint8 *>(check.constData()), 9), 0x0376E6E7u);
    // Each word is fed most significant byte first.
    const QByteArray asWords = QByteArrayLiteral("4321") + QByteArrayLiteral("8765");
    QCOMPARE(linkCrc32(asWords), crc32Mpeg2(reinterpret_cast<const quint8 *>(check.constData()), 8));
    // With no input, the CRC stays at its all-ones starting value.
    QCOMPARE(linkCrc32(QByteArray()), 0xFFFFFFFFu);
    // The CRC of the id word 3, used as the checksum of the identification frame below.
    QCOMPARE(linkCrc32(QByteArray::fromHex("03000000")), 0xCA47FBA2u);
}

void TestFrameCodec::workedFrames_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("wire");
    // Frame layout: '*' (2A), id 3 little-endian, then CRC 0xCA47FBA2 little-endian as A2 FB 47
    // CA, then '#' (23).
    QTest::newRow("identification") << 3u << QByteArray() << QByteArray::fromHex("2A03000000A2FB47CA23");
    QTest::newRow("live data") << 1u << QByteArray() << QByteArray::fromHex("2A01000000CCC0C5C323");
    // The body word 2 sits between the id and the checksum.
    QTest::newRow("calib table 2") << 8u << QByteArray::fromHex("02000000")
                                   << QByteArray::fromHex("2A080000000200000031876F2123");
}

void TestFrameCodec::workedFrames()
{
    QFETCH(quint32, id);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, wire);
    QCOMPARE(buildFrame(id, body.isEmpty() ? nullptr : body.constData()).toHex(' '), wire.toHex(' '));
}

void TestFrameCodec::stuffingRoundTrip_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("mustContain");
    QTest::newRow("start marker in body") << 0x85u << le32(0x2A) << QByteArray("+0");
    QTest::newRow("end marker in body") << 0x85u << le32(0x23) << QByteArray("+1");
    QTest::newRow("escape in body") << 0x85u << le32(0x2B) << QByteArray("+2");
    // The 944 bytes cover every byte value, so all three escapes must appear; 944 is the 0x88 body
    // length.
    QByteArray all(944, '\0');
    for (int i = 0; i < all.size(); ++i)
        all[i] = char(i);
    QTest::newRow("every byte value") << 0x88u << all << QByteArray("+0+1+2");
    // Find a result whose checksum holds a marker byte, so that stuffing of the checksum is exercised.
    for (quint32 v = 0;; ++v) {
        const QByteArray crc = le32(linkCrc32(le32(0x85) + le32(v)));
        if (crc.contains('*')) {
            QTest::newRow("start marker in checksum") << 0x85u << le32(v) << QByteArray("+0");
            break;
        }
    }
}

void TestFrameCodec::stuffingRoundTrip()
{
    QFETCH(quint32, id);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, mustContain);
    const QByteArray frame = buildFrame(id, body.constData());
    // Without the outer markers, no raw '*' or '#' may remain inside.
    const QByteArray inner = frame.mid(1, frame.size() - 2);
    QVERIFY(!inner.contains('*'));
    QVERIFY(!inner.contains('#'));
    if (!mustContain.isEmpty())
        QVERIFY(inner.contains(mustContain.left(2)));

    FrameDecoder decoder;
    QCOMPARE(feed(decoder, frame), 1);
    QVERIFY(decoder.delivery().ready);
    QCOMPARE(decoder.delivery().id, id);
    QCOMPARE(deliveredBody(decoder, body.size()), body);
}

void TestFrameCodec::silentDrops_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = buildFrame(0x85, le32(0).constData());
    QByteArray badEscape = good;
    // "+3" inside the id word is not one of the three valid escapes.
    badEscape.insert(3, "+3");
    QByteArray pendingEscape = good;
    // A lone '+' right before '#' leaves an escape unfinished.
    pendingEscape.insert(pendingEscape.size() - 1, '+');
    // 4 id bytes plus 1024 body bytes already exceed the 1024-byte buffer before the checksum.
    QByteArray overflow = rawFrame(le32(0x85) + QByteArray(1024, 'x'));

    QTest::newRow("invalid escape") << badEscape;
    QTest::newRow("escape pending at end") << pendingEscape;
    QTest::newRow("empty frame") << QByteArray("*#");
    QTest::newRow("over 1024 bytes") << overflow;
    QTest::newRow("end marker outside frame") << QByteArray("#");
    // The default decoder drops request ids and accepts only response ids.
    QTest::newRow("request id") << rawFrame(le32(3));
    QTest::newRow("unassigned 0x86") << rawFrame(le32(0x86) + le32(0));
    QTest::newRow("unassigned 0x87") << rawFrame(le32(0x87) + le32(0));
    QTest::newRow("id above 147") << rawFrame(le32(148) + le32(0));
    QTest::newRow("id 0") << rawFrame(le32(0));
    // A single all-ones word, which is also dropped without a transmission error.
    QTest::newRow("four bytes all ones") << QByteArray::fromHex("2AFFFFFFFF23");
}

void TestFrameCodec::silentDrops()
{
    QFETCH(QByteArray, bytes);
    FrameDecoder decoder;
    QCOMPARE(feed(decoder, bytes), 0);
    QVERIFY(!decoder.delivery().ready);
    // A dropped frame does not disturb the next one.
    QCOMPARE(feed(decoder, buildFrame(0x85, le32(7).constData())), 1);
    QCOMPARE(decoder.delivery().id, 0x85u);
}

void TestFrameCodec::lengthBounds_data()
{
    QTest::addColumn<int>("unstuffedBytes");
    QTest::addColumn<char>("filler");
    QTest::addColumn<bool>("delivered");
    // The buffer bounds the unstuffed bytes, however many the escapes put on the wire.
    QTest::newRow("1024 bytes, the largest") << 1024 << 'x' << true;
    // Filling with '*' doubles the body on the wire, but the bound counts only unstuffed bytes.
    QTest::newRow("1024 bytes, every body byte escaped") << 1024 << '*' << true;
    // No word multiple: a decoder that let these in would report a transmission error, not stay silent.
    QTest::newRow("1025 bytes") << 1025 << 'x' << false;
    QTest::newRow("1026 bytes") << 1026 << 'x' << false;
    QTest::newRow("1027 bytes") << 1027 << 'x' << false;
    // A whole word more, correctly checksummed: a decoder that let it in would deliver it.
    QTest::newRow("1028 bytes") << 1028 << 'x' << false;
    QTest::newRow("1028 bytes, every body byte escaped") << 1028 << '+' << false;
}

// Frames at the size of the decoder's buffer: the largest passes whole, anything longer is
// dropped without a transmission error, and the next frame is not disturbed.
void TestFrameCodec::lengthBounds()
{
    QFETCH(int, unstuffedBytes);
    QFETCH(char, filler);
    QFETCH(bool, delivered);
    // Subtracting 8 leaves room for the id and checksum words, so the unstuffed frame has exactly
    // unstuffedBytes.
    const QByteArray body(unstuffedBytes - 8, filler);
    const QByteArray payload = le32(0x85) + body;
    const QByteArray unstuffed = payload + le32(linkCrc32(payload));
    QCOMPARE(unstuffed.size(), unstuffedBytes);
    const QByteArray frame = stuffFrame(unstuffed);

    FrameDecoder decoder;
    QCOMPARE(feed(decoder, frame), delivered ? 1 : 0);
    QCOMPARE(decoder.delivery().ready, delivered);
    if (delivered) {
        QCOMPARE(decoder.delivery().id, 0x85u);
        QCOMPARE(deliveredBody(decoder, 4), body.left(4));
        // Clears the ready flag so the check below sees only the next frame's delivery.
        decoder.delivery().ready = false;
    }
    QCOMPARE(feed(decoder, buildFrame(0x85, le32(7).constData())), 1);
    QCOMPARE(decoder.delivery().id, 0x85u);
    QCOMPARE(deliveredBody(decoder, 4), le32(7));
}

void TestFrameCodec::transmissionErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Byte 10 lies in the 80-byte body of 'a's; flipping its low bit leaves no marker byte but
    // breaks the checksum.
    QByteArray flipped = buildFrame(0x83, QByteArray(80, 'a').constData());
    flipped[10] = char(flipped[10] ^ 0x01);
    // Six bytes between the markers are not a whole number of words.
    QTest::newRow("six bytes") << QByteArray::fromHex("2A83800000000023");
    QTest::newRow("flipped bit") << flipped;
    QTest::newRow("not a word multiple") << QByteArray("*abcde#");
}

void TestFrameCodec::transmissionErrors()
{
    QFETCH(QByteArray, bytes);
    FrameDecoder decoder;
    QCOMPARE(feed(decoder, bytes), 0);
    QVERIFY(decoder.delivery().ready);
    QCOMPARE(decoder.delivery().id, FrameDecoder::kTransmissionError);
}

void TestFrameCodec::lengthDisagreesWithCatalogue_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    // A longer body is cut to the catalogue's 4 bytes; a shorter one is delivered with a zero tail
    // instead of the stale "WXYZ".
    QTest::newRow("longer") << QByteArray("abcdEFGH") << QByteArray("abcd");
    QTest::newRow("shorter: zero tail") << QByteArray() << QByteArray(4, '\0');
}

void TestFrameCodec::lengthDisagreesWithCatalogue()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    FrameDecoder decoder;
    // Leave stale bytes in the buffer first, which a short frame must not deliver.
    QCOMPARE(feed(decoder, buildFrame(0x85, "WXYZ")), 1);
    QCOMPARE(feed(decoder, rawFrame(le32(0x85) + body)), 1);
    QCOMPARE(decoder.delivery().id, 0x85u);
    QCOMPARE(deliveredBody(decoder, 4), expected);
}

void TestFrameCodec::twoStartMarkers()
{
    FrameDecoder decoder;
    // The second '*' restarts the frame, so the bytes of "garbage" are discarded without an error.
    QCOMPARE(feed(decoder, "*garbage" + buildFrame(0x85, le32(9).constData())), 1);
    QCOMPARE(decoder.delivery().id, 0x85u);
    QCOMPARE(deliveredBody(decoder, 4), le32(9));
}

void TestFrameCodec::targetSideAcceptsRequestsOnly()
{
    // Accept::Requests turns the filter around: response 0x85 is dropped and request 8 is
    // delivered.
    FrameDecoder target(FrameDecoder::Accept::Requests);
    QCOMPARE(feed(target, buildFrame(0x85, le32(0).constData())), 0);
    QVERIFY(!target.delivery().ready);
    QCOMPARE(feed(target, buildFrame(8, le32(2).constData())), 1);
    QCOMPARE(target.delivery().id, 8u);
    QCOMPARE(deliveredBody(target, 4), le32(2));
}

void TestFrameCodec::bodyLengths_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("length");
    // -1 means the id has no catalogued body, while 1 has a valid empty body of length 0.
    QTest::newRow("0") << 0u << -1;
    QTest::newRow("1") << 1u << 0;
    QTest::newRow("2") << 2u << 48;
    QTest::newRow("6") << 6u << -1;
    QTest::newRow("7") << 7u << -1;
    QTest::newRow("18") << 18u << 516;
    QTest::newRow("19") << 19u << 4;
    QTest::newRow("20") << 20u << -1;
    QTest::newRow("0x80") << 0x80u << -1;
    QTest::newRow("0x81") << 0x81u << 116;
    QTest::newRow("0x86") << 0x86u << -1;
    QTest::newRow("0x88") << 0x88u << 944;
    QTest::newRow("0x8A") << 0x8Au << 624;
    QTest::newRow("147") << 147u << 4;
    QTest::newRow("148") << 148u << -1;
    // High bits make the id unknown, so the lookup does not just use the low byte.
    QTest::newRow("0x10000081") << 0x10000081u << -1;
}

void TestFrameCodec::bodyLengths()
{
    QFETCH(quint32, id);
    QFETCH(int, length);
    QCOMPARE(bodyLength(id), length);
}

void TestFrameCodec::timeouts_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("ms");
    // -1 means no timeout, and the response id 0x83 gets none.
    QTest::newRow("0") << 0u << -1;
    QTest::newRow("1") << 1u << 200;
    QTest::newRow("6") << 6u << -1;
    QTest::newRow("12") << 12u << 30000;
    QTest::newRow("13") << 13u << 30000;
    QTest::newRow("14") << 14u << 2500;
    QTest::newRow("15") << 15u << 1000;
    QTest::newRow("18") << 18u << 8000;
    QTest::newRow("19") << 19u << 200;
    QTest::newRow("20") << 20u << -1;
    QTest::newRow("0x83") << 0x83u << -1;
}

void TestFrameCodec::timeouts()
{
    QFETCH(quint32, id);
    QFETCH(int, ms);
    QCOMPARE(responseTimeout(id), ms);
}

void TestFrameCodec::names()
{
    QCOMPARE(QByteArray(messageName(0x81)), QByteArray("QV__PC_LINK__MSG__CMD__GET_LIVE_DATA_RESP"));
    QCOMPARE(QByteArray(messageName(12)), QByteArray("QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_TO_EEPROM"));
    QCOMPARE(QByteArray(messageName(0x93)), QByteArray("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_ACTIVATE_RESP"));
    // Unassigned and out-of-range ids give an empty name.
    QCOMPARE(QByteArray(messageName(0x86)), QByteArray());
    QCOMPARE(QByteArray(messageName(500)), QByteArray());
}

void TestFrameCodec::decoderDoesNotAllocate()
{
    // The input is a fully escaped 944-byte body, an invalid escape, a five-byte error frame, then
    // an all-'*' identification body. It is built before counting, so only decoding is measured,
    // and exactly two frames are expected.
    const QByteArray frames = buildFrame(0x88, QByteArray(944, '+').constData()) + QByteArray("*+3#*abcde#")
        + buildFrame(0x83, QByteArray(80, '*').constData());
#if PELMAR_COUNT_ALLOCATIONS
    FrameDecoder decoder;
    const long before = g_allocations;
    const int delivered = feed(decoder, frames);
    const long during = g_allocations - before;
    QCOMPARE(delivered, 2);
    QCOMPARE(during, 0L);
    // The counter itself works: building a frame allocates.
    const long beforeBuild = g_allocations;
    // Building the identification request frame, which has an empty body, must raise the counter.
    QVERIFY(!buildFrame(3).isEmpty());
    QVERIFY(g_allocations > beforeBuild);
#else
    QSKIP("the sanitizer owns malloc in this build");
#endif
}

QTEST_GUILESS_MAIN(TestFrameCodec)
#include "tst_frame_codec.moc"
