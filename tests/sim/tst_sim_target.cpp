/*
 * Drives a simulated measuring device through its serial link and its control commands, and checks
 * what comes back. Each test builds its own SimTarget and feeds it framed requests with feed at a
 * given millisecond. It collects delayed output with poll and decodes the bytes into responses, as
 * the PC side would. The Tool helper keeps one clock per test and spaces requests so each answer
 * arrives before the next request; timing tests call feed, poll and exchange by hand instead.
 * SimControl::execute reaches the simulator's fault and physics settings, and the live data record
 * shows their effect.
 */
#include "link/frame_codec.h"
#include "link/frame_decoder.h"
#include "link/message_catalogue.h"
#include "sim/live_model.h"
#include "sim/sim_control.h"
#include "sim/sim_fuzz_input.h"
#include "sim/sim_state_file.h"
#include "sim/sim_target.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// Ten minutes in milliseconds, well past the longest answer delay these tests use (1500 ms for the
// EEPROM store). An empty poll up to this time therefore means nothing was ever going to be sent.
constexpr qint64 kLongAfterMs = 10 * 60 * 1000;

// One decoded response: its message id and a body cut to bodyLength(id) bytes.
struct Answer {
    quint32 id = 0;
    QByteArray body;
};

// What the tool's decoder makes of the target's bytes: delivered responses and transmission errors.
struct Received {
    // Responses in arrival order; most tests expect exactly one.
    QVector<Answer> answers;
    // Counts frames the decoder finished but did not deliver, such as frames spoiled by the
    // simulator's corrupt fault.
    int transmissionErrors = 0;
};

// Runs the bytes one at a time through a decoder that takes only response ids. When delivery()
// reports a finished frame, decodeByte's return value tells a delivered response from a failed
// one, and a failed one is counted as a transmission error.
Received decode(const QByteArray &bytes)
{
    Received received;
    FrameDecoder decoder(FrameDecoder::Accept::Responses);
    for (char c : bytes) {
        const bool delivered = decoder.decodeByte(quint8(c));
        FrameDelivery &delivery = decoder.delivery();
        if (!delivery.ready)
            continue;
        // The loop clears the flag itself so that each finished frame is counted once and the next
        // frame can raise it again.
        delivery.ready = false;
        // The body is copied with the length the catalogue gives for the id, not with the size of
        // the delivery buffer.
        if (delivered)
            received.answers.append({delivery.id, QByteArray(reinterpret_cast<const char *>(delivery.body.data()),
                                                             bodyLength(delivery.id))});
        else
            ++received.transmissionErrors;
    }
    return received;
}

// The four bytes of v as the host stores them, used for request bodies that start with an index,
// an offset or a checksum.
QByteArray le32(quint32 v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

// Reads the result field of a response body. It is meaningful only for responses that carry a
// result, which the tests mark by expecting one.
quint32 resultOf(const Answer &answer)
{
    return recordFromBytes<qv__pc_link__result_t>(answer.body).result;
}

// Sends one request at `now` and collects everything the target says until `until`.
Received exchange(SimTarget &target, quint32 id, const QByteArray &body, qint64 now, qint64 until)
{
    // Zero-pads the body so buildFrame can read the id's full body length even from short or empty
    // test bodies. qMax keeps a negative length from the catalogue from shrinking the padding
    // below four bytes.
    QByteArray padded = body;
    padded.resize(qMax(bodyLength(id), 0) + 4);
    // feed returns whatever is answered at once, and poll adds anything due up to until. With
    // until equal to now, only the immediate answers are collected.
    QByteArray out = target.feed(buildFrame(id, padded.constData()), now);
    out += target.poll(until);
    return decode(out);
}

// The tool's end of the line. Its clock moves on by kStepMs per exchange, and each exchange waits
// kSettleMs, longer than any default delay of the target.
constexpr qint64 kSettleMs = 5000;
// Larger than kSettleMs, so each request starts after the previous wait has ended. Asks go out at
// 0, 10000 and 20000, and poll up to 5000, 15000 and 25000.
constexpr qint64 kStepMs = 10000;

// Holds a reference to the target and must not outlive it. now can be set at construction so that
// a test starts later, as tests do after silences or fuzzing.
struct Tool {
    SimTarget &target;
    qint64 now = 0;

    // Sends at the current clock, then advances the clock before collecting, so the answer window
    // is at .. at + kSettleMs.
    Received ask(quint32 id, const QByteArray &body = QByteArray())
    {
        const qint64 at = now;
        now += kStepMs;
        return exchange(target, id, body, at, at + kSettleMs);
    }
    // Gives 0xDEAD when zero or several answers came, so a missing or doubled answer shows up as a
    // compare mismatch instead of an access to an empty list.
    quint32 askResult(quint32 id, const QByteArray &body = QByteArray())
    {
        const Received r = ask(id, body);
        return r.answers.size() == 1 ? resultOf(r.answers.first()) : 0xDEADu;
    }
    // Gives a default-constructed record when the answer did not arrive, so readings are compared
    // against default values instead of failing on an empty list.
    qv__pc_link__live_data_t live()
    {
        const Received r = ask(MSG_GET_LIVE_DATA);
        return r.answers.size() == 1 ? recordFromBytes<qv__pc_link__live_data_t>(r.answers.first().body)
                                     : qv__pc_link__live_data_t{};
    }
};

} // namespace

// Qt Test slots: each name_data slot fills the table that its partner runs once per row. Every
// test builds its own SimTarget, so no state carries over between rows.
class TstSimTarget : public QObject
{
    Q_OBJECT

private slots:
    void everyRequestAnswered_data();
    void everyRequestAnswered();
    void unansweredFrames_data();
    void unansweredFrames();
    void rejectedWrites_data();
    void rejectedWrites();
    void memoryRoundTrip_data();
    void memoryRoundTrip();
    void stateFile_data();
    void stateFile();
    void firmwareActivation_data();
    void firmwareActivation();
    void firmwareMarkerAndRepeatedActivation();
    void forcingEchoAndMirror();
    void kFactorFromActiveCurve_data();
    void kFactorFromActiveCurve();
    void inputErrorsCorrectedByFactoryAdjustment_data();
    void inputErrorsCorrectedByFactoryAdjustment();
    void inactiveInputsReportNaN();
    void faultsReproducibleWithSeed();
    void delaySilenceAndFailure();
    void controlCommands_data();
    void controlCommands();
    void traceNamesMessages();
    void outputMeters_data();
    void outputMeters();
    void outputsFollowStoredAdjustment();
    void referenceShowsTrueInputs();
    void arbitraryInputNeverCrashes();
};

// Lists one valid request of each kind, with the delay before its answer and, for writes, the
// result the answer must carry. The set requests send the fresh target's own records, so each
// write is accepted with result 0.
void TstSimTarget::everyRequestAnswered_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("dueMs");
    QTest::addColumn<int>("result"); // -1: not a result response

    // A separate target used only to borrow default records; it never receives a frame.
    SimTarget copy;
    QTest::newRow("live data") << quint32(MSG_GET_LIVE_DATA) << QByteArray() << 0 << -1;
    QTest::newRow("forcing") << quint32(MSG_FORCE_MEASUREMENT_SET) << QByteArray(48, '\0') << 0 << -1;
    QTest::newRow("identification") << quint32(MSG_GET_ID) << QByteArray() << 5 << -1;
    QTest::newRow("hw config get") << quint32(MSG_HW_CONFIG_GET) << QByteArray() << 0 << -1;
    QTest::newRow("hw config set") << quint32(MSG_HW_CONFIG_SET) << recordToBytes(copy.ram().hwConfig) << 0 << 0;
    QTest::newRow("calib table get 4") << quint32(MSG_CALIB_TABLE_GET) << le32(4) << 0 << -1;
    QTest::newRow("calib table set") << quint32(MSG_CALIB_TABLE_SET) << recordToBytes(copy.ram().calibTables[3]) << 0 << 0;
    QTest::newRow("fluid table get 0") << quint32(MSG_FLUID_TABLE_GET) << le32(0) << 0 << -1;
    QTest::newRow("fluid table set") << quint32(MSG_FLUID_TABLE_SET) << recordToBytes(copy.ram().fluidTables[1]) << 0 << 0;
    // Memory copies answer late: 1500 ms here, then 300, 800 and 100 ms for the other copies.
    // Identification is also deferred, by 5 ms.
    QTest::newRow("to eeprom") << quint32(MSG_CALIB_FLUID_DATA_TO_EEPROM) << QByteArray() << 1500 << 0;
    QTest::newRow("from eeprom") << quint32(MSG_CALIB_FLUID_DATA_FROM_EEPROM) << QByteArray() << 300 << 0;
    QTest::newRow("to flash") << quint32(MSG_CALIB_FLUID_DATA_TO_FLASH) << QByteArray() << 800 << 0;
    QTest::newRow("from flash") << quint32(MSG_CALIB_FLUID_DATA_FROM_FLASH) << QByteArray() << 100 << 0;
    QTest::newRow("calib config get") << quint32(MSG_CALIB_CONFIG_GET) << QByteArray() << 0 << -1;
    QTest::newRow("calib config set") << quint32(MSG_CALIB_CONFIG_SET) << recordToBytes(copy.ram().calibConfig) << 0 << 0;
    // Offset 512 followed by one 512-byte page.
    QTest::newRow("firmware page") << quint32(MSG_FIRMWARE_UPDATE_WRITE_PAGE) << (le32(512) + QByteArray(512, 'x')) << 0 << 0;
    // Accepted with result 0. The acceptance schedules a restart, which the test checks at its
    // end.
    QTest::newRow("activation, all 0xFF") << quint32(MSG_FIRMWARE_UPDATE_ACTIVATE) << le32(0xFFFE0C00u) << 0 << 0;
}

// Sends the row's request at 1000 ms. For a deferred answer it checks three things: nothing comes
// at once, nextDueMs names 1000 + dueMs, and a poll one millisecond earlier is still empty. It
// then polls at the due time and expects one response with the matching response id and the full
// body length.
void TstSimTarget::everyRequestAnswered()
{
    QFETCH(quint32, id);
    QFETCH(QByteArray, body);
    QFETCH(int, dueMs);
    QFETCH(int, result);

    SimTarget target;
    QByteArray padded = body;
    // 1024 bytes of zero padding give every request id a long enough buffer for its body.
    padded.resize(1024);
    QByteArray out = target.feed(buildFrame(id, padded.constData()), 1000);
    if (dueMs > 0) {
        QVERIFY(out.isEmpty());
        QCOMPARE(target.nextDueMs(), qint64(1000 + dueMs));
        QVERIFY(target.poll(1000 + dueMs - 1).isEmpty());
    }
    out += target.poll(1000 + dueMs);
    const Received r = decode(out);
    QCOMPARE(r.transmissionErrors, 0);
    QCOMPARE(r.answers.size(), 1);
    QCOMPARE(r.answers.first().id, responseId(id));
    QCOMPARE(r.answers.first().body.size(), bodyLength(responseId(id)));
    // -1 marks responses without a result field, such as the get requests.
    if (result >= 0)
        QCOMPARE(resultOf(r.answers.first()), quint32(result));
    // Nothing else is scheduled, except the restart after an accepted activation.
    const qint64 restartAt = 1000 + target.restartMs();
    // -1 from nextDueMs means nothing is pending.
    QCOMPARE(target.nextDueMs(), id == MSG_FIRMWARE_UPDATE_ACTIVATE ? restartAt : qint64(-1));
}

// Frames the target must ignore completely: damaged, unknown, wrongly escaped, out of range, or
// not framed at all.
void TstSimTarget::unansweredFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Flipping one bit of byte 2 keeps the frame's shape intact, so only the checksum can reject
    // it.
    QByteArray flipped = buildFrame(MSG_GET_ID);
    flipped[2] = char(flipped[2] ^ 0x01);
    auto framed = [](const QByteArray &payload) {
        // Stuffed and checksummed like buildFrame, for ids that it would not build.
        const QByteArray all = payload + le32(linkCrc32(payload));
        QByteArray f("*");
        for (char c : all)
            f += c == '*' ? QByteArray("+0") : c == '#' ? QByteArray("+1") : c == '+' ? QByteArray("+2") : QByteArray(1, c);
        return f + "#";
    };
    QTest::newRow("checksum error") << flipped;
    // Ids 6 and 20 pass the checksum but are not requests the target handles; the fail command
    // rejects both as well.
    QTest::newRow("unassigned id 6") << framed(le32(6));
    QTest::newRow("id 20") << framed(le32(20));
    // A well-formed response sent to the target is ignored, since the target answers only request
    // ids.
    QTest::newRow("a response id") << buildFrame(responseId(MSG_GET_ID), QByteArray(80, '\0').constData());
    // '+3' is not one of the three escapes the framing uses.
    QTest::newRow("invalid escape") << QByteArray("*\x03\x00\x00+3\x00#", 8);
    // A '+' directly before the end marker leaves an escape unfinished.
    QTest::newRow("escape pending at end") << QByteArray("*\x03\x00\x00\x00+#", 7);
    // Table indices out of range on get requests get no answer at all. The set requests in
    // rejectedWrites, by contrast, answer with result 1.
    QTest::newRow("calib table index 5") << buildFrame(MSG_CALIB_TABLE_GET, le32(5).constData());
    QTest::newRow("fluid table index 0xFFFFFFFF") << buildFrame(MSG_FLUID_TABLE_GET, le32(0xFFFFFFFFu).constData());
    QTest::newRow("noise") << QByteArray("hello \x01\x02 world");
    // 2000 payload bytes, more than the target takes in one frame.
    QTest::newRow("overlong frame") << (QByteArray("*") + QByteArray(2000, 'a') + "#");
}

// Feeds the bytes at 0 and polls ten minutes later: nothing may come out and nothing may stay
// scheduled. A following request then shows the decoder recovered from whatever state the bytes
// left it in.
void TstSimTarget::unansweredFrames()
{
    QFETCH(QByteArray, bytes);
    SimTarget target;
    const QByteArray out = target.feed(bytes, 0) + target.poll(kLongAfterMs);
    QVERIFY2(out.isEmpty(), out.toHex().constData());
    QCOMPARE(target.nextDueMs(), qint64(-1));
    // Still listening afterwards.
    Tool tool{target, kLongAfterMs};
    QCOMPARE(tool.ask(MSG_HW_CONFIG_GET).answers.size(), 1);
}

// Write requests that the target answers but rejects. In these rows, result 1 marks an index out
// of range and result 2 a count beyond its limit: 65 calibration points, 49 viscosity points, 25
// density points or 11 analog input entries.
void TstSimTarget::rejectedWrites_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<quint32>("result");

    const SimConfiguration fresh = freshSimConfiguration();
    auto calib = fresh.calibTables[0];
    calib.curveIndex = 5;
    QTest::newRow("calib table index 5") << quint32(MSG_CALIB_TABLE_SET) << recordToBytes(calib) << quint32(1);
    // 0xFFFFFFFF is -1 as a signed index and must not wrap into range.
    calib.curveIndex = 0xFFFFFFFFu;
    QTest::newRow("calib table index -1") << quint32(MSG_CALIB_TABLE_SET) << recordToBytes(calib) << quint32(1);
    calib.curveIndex = 0;
    calib.pointCount = 65;
    QTest::newRow("65 calib points") << quint32(MSG_CALIB_TABLE_SET) << recordToBytes(calib) << quint32(2);
    auto fluid = fresh.fluidTables[0];
    fluid.fluidIndex = 7;
    QTest::newRow("fluid table index 7") << quint32(MSG_FLUID_TABLE_SET) << recordToBytes(fluid) << quint32(1);
    fluid.fluidIndex = 0;
    fluid.viscosityCount = 49;
    QTest::newRow("49 viscosity points") << quint32(MSG_FLUID_TABLE_SET) << recordToBytes(fluid) << quint32(2);
    // The viscosity count is set back to a legal value so that only the density count is wrong in
    // the next row.
    fluid.viscosityCount = 2;
    fluid.densityCount = 25;
    QTest::newRow("25 density points") << quint32(MSG_FLUID_TABLE_SET) << recordToBytes(fluid) << quint32(2);
    auto hw = fresh.hwConfig;
    hw.aivCount = 11;
    QTest::newRow("11 analog input entries") << quint32(MSG_HW_CONFIG_SET) << recordToBytes(hw) << quint32(2);
}

// Compares the whole RAM image before and after, so a rejected write may not change any field, not
// even in part.
void TstSimTarget::rejectedWrites()
{
    QFETCH(quint32, id);
    QFETCH(QByteArray, body);
    QFETCH(quint32, result);

    SimTarget target;
    Tool tool{target};
    const QByteArray before = recordToBytes(target.ram());
    const Received r = tool.ask(id, body);
    QCOMPARE(r.answers.size(), 1);
    QCOMPARE(r.answers.first().id, responseId(id));
    QCOMPARE(resultOf(r.answers.first()), result);
    QCOMPARE(recordToBytes(target.ram()), before);
}

void TstSimTarget::memoryRoundTrip_data()
{
    QTest::addColumn<quint32>("store");
    QTest::addColumn<quint32>("load");
    QTest::addColumn<int>("storeMs");
    QTest::newRow("eeprom") << quint32(MSG_CALIB_FLUID_DATA_TO_EEPROM) << quint32(MSG_CALIB_FLUID_DATA_FROM_EEPROM) << 1500;
    QTest::newRow("flash") << quint32(MSG_CALIB_FLUID_DATA_TO_FLASH) << quint32(MSG_CALIB_FLUID_DATA_FROM_FLASH) << 800;
}

// Writes a calibration table and a config to RAM, copies RAM to the row's memory, overwrites RAM,
// then loads the memory back and checks the stored values return. The nonvolatile callback must
// fire only for the store, not for RAM writes or for the load.
void TstSimTarget::memoryRoundTrip()
{
    QFETCH(quint32, store);
    QFETCH(quint32, load);
    QFETCH(int, storeMs);

    SimTarget target;
    Tool tool{target};
    int persisted = 0;
    target.setNonVolatileChanged([&persisted] { ++persisted; });
    // Picks the memory that the row's store request targets.
    SimConfiguration &memory = store == MSG_CALIB_FLUID_DATA_TO_EEPROM ? target.eeprom() : target.flash();

    auto table = target.ram().calibTables[2];
    setTextField(table.serialNumber, "STORED");
    table.tableState = 2;
    // One point makes the stored table differ from the fresh memory copy, whose count the check
    // below expects to be 0.
    table.pointCount = 1;
    table.points[0] = {10.0f, 0.5f, 123.0f};
    auto config = target.ram().calibConfig;
    config.cutOffFlow = 7.25f;
    QCOMPARE(tool.askResult(MSG_CALIB_TABLE_SET, recordToBytes(table)), 0u);
    QCOMPARE(tool.askResult(MSG_CALIB_CONFIG_SET, recordToBytes(config)), 0u);
    QCOMPARE(persisted, 0);

    // The copy takes effect when it is answered, not before.
    const qint64 t = tool.now;
    // Sent by hand at tool.now, because the answer comes only after storeMs and the test must look
    // between the request and the answer.
    QVERIFY(target.feed(buildFrame(store), t).isEmpty());
    QVERIFY(target.poll(t + storeMs - 1).isEmpty());
    // One millisecond before the answer, the memory still holds its old table.
    QCOMPARE(memory.calibTables[2].pointCount, 0u);
    const Received stored = decode(target.poll(t + storeMs));
    QCOMPARE(stored.answers.size(), 1);
    QCOMPARE(resultOf(stored.answers.first()), 0u);
    QCOMPARE(persisted, 1);
    QCOMPARE(recordToBytes(memory.calibTables[2]), recordToBytes(table));
    // Moves the Tool clock past this manual exchange so the next ask does not overlap it.
    tool.now += kStepMs;

    // Overwrite RAM, then load it back from the memory.
    auto other = table;
    setTextField(other.serialNumber, "OVERWRITTEN");
    QCOMPARE(tool.askResult(MSG_CALIB_TABLE_SET, recordToBytes(other)), 0u);
    config.cutOffFlow = 1.0f;
    QCOMPARE(tool.askResult(MSG_CALIB_CONFIG_SET, recordToBytes(config)), 0u);
    // The load must bring back both the table and the 7.25 config value saved by the store,
    // undoing the RAM-only changes made since.
    QCOMPARE(tool.askResult(load), 0u);
    // Loading does not count as a nonvolatile change.
    QCOMPARE(persisted, 1);

    const Received readBack = tool.ask(MSG_CALIB_TABLE_GET, le32(2));
    QCOMPARE(readBack.answers.size(), 1);
    QCOMPARE(readBack.answers.first().body, recordToBytes(table));
    const Received configBack = tool.ask(MSG_CALIB_CONFIG_GET);
    QCOMPARE(configBack.answers.size(), 1);
    QCOMPARE(recordFromBytes<qv__pc_link__calib_config_t>(configBack.answers.first().body).cutOffFlow, 7.25f);
}

// damageAt is the byte offset to flip, with -1 for an untouched file and -2 for a file with its
// last four bytes cut off. Offsets are written as sums: 12 + 8084 + 100 = 8196, and 8 + 4 + 2 x
// 8084 + 68 = 16248.
void TstSimTarget::stateFile_data()
{
    QTest::addColumn<int>("damageAt"); // -1: intact; -2: truncated
    QTest::addColumn<bool>("loads");
    QTest::newRow("intact") << -1 << true;
    QTest::newRow("magic") << 0 << false;
    QTest::newRow("version") << 8 << false;
    QTest::newRow("eeprom byte") << 12 + 8084 + 100 << false;
    QTest::newRow("checksum") << 8 + 4 + 2 * 8084 + 68 << false;
    QTest::newRow("truncated") << -2 << false;
}

// Saves a state whose EEPROM and flash differ from a fresh configuration and from each other,
// damages the file as the row says, and loads it. A failed load must name the file path in its
// error. A good load must give back both memories and the firmware text byte for byte.
void TstSimTarget::stateFile()
{
    QFETCH(int, damageAt);
    QFETCH(bool, loads);

    SimNonVolatile state{freshSimConfiguration(), freshSimConfiguration(), "FW 9.9"};
    setTextField(state.eeprom.fluidTables[4].fluidName, "only in eeprom");
    state.flash.hwConfig.crystalFactorPt100 = 0.995f;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sim.state"));
    QString error;
    QVERIFY2(SimStateFile::save(path, state, error), qPrintable(error));
    // XOR with 0x10 changes exactly one bit at the offset; chop(4) drops the last four bytes.
    if (damageAt != -1) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        if (damageAt == -2)
            bytes.chop(4);
        else
            bytes[damageAt] = char(bytes[damageAt] ^ 0x10);
        QVERIFY(file.resize(0));
        file.write(bytes);
    }
    SimNonVolatile loaded;
    QCOMPARE(SimStateFile::load(path, loaded, error), loads);
    if (!loads) {
        QVERIFY(error.contains(path));
        return;
    }
    QCOMPARE(recordToBytes(loaded.flash), recordToBytes(state.flash));
    QCOMPARE(recordToBytes(loaded.eeprom), recordToBytes(state.eeprom));
    QCOMPARE(loaded.firmwareText, QByteArray("FW 9.9"));
}

void TstSimTarget::firmwareActivation_data()
{
    QTest::addColumn<bool>("rightSum");
    QTest::newRow("sum matches") << true;
    QTest::newRow("sum differs") << false;
}

// Uploads two pages, checks that misplaced pages are refused, then activates with the image's sum
// or with that sum plus one. A matching sum restarts the target for the restart time; during it
// requests are ignored, and afterwards the version text names the sum and RAM is reloaded. A wrong
// sum is answered with ResultBadChecksum, and the target keeps running with RAM unchanged.
void TstSimTarget::firmwareActivation()
{
    QFETCH(bool, rightSum);

    SimTarget target;
    Tool tool{target};
    target.setRestartMs(2000);
    // The expected image starts all 0xFF and gets the written pages copied in, so firmwareImage
    // can be compared as a whole.
    QByteArray image(SimTarget::kFirmwareImageBytes, char(0xFF));
    // Two pages with content; the rest stays 0xFF, as the tool skips empty pages.
    for (int page : {0, 999}) {
        QByteArray bytes(512, '\0');
        for (int i = 0; i < 512; ++i)
            bytes[i] = char((i * 7 + page) & 0xFF);
        image.replace(page * 512, 512, bytes);
        QCOMPARE(tool.askResult(MSG_FIRMWARE_UPDATE_WRITE_PAGE, le32(quint32(page * 512)) + bytes), 0u);
    }
    QCOMPARE(target.firmwareImage(), image);
    // Offset 100 is not on a 512-byte boundary, and 512000 is refused too. The compare that
    // follows shows neither write changed the image.
    QCOMPARE(tool.askResult(MSG_FIRMWARE_UPDATE_WRITE_PAGE, le32(100) + QByteArray(512, 'a')),
             quint32(SimTarget::ResultBadPage));
    QCOMPARE(tool.askResult(MSG_FIRMWARE_UPDATE_WRITE_PAGE, le32(512000) + QByteArray(512, 'a')),
             quint32(SimTarget::ResultBadPage));
    QCOMPARE(target.firmwareImage(), image);

    target.ram().calibConfig.cutOffFlow = 99.0f; // RAM only: a restart loses it
    const quint32 sum = SimTarget::imageSum(image) + (rightSum ? 0 : 1);
    const qint64 t = tool.now;
    // until equals t, so only the immediate answer is collected and the restart is not polled
    // through.
    const Received activated = exchange(target, MSG_FIRMWARE_UPDATE_ACTIVATE, le32(sum), t, t);
    QCOMPARE(activated.answers.size(), 1);
    QCOMPARE(activated.answers.first().id, responseId(MSG_FIRMWARE_UPDATE_ACTIVATE));

    if (!rightSum) {
        QCOMPARE(resultOf(activated.answers.first()), quint32(SimTarget::ResultBadChecksum));
        // After a refused activation, a request 10 ms later is answered within the second.
        QCOMPARE(exchange(target, MSG_GET_ID, QByteArray(), t + 10, t + 1000).answers.size(), 1);
        QCOMPARE(target.ram().calibConfig.cutOffFlow, 99.0f);
        return;
    }
    QCOMPARE(resultOf(activated.answers.first()), 0u);
    // Restarting: nothing is read or answered.
    QVERIFY(exchange(target, MSG_GET_ID, QByteArray(), t + 10, t + 1999).answers.isEmpty());
    QVERIFY(target.isSilent(t + 1999));
    const Received back = exchange(target, MSG_GET_ID, QByteArray(), t + 2000, t + 3000);
    QCOMPARE(back.answers.size(), 1);
    const auto id = recordFromBytes<qv__pc_link__get_id_data_t>(back.answers.first().body);
    // The sum appears as eight lowercase hex digits padded with zeros: a sum of 0x1a2b reads
    // 00001a2b.
    QCOMPARE(textField(id.firmwareVersion),
             QByteArray("PELMAR-SIM 1.0.0 (image ") + QByteArray::number(sum, 16).rightJustified(8, '0') + ")");
    // After the restart RAM holds what flash holds, so the 99.0 written only to RAM is gone.
    QCOMPARE(target.ram().calibConfig.cutOffFlow, target.flash().calibConfig.cutOffFlow);
}

// Puts a version marker 20 bytes into a page and sends that page at offsets 3 x 512, 7 x 512 and 3
// x 512 again. receivedPages must keep every write in order, the repeat included. After activation
// the version text comes from the marker, cut at the first non-printable byte.
void TstSimTarget::firmwareMarkerAndRepeatedActivation()
{
    SimTarget target;
    Tool tool{target};
    target.setRestartMs(500);
    QByteArray image(SimTarget::kFirmwareImageBytes, char(0xFF));
    QByteArray page(512, '\0');
    // 17 bytes: the marker text, a 0x01 byte and one more letter.
    page.replace(20, 17, QByteArray("PELMAR-FW 3.1.4\x01x"));
    image.replace(3 * 512, 512, page);
    for (int offset : {3 * 512, 7 * 512, 3 * 512})
        QCOMPARE(tool.askResult(MSG_FIRMWARE_UPDATE_WRITE_PAGE, le32(quint32(offset)) + image.mid(3 * 512, 512)), 0u);
    // Page 7 received the same content, so the expected image is updated to match after the loop.
    image.replace(7 * 512, 512, page);
    QCOMPARE(target.receivedPages(), (std::vector<quint32>{3 * 512, 7 * 512, 3 * 512}));

    const quint32 sum = SimTarget::imageSum(image);
    qint64 t = tool.now;
    QCOMPARE(resultOf(exchange(target, MSG_FIRMWARE_UPDATE_ACTIVATE, le32(sum), t, t).answers.first()), 0u);
    // 600 ms is past the 500 ms restart.
    t += 600;
    const Received back = exchange(target, MSG_GET_ID, QByteArray(), t, t + 100);
    QCOMPARE(back.answers.size(), 1);
    // The text up to the first byte that is no printable character.
    QCOMPARE(textField(recordFromBytes<qv__pc_link__get_id_data_t>(back.answers.first().body).firmwareVersion),
             QByteArray("PELMAR-FW 3.1.4"));

    // The tool repeats an activation it saw no answer to: answered, no second restart.
    t += 200;
    // Answered at once with result 0 again. isSilent being false 10 ms later shows no second
    // restart was scheduled.
    const Received again = exchange(target, MSG_FIRMWARE_UPDATE_ACTIVATE, le32(sum), t, t);
    QCOMPARE(again.answers.size(), 1);
    QCOMPARE(resultOf(again.answers.first()), 0u);
    QVERIFY(!target.isSilent(t + 10));
    QCOMPARE(exchange(target, MSG_GET_ID, QByteArray(), t + 10, t + 100).answers.size(), 1);
}

// Forces frequency, temperature and the flow DAC code. It checks that the answer echoes the
// forcing record, that live data carries it as forceState, and that derived values follow from the
// forced inputs. An all-zero forcing record then releases every input, and the readings go back to
// about 600 Hz and 25 C.
void TstSimTarget::forcingEchoAndMirror()
{
    SimTarget target;
    Tool tool{target};
    const auto before = tool.live();
    // The unforced frequency must lie within 1.1 % of 600 Hz.
    QVERIFY(std::fabs(before.frequencyIn - 600.0f) < 600.0f * 0.011f);

    qv__pc_link__force_measurement_data_t force;
    force.freqForceEnable = 1;
    force.freqForceValue = 123.5f;
    force.tempForceEnable = 1;
    force.tempForceValue = 40.0f;
    force.flowDacForceEnable = 1;
    force.flowDacForceValue = 62455;
    const Received echo = tool.ask(MSG_FORCE_MEASUREMENT_SET, recordToBytes(force));
    QCOMPARE(echo.answers.size(), 1);
    QCOMPARE(echo.answers.first().body, recordToBytes(force));

    const auto live = tool.live();
    QCOMPARE(recordToBytes(live.forceState), recordToBytes(force));
    QCOMPARE(live.frequencyIn, 123.5f);
    QCOMPARE(live.temperatureIn, 40.0f);
    QCOMPARE(live.viscosity, 26.0f); // the fluid table's point at 40 C
    QCOMPARE(live.density, 0.844f);
    // F/V is frequency over viscosity: 123.5 / 26 ≈ 4.75.
    QCOMPARE(live.fv, 123.5f / 26.0f);
    // Volume flow is frequency over K-factor times 60; mass flow is volume flow times the density
    // 0.844.
    QVERIFY(std::fabs(live.volumeFlow - 123.5f / live.kFactor * 60.0f) < 1e-3f);
    QVERIFY(std::fabs(live.massFlow - live.volumeFlow * 0.844f) < 1e-3f);
    // Code 62455 is 10 output units with the default DAC adjustment.
    QVERIFY(std::fabs(live.analogFlowOut - 10.0f) < 1e-3f);
    // The temperature output follows the forced temperature: 40 C on -20..120 C over 4..20 mA.
    QVERIFY(std::fabs(live.analogTempOut - (4.0f + 60.0f / 140.0f * 16.0f)) < 1e-4f);

    // 48 zero bytes form the all-disabled forcing record, which is echoed unchanged.
    const Received stop = tool.ask(MSG_FORCE_MEASUREMENT_SET, QByteArray(48, '\0'));
    QCOMPARE(stop.answers.size(), 1);
    QCOMPARE(stop.answers.first().body, QByteArray(48, '\0'));
    const auto released = tool.live();
    QCOMPARE(recordToBytes(released.forceState), QByteArray(48, '\0'));
    QVERIFY(std::fabs(released.frequencyIn - 600.0f) < 600.0f * 0.011f);
    QVERIFY(std::fabs(released.temperatureIn - 25.0f) < 0.01f);
}

// Covers every calibration method from 1 to 6 on curves 0 and 1, each at point 1 + method / 2:
// methods 1 to 6 use points 1, 2, 2, 3, 3 and 4.
void TstSimTarget::kFactorFromActiveCurve_data()
{
    QTest::addColumn<quint32>("method");
    QTest::addColumn<quint32>("curve");
    QTest::addColumn<int>("point");
    for (quint32 method : {1u, 2u, 3u, 4u, 5u, 6u})
        for (quint32 curve : {0u, 1u})
            QTest::addRow("method %u curve %u", method, curve) << method << curve << int(1 + method / 2);
}

// Sets the method and the active curve directly in RAM. It forces inputs onto a calibration point
// and then half way to the next point, and reads the K-factor each time. Odd methods must hit the
// straight-line mean between the points. Even methods must miss it by more than 0.001 but by less
// than 0.5.
void TstSimTarget::kFactorFromActiveCurve()
{
    QFETCH(quint32, method);
    QFETCH(quint32, curve);
    QFETCH(int, point);

    SimTarget target;
    Tool tool{target};
    target.ram().calibConfig.method = method;
    target.ram().calibConfig.activeCalibIndex = curve;
    const auto &p = target.ram().calibTables[curve].points[point];
    const auto &next = target.ram().calibTables[curve].points[point + 1];
    const bool overFrequency = method <= 2;
    // At a calibration point every interpolation returns the point's own K-factor: over the frequency for
    // the basic method, over F/V for the others.
    qv__pc_link__force_measurement_data_t force;
    force.freqForceEnable = 1;
    // With viscosity forced to 20, a frequency of fv x 20 makes F/V equal the point's fv: an fv of
    // 3 gives 60 Hz.
    force.freqForceValue = overFrequency ? p.frequency : p.fv * 20.0f;
    force.viscForceEnable = 1;
    force.viscForceValue = 20.0f;
    tool.ask(MSG_FORCE_MEASUREMENT_SET, recordToBytes(force));
    const float atPoint = tool.live().kFactor;
    QVERIFY2(std::fabs(atPoint - p.kFactor) < 1e-3f, qPrintable(QString::number(atPoint)));

    // Half way to the next point the straight line gives the mean; the spline bends away from it.
    force.freqForceValue = overFrequency ? (p.frequency + next.frequency) / 2 : (p.fv + next.fv) / 2 * 20.0f;
    tool.ask(MSG_FORCE_MEASUREMENT_SET, recordToBytes(force));
    const float between = tool.live().kFactor;
    const float mean = (p.kFactor + next.kFactor) / 2;
    QVERIFY(std::fabs(between - mean) < 0.5f);
    if (method % 2 == 0)
        QVERIFY2(std::fabs(between - mean) > 1e-3f, qPrintable(QString::number(between - mean)));
    else
        QVERIFY2(std::fabs(between - mean) < 1e-3f, qPrintable(QString::number(between - mean)));
}

// Each row injects a ppm error into one input; the input column selects which reading is checked.
void TstSimTarget::inputErrorsCorrectedByFactoryAdjustment_data()
{
    QTest::addColumn<QString>("errorCommand");
    QTest::addColumn<int>("input"); // 0 frequency, 1 PT100, 2 analog
    QTest::newRow("frequency +250 ppm") << "frequency-error-ppm 250" << 0;
    QTest::newRow("frequency -80 ppm") << "frequency-error-ppm -80" << 0;
    QTest::newRow("PT100 +5000 ppm") << "pt100-error-ppm 5000" << 1;
    QTest::newRow("analog -3000 ppm") << "analog-error-ppm -3000" << 2;
}

// Takes the true readings with drift off at 25 C, then injects the row's error and checks the
// reading moved by more than 50 ppm. It then applies the one-point correction the tool would
// compute and expects the reading back within 2 ppm.
void TstSimTarget::inputErrorsCorrectedByFactoryAdjustment()
{
    QFETCH(QString, errorCommand);
    QFETCH(int, input);

    SimTarget target;
    Tool tool{target};
    QVERIFY(SimControl::execute(target, QStringLiteral("drift 0"), 0).ok);
    QVERIFY(SimControl::execute(target, QStringLiteral("temperature 25"), 0).ok);
    const auto truth = tool.live();
    // Same order as the input column: frequency, PT100 resistance, analog input.
    const double nominal[] = {truth.frequencyIn, truth.pt100Resistance, truth.analogTempIn};
    QVERIFY(std::fabs(nominal[1] - 109.7347) < 1e-3); // IEC 60751 at 25 C
    QVERIFY(std::fabs(nominal[2] - 3.75) < 1e-5);      // 25 C on the analog input table
    QVERIFY(SimControl::execute(target, errorCommand, tool.now).ok);

    const auto off = tool.live();
    const double measured[] = {off.frequencyIn, off.pt100Resistance, off.analogTempIn};
    QVERIFY(std::fabs(measured[input] - nominal[input]) > nominal[input] * 5e-5);

    // The factory adjustment's one-point calibration, as the tool computes it.
    auto hw = target.ram().hwConfig;
    if (input == 0)
        hw.freqOffsetPpm = float(((hw.freqOffsetPpm / 1e6 + 1) * (nominal[0] / measured[0]) - 1) * 1e6);
    else if (input == 1)
        hw.crystalFactorPt100 = float(nominal[1] / measured[1] * hw.crystalFactorPt100);
    else
        hw.crystalFactorAnalogTemp = float(nominal[2] / measured[2] * hw.crystalFactorAnalogTemp);
    QCOMPARE(tool.askResult(MSG_HW_CONFIG_SET, recordToBytes(hw)), 0u);

    const auto corrected = tool.live();
    const double after[] = {corrected.frequencyIn, corrected.pt100Resistance, corrected.analogTempIn};
    QVERIFY2(std::fabs(after[input] - nominal[input]) < nominal[input] * 2e-6,
             qPrintable(QStringLiteral("%1 vs %2").arg(after[input], 0, 'g', 9).arg(nominal[input], 0, 'g', 9)));
    if (input == 1) // the temperature follows the PT100 input
        QVERIFY(std::fabs(corrected.temperatureIn - 25.0f) < 0.01f);
}

// masterCode 0x7F & ~0x04 & ~0x02 is 0x79. With those two bits cleared, the PT100 and analog
// readings are NaN while frequency stays finite. masterCode 0x02 with temperatureInput 3 then lets
// the analog input drive the temperature.
void TstSimTarget::inactiveInputsReportNaN()
{
    SimTarget target;
    Tool tool{target};
    target.ram().hwConfig.masterCode = 0x7F & ~0x04 & ~0x02;
    const auto live = tool.live();
    QVERIFY(std::isnan(live.pt100Resistance));
    QVERIFY(std::isnan(live.analogTempIn));
    QVERIFY(std::isfinite(live.frequencyIn));

    // The analog input drives the temperature when selected.
    target.ram().hwConfig.masterCode = 0x02;
    target.ram().calibConfig.temperatureInput = 3;
    QVERIFY(SimControl::execute(target, QStringLiteral("temperature 60"), tool.now).ok);
    const auto analog = tool.live();
    QVERIFY(std::isnan(analog.pt100Resistance));
    // On the analog table, where 0 V is -50 C and 5 V is 50 C, 60 C reads 5 + 10 x 0.05 = 5.5 V.
    QVERIFY(std::fabs(analog.analogTempIn - 5.5f) < 1e-5f);
    QVERIFY(std::fabs(analog.temperatureIn - 60.0f) < 1e-4f);
}

// Sends 60 identification requests with 30 % drops and 30 % corruption under a seed, writing one
// letter per exchange. a means answered, c corrupted (no answer, one transmission error), d
// dropped (nothing at all), and ? anything else. The same seed must give the same string and
// another seed a different one.
void TstSimTarget::faultsReproducibleWithSeed()
{
    auto run = [](quint32 seed) {
        SimTarget target;
        Tool tool{target};
        SimControl::execute(target, QStringLiteral("drop 0.3"), 0);
        SimControl::execute(target, QStringLiteral("corrupt 0.3"), 0);
        SimControl::execute(target, QStringLiteral("seed %1").arg(seed), 0);
        QString pattern;
        for (int i = 0; i < 60; ++i) {
            const Received r = tool.ask(MSG_GET_ID);
            pattern += r.answers.size() == 1 && r.transmissionErrors == 0 ? 'a'
                     : r.answers.isEmpty() && r.transmissionErrors == 1   ? 'c'
                     : r.answers.isEmpty() && r.transmissionErrors == 0   ? 'd'
                                                                           : '?';
        }
        return pattern;
    };
    const QString first = run(7);
    QCOMPARE(run(7), first);
    QVERIFY(run(8) != first);
    QVERIFY(!first.contains('?'));
    // Out of 60 trials: more than 10 answers and more than 3 of each fault, so both faults are
    // shown to act.
    QVERIFY2(first.count('a') > 10 && first.count('c') > 3 && first.count('d') > 3, qPrintable(first));
}

// Checks a response delay, a silence window and injected failures on one target, with times set by
// hand.
void TstSimTarget::delaySilenceAndFailure()
{
    SimTarget target;
    QVERIFY(SimControl::execute(target, QStringLiteral("delay 500"), 0).ok);
    // With delay 500 the answer is held back: empty at 499 ms, one response at 500.
    QVERIFY(target.feed(buildFrame(MSG_HW_CONFIG_GET), 0).isEmpty());
    QVERIFY(target.poll(499).isEmpty());
    QCOMPARE(decode(target.poll(500)).answers.size(), 1);
    QVERIFY(SimControl::execute(target, QStringLiteral("delay 0"), 500).ok);

    // A silence swallows requests and answers that fall in it, then the target answers again.
    QVERIFY(target.feed(buildFrame(MSG_CALIB_FLUID_DATA_TO_FLASH), 1000).isEmpty());
    QVERIFY(SimControl::execute(target, QStringLiteral("silence 2000"), 1200).ok);
    QVERIFY(target.poll(1800).isEmpty());
    // A request at 3000 is still swallowed; one at 3200 is answered at once, since the delay is
    // back to 0.
    QVERIFY(exchange(target, MSG_HW_CONFIG_GET, QByteArray(), 3000, 3100).answers.isEmpty());
    QCOMPARE(exchange(target, MSG_HW_CONFIG_GET, QByteArray(), 3200, 3200).answers.size(), 1);

    // A chosen request fails and changes nothing.
    Tool tool{target, 4000};
    // fail takes a request id and an optional result. With 7, the HW config write below answers 7;
    // without one, the EEPROM store answers 1.
    QVERIFY(SimControl::execute(target, QStringLiteral("fail 5 7"), tool.now).ok);
    auto hw = target.ram().hwConfig;
    hw.masterCode = 0x15;
    QCOMPARE(tool.askResult(MSG_HW_CONFIG_SET, recordToBytes(hw)), 7u);
    // 0x7F is the fresh masterCode, so the failed write left RAM as it was.
    QCOMPARE(target.ram().hwConfig.masterCode, quint32(0x7F));
    QVERIFY(SimControl::execute(target, QStringLiteral("fail 12"), tool.now).ok);
    const auto eepromBefore = recordToBytes(target.eeprom());
    target.ram().calibConfig.alpha = 0.5f;
    QCOMPARE(tool.askResult(MSG_CALIB_FLUID_DATA_TO_EEPROM), 1u);
    QCOMPARE(recordToBytes(target.eeprom()), eepromBefore);
    QVERIFY(SimControl::execute(target, QStringLiteral("fail off"), tool.now).ok);
    QCOMPARE(tool.askResult(MSG_HW_CONFIG_SET, recordToBytes(hw)), 0u);
    QCOMPARE(target.ram().hwConfig.masterCode, quint32(0x15));
}

// Control lines paired with whether they must be accepted. The rejected rows cover out-of-range,
// non-numeric, missing, extra, fractional, negative and non-finite values, ids that cannot be
// failed, overlong text and unknown words.
void TstSimTarget::controlCommands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::newRow("drop 0.25") << "drop 0.25" << true;
    QTest::newRow("drop above 1") << "drop 1.5" << false;
    QTest::newRow("drop word") << "drop lots" << false;
    QTest::newRow("drop missing value") << "drop" << false;
    QTest::newRow("drop two values") << "drop 0.1 0.2" << false;
    QTest::newRow("delay fraction") << "delay 1.5" << false;
    QTest::newRow("delay negative") << "delay -1" << false;
    QTest::newRow("seed hex") << "seed 0x10" << true;
    QTest::newRow("fail live data") << "fail 1" << false;
    QTest::newRow("fail unassigned") << "fail 6" << false;
    QTest::newRow("fail 20") << "fail 20" << false;
    QTest::newRow("fail 19 with result") << "fail 19 3" << true;
    QTest::newRow("frequency nan") << "frequency nan" << false;
    QTest::newRow("frequency inf") << "frequency inf" << false;
    QTest::newRow("firmware text") << "firmware PELMAR 2.1 beta" << true;
    QTest::newRow("firmware too long") << QString("firmware ") + QString(70, 'x') << false;
    QTest::newRow("unknown") << "explode now" << false;
    QTest::newRow("status") << "status" << true;
    QTest::newRow("reboot") << "reboot" << true;
    QTest::newRow("meter") << "meter" << true;
    QTest::newRow("reference") << "reference" << true;
    QTest::newRow("flow DAC gain error") << "flow-dac-gain-error-ppm -2500" << true;
    QTest::newRow("temp DAC offset too large") << "temp-dac-offset-error-codes 9000" << false;
}

// Every reply starts with "ok" or "error: ". A rejected line must leave the status text unchanged,
// so a bad command has no partial effect. Two rows also check their effect: the drop rate shown in
// status and the firmware text in identity.
void TstSimTarget::controlCommands()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    SimTarget target;
    const QString statusBefore = SimControl::execute(target, QStringLiteral("status"), 0).text;
    const SimControl::Reply reply = SimControl::execute(target, line, 0);
    QCOMPARE(reply.ok, ok);
    QVERIFY(reply.text.startsWith(ok ? QStringLiteral("ok") : QStringLiteral("error: ")));
    const QString statusAfter = SimControl::execute(target, QStringLiteral("status"), 0).text;
    if (!ok)
        QCOMPARE(statusAfter, statusBefore);
    if (line == QLatin1String("drop 0.25"))
        QVERIFY(statusAfter.contains(QStringLiteral("drop=0.25")));
    if (line == QLatin1String("firmware PELMAR 2.1 beta"))
        QCOMPARE(target.identity().firmwareText, QByteArray("PELMAR 2.1 beta"));
}

// One trace line per received or sent frame, named by its catalogue name; result responses also
// carry their result.
void TstSimTarget::traceNamesMessages()
{
    SimTarget target;
    Tool tool{target};
    QStringList lines;
    target.setTrace([&lines](const QString &line) { lines << line; });
    tool.ask(MSG_GET_ID);
    tool.ask(MSG_CALIB_TABLE_SET, recordToBytes(target.ram().calibTables[0]));
    QCOMPARE(lines, QStringList({"rx QV__PC_LINK__MSG__CMD__GET_ID", "tx QV__PC_LINK__MSG__CMD__GET_ID_RESP",
                                 "rx QV__PC_LINK__MSG__CMD__CALIB_TABLE_SET",
                                 "tx QV__PC_LINK__MSG__CMD__CALIB_TABLE_SET_RESP result 0"}));
}

// The number after "key=" in a control reply.
double replyValue(const QString &reply, const QString &key)
{
    // Captures the digits, sign, decimal point and exponent after key=. A missing key gives NaN,
    // and every tolerance check against NaN fails.
    const QRegularExpression re(QRegularExpression::escape(key) + QStringLiteral("=([-0-9.e+]+)"));
    const QRegularExpressionMatch m = re.match(reply);
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

// Each row injects a gain error in ppm and an offset in codes into one DAC stage, forces a code,
// and expects a meter reading and a trace line. The unit check in the test ties masterCode 0x7F to
// mA and 0x3F to volts.
void TstSimTarget::outputMeters_data()
{
    QTest::addColumn<quint32>("masterCode");
    QTest::addColumn<bool>("flow");
    QTest::addColumn<QString>("errors");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<double>("reading");
    QTest::addColumn<QString>("traceLine");
    // A perfect stage: 20 mA (or 10 V) at code 62455, 4 mA (or 2 V) at 12491.
    QTest::newRow("perfect 20 mA") << 0x7Fu << true << "0 0" << 62455u << 20.0
                                   << "   meter: flow output 20.0000 mA at DAC code 62455";
    QTest::newRow("perfect 2 V") << 0x3Fu << false << "0 0" << 12491u << 2.0
                                 << "   meter: temperature output 2.0000 V at DAC code 12491";
    // 62540 / 3122.75 x 1.006
    QTest::newRow("flow +0.6 % +85 codes") << 0x7Fu << true << "6000 85" << 62455u << 20.1473829
                                           << "   meter: flow output 20.1474 mA at DAC code 62455";
    // 12431 / 6245.5 x 0.9955
    QTest::newRow("temp -0.45 % -60 codes") << 0x3Fu << false << "-4500 -60" << 12491u << 1.98143631
                                            << "   meter: temperature output 1.9814 V at DAC code 12491";
    // Code 10 minus the 60-code offset is below zero, and the meter shows 0.
    QTest::newRow("below zero reads 0") << 0x7Fu << true << "0 -60" << 10u << 0.0
                                        << "   meter: flow output 0.0000 mA at DAC code 10";
}

// The meter shows what the injected stage errors really produce. Live data still reports the value
// computed from the stored default adjustment, since that calculation cannot see the errors.
void TstSimTarget::outputMeters()
{
    QFETCH(quint32, masterCode);
    QFETCH(bool, flow);
    QFETCH(QString, errors);
    QFETCH(quint32, code);
    QFETCH(double, reading);
    QFETCH(QString, traceLine);
    SimTarget target;
    Tool tool{target};
    const QString prefix = flow ? QStringLiteral("flow-dac-") : QStringLiteral("temp-dac-");
    QVERIFY(SimControl::execute(target, prefix + "gain-error-ppm " + errors.section(' ', 0, 0), 0).ok);
    QVERIFY(SimControl::execute(target, prefix + "offset-error-codes " + errors.section(' ', 1, 1), 0).ok);
    target.ram().hwConfig.masterCode = masterCode;
    QStringList lines;
    target.setTrace([&lines](const QString &line) { lines << line; });
    qv__pc_link__force_measurement_data_t force;
    (flow ? force.flowDacForceEnable : force.tempDacForceEnable) = 1;
    (flow ? force.flowDacForceValue : force.tempDacForceValue) = code;
    tool.ask(MSG_FORCE_MEASUREMENT_SET, recordToBytes(force));
    QVERIFY2(lines.contains(traceLine), qPrintable(lines.join('\n')));

    const SimControl::Reply meter = SimControl::execute(target, QStringLiteral("meter"), tool.now);
    QVERIFY(meter.ok);
    // The meter reply labels the two outputs flow-out and temp-out.
    const double shown = replyValue(meter.text, flow ? "flow-out" : "temp-out");
    QVERIFY2(std::fabs(shown - reading) < 1e-6, qPrintable(meter.text));
    QVERIFY(meter.text.contains(masterCode & 0x40 ? " mA" : " V"));
    // The converter itself still believes in its stored adjustment.
    const auto live = tool.live();
    const float believed = flow ? live.analogFlowOut : live.analogTempOut;
    QVERIFY(std::fabs(believed - float(LiveModel::dacOutput(code, 0.2325017f, -0.24725997f))) < 1e-4f);
}

// Computes the adjustment that exactly matches this unit's flow DAC errors. The meter must then
// show 4 mA at zero flow and 20 mA at a very high flow, within 0.0005 mA. With the default
// adjustment restored, the 20 mA point is off by more than 1 mA.
void TstSimTarget::outputsFollowStoredAdjustment()
{
    SimTarget target;
    Tool tool{target};
    const DacTruth truth = target.model().flowDac;
    // The adjustment that matches this unit's flow stage exactly (current output).
    const double unitsPerDacVolt = 65535.0 / (3122.75 * 2.5) * (1 + truth.gainErrorPpm * 1e-6);
    auto &hw = target.ram().hwConfig;
    hw.flowDacGain = float(1.0 / unitsPerDacVolt);
    hw.flowDacOffset = float(truth.offsetErrorCodes / 65535.0 * 2.5 * unitsPerDacVolt);
    // Below the minimum frequency the flow is 0, so the converter wants 4 mA; far above 300 l/min, 20 mA.
    for (const auto &[frequency, wanted] : {std::pair<float, double>{1.0f, 4.0}, {20000.0f, 20.0}}) {
        qv__pc_link__force_measurement_data_t force;
        force.freqForceEnable = 1;
        force.freqForceValue = frequency;
        tool.ask(MSG_FORCE_MEASUREMENT_SET, recordToBytes(force));
        const QString meter = SimControl::execute(target, QStringLiteral("meter"), tool.now).text;
        // One DAC code is 0.00032 mA.
        QVERIFY2(std::fabs(replyValue(meter, "flow-out") - wanted) < 0.0005, qPrintable(meter));
    }
    // The default adjustment (made for a voltage stage) is far off on this unit's current output.
    hw.flowDacGain = 0.2325017f;
    hw.flowDacOffset = -0.24725997f;
    const QString meter = SimControl::execute(target, QStringLiteral("meter"), tool.now).text;
    QVERIFY2(std::fabs(replyValue(meter, "flow-out") - 20.0) > 1.0, qPrintable(meter));
}

// The reference reply gives the true inputs before any injected error: the frequency exactly as
// set, and PT100 on the ideal curve even though a 3000 ppm error is active.
void TstSimTarget::referenceShowsTrueInputs()
{
    SimTarget target;
    QVERIFY(SimControl::execute(target, QStringLiteral("drift 0"), 0).ok);
    QVERIFY(SimControl::execute(target, QStringLiteral("frequency 1000"), 0).ok);
    QVERIFY(SimControl::execute(target, QStringLiteral("pt100-error-ppm 3000"), 0).ok);
    const QString reply = SimControl::execute(target, QStringLiteral("reference"), 1234).text;
    QVERIFY(std::fabs(replyValue(reply, "frequency") - 1000.0) < 1e-9);
    // IEC 60751 at 25 C: 100 x (1 + 3.9083e-3 x 25 - 5.775e-7 x 625).
    QVERIFY2(std::fabs(replyValue(reply, "pt100") - 109.73465625) < 1e-6, qPrintable(reply));
    // 25 C on the table 0 V = -50 C, 5 V = 50 C, 10 V = 150 C.
    QVERIFY(std::fabs(replyValue(reply, "analog-in") - 3.75) < 1e-9);
}

// First feeds 300 random byte strings of up to 4095 bytes to the fuzz entry point. Then it sends
// 2000 well-framed requests with random ids and bodies, 50 ms apart, and expects live data to be
// answered afterwards. The fixed seed makes any failure repeatable.
void TstSimTarget::arbitraryInputNeverCrashes()
{
    std::mt19937 random(12345);
    for (int run = 0; run < 300; ++run) {
        QByteArray input(int(random() % 4096), '\0');
        for (char &c : input)
            c = char(random());
        simFuzzOneInput(reinterpret_cast<const std::uint8_t *>(input.constData()), std::size_t(input.size()));
    }
    // Well-framed requests with random bodies, and the target still answers afterwards.
    SimTarget target;
    for (int i = 0; i < 2000; ++i) {
        QByteArray body(1024, '\0');
        for (char &c : body)
            c = char(random());
        // Any id from 0 to kMaxRequestId can be drawn.
        const quint32 id = random() % (kMaxRequestId + 1);
        target.feed(buildFrame(id, body.constData()), i * 50);
        target.poll(i * 50);
    }
    // Flushes anything still scheduled before the final check.
    target.poll(kLongAfterMs);
    Tool tool{target, kLongAfterMs};
    QCOMPARE(tool.ask(MSG_GET_LIVE_DATA).answers.size(), 1);
}

// Runs the slots without a GUI application. The moc include provides the Q_OBJECT code for a class
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TstSimTarget)
#include "tst_sim_target.moc"
