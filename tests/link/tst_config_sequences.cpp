/*
 * Checks the request sequences that read or write a target set in one of three memories. It also
 * checks how request bodies are filled from a TargetSet, how decodeResponse classifies answers and
 * stores read records, and how takeDeviceFields merges a received hardware configuration.
 * Data-driven slots pair a _data function that builds rows with a test function that fetches one
 * row per run. Several tests compare the raw bytes of a TargetSet before and after a call, to show
 * that a refused or acknowledging answer writes nothing.
 */
#include "link/config_sequences.h"
#include "link/message_catalogue.h"
#include "link/response_decoding.h"
#include "link/sequence_progress.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Keeps only the message ids of a sequence, so its order can be compared with one literal list.
QVector<quint32> ids(const QVector<SequenceRequest> &requests)
{
    QVector<quint32> result;
    for (const SequenceRequest &request : requests)
        result.append(request.id);
    return result;
}

// Serialises a single result word into a response body; answers() then pads it to the frame buffer
// size.
QByteArray resultBody(quint32 result)
{
    return recordToBytes(qv__pc_link__result_t{result});
}

} // namespace

class TestConfigSequences : public QObject
{
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void requestBodiesCarryTheTargetSet();
    void answers_data();
    void answers();
    void readRecordsLandInTheirSlots();
    void deviceFieldsOnly();
};

// In every row the internal and external sequences have 13 requests, one more than RAM. Reads
// start with the memory load message where RAM starts with the table read. Writes end with the
// memory store message where RAM ends with the fluid table write.
void TestConfigSequences::sequences_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("memory");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("last");
    QTest::addColumn<int>("count");

    QTest::newRow("read RAM") << false << int(SequenceProgress::MemoryRam) << quint32(MSG_CALIB_TABLE_GET)
                              << quint32(MSG_CALIB_CONFIG_GET) << 12;
    QTest::newRow("read INT") << false << int(SequenceProgress::MemoryInternal)
                              << quint32(MSG_CALIB_FLUID_DATA_FROM_FLASH) << quint32(MSG_CALIB_CONFIG_GET) << 13;
    QTest::newRow("read EXT") << false << int(SequenceProgress::MemoryExternal)
                              << quint32(MSG_CALIB_FLUID_DATA_FROM_EEPROM) << quint32(MSG_CALIB_CONFIG_GET) << 13;
    QTest::newRow("write RAM") << true << int(SequenceProgress::MemoryRam) << quint32(MSG_HW_CONFIG_SET)
                               << quint32(MSG_FLUID_TABLE_SET) << 12;
    QTest::newRow("write INT") << true << int(SequenceProgress::MemoryInternal) << quint32(MSG_HW_CONFIG_SET)
                               << quint32(MSG_CALIB_FLUID_DATA_TO_FLASH) << 13;
    QTest::newRow("write EXT") << true << int(SequenceProgress::MemoryExternal) << quint32(MSG_HW_CONFIG_SET)
                               << quint32(MSG_CALIB_FLUID_DATA_TO_EEPROM) << 13;
}

void TestConfigSequences::sequences()
{
    QFETCH(bool, write);
    QFETCH(int, memory);
    QFETCH(quint32, first);
    QFETCH(quint32, last);
    QFETCH(int, count);

    // Only ids and lengths are checked here, so writeSequence gets a default TargetSet.
    const QVector<SequenceRequest> requests = write ? writeSequence(TargetSet(), memory) : readSequence(memory);
    QCOMPARE(requests.size(), count);
    QCOMPARE(requests.first().id, first);
    QCOMPARE(requests.last().id, last);
    // Every body has the catalogue's length, or the link would send garbage after it.
    for (const SequenceRequest &request : requests)
        QCOMPARE(request.body.size(), bodyLength(request.id));
}

void TestConfigSequences::requestBodiesCarryTheTargetSet()
{
    TargetSet set;
    // These distinctive values let the test find the set's contents inside the serialised request
    // bodies.
    set.calibConfig.alpha = 0.5f;
    set.fluidTables[3].viscosityCount = 7;
    const QVector<SequenceRequest> write = ramWriteRequests(set);
    // Expected order: hardware config, calib config, five calib tables, then five fluid tables,
    // which is twelve requests, as in the RAM write row above.
    QCOMPARE(ids(write), (QVector<quint32>{MSG_HW_CONFIG_SET, MSG_CALIB_CONFIG_SET, MSG_CALIB_TABLE_SET,
                                           MSG_CALIB_TABLE_SET, MSG_CALIB_TABLE_SET, MSG_CALIB_TABLE_SET,
                                           MSG_CALIB_TABLE_SET, MSG_FLUID_TABLE_SET, MSG_FLUID_TABLE_SET,
                                           MSG_FLUID_TABLE_SET, MSG_FLUID_TABLE_SET, MSG_FLUID_TABLE_SET}));
    QCOMPARE(recordFromBytes<qv__pc_link__calib_config_t>(write.at(1).body).alpha, 0.5f);
    // Request 10 is the fourth fluid table write (7 + 3), so it carries slot 3, and its body holds
    // that slot's index as well as the changed count.
    QCOMPARE(recordFromBytes<qv__pc_link__fluid_table_t>(write.at(10).body).viscosityCount, 7u);
    QCOMPARE(recordFromBytes<qv__pc_link__fluid_table_t>(write.at(10).body).fluidIndex, 3u);

    // Both halves of the read requests hold the slot number i as their single body word, first for
    // one run of kTableSlotCount slots and then for the next.
    const QVector<SequenceRequest> read = ramReadRequests();
    for (int i = 0; i < kTableSlotCount; ++i) {
        QCOMPARE(recordFromBytes<quint32>(read.at(i).body), quint32(i));
        QCOMPARE(recordFromBytes<quint32>(read.at(kTableSlotCount + i).body), quint32(i));
    }
}

// The memory column expects 1 for RAM table writes, 2 for the external messages, 3 for the
// internal ones, and 0 for answers classified as Other.
void TestConfigSequences::answers_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<quint32>("result");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("memory");
    QTest::addColumn<bool>("succeeded");

    using K = DecodedResponse::Kind;
    QTest::newRow("table write ok") << responseId(MSG_CALIB_TABLE_SET) << 0u << int(K::RamWriteAck) << 1 << true;
    // Any nonzero result word, here 2, makes an acknowledgement count as failed while keeping its
    // kind and memory.
    QTest::newRow("table write refused") << responseId(MSG_FLUID_TABLE_SET) << 2u << int(K::RamWriteAck) << 1 << false;
    QTest::newRow("store EXT") << responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM) << 0u << int(K::MemoryStore) << 2 << true;
    QTest::newRow("store INT refused") << responseId(MSG_CALIB_FLUID_DATA_TO_FLASH) << 3u << int(K::MemoryStore) << 3 << false;
    // The timed-out code is also a failing result, so a load answer carrying it does not succeed.
    QTest::newRow("load EXT timed out") << responseId(MSG_CALIB_FLUID_DATA_FROM_EEPROM) << kResultTimedOut
                                        << int(K::MemoryLoad) << 2 << false;
    QTest::newRow("load INT") << responseId(MSG_CALIB_FLUID_DATA_FROM_FLASH) << 0u << int(K::MemoryLoad) << 3 << true;
    QTest::newRow("live data") << responseId(MSG_GET_LIVE_DATA) << 0u << int(K::Other) << 0 << true;
    // A request id is not an answer, so it falls to Other even though its response counterpart is
    // a RAM write acknowledgement.
    QTest::newRow("a request id") << quint32(MSG_CALIB_TABLE_SET) << 0u << int(K::Other) << 0 << true;
}

void TestConfigSequences::answers()
{
    QFETCH(quint32, id);
    QFETCH(quint32, result);
    QFETCH(int, kind);
    QFETCH(int, memory);
    QFETCH(bool, succeeded);

    QByteArray body = resultBody(result);
    // Gives the decoder a body as large as the frame buffer, whatever record it chooses to read
    // for the id.
    body.resize(1024);
    TargetSet set;
    // Snapshot of the raw set bytes, so the final comparison catches a write to any field.
    const QByteArray before(reinterpret_cast<const char *>(&set), sizeof(TargetSet));
    const DecodedResponse decoded = decodeResponse(id, reinterpret_cast<const unsigned char *>(body.constData()), set);
    QCOMPARE(int(decoded.kind), kind);
    QCOMPARE(decoded.memory, memory);
    QCOMPARE(decoded.succeeded(), succeeded);
    // The result word is only checked for classified kinds; for Other rows the test expects
    // nothing from it.
    if (kind != int(DecodedResponse::Kind::Other))
        QCOMPARE(decoded.result, result);
    // Acknowledgements change nothing in the target set.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&set), sizeof(TargetSet)), before);
}

void TestConfigSequences::readRecordsLandInTheirSlots()
{
    TargetSet set;
    qv__pc_link__fluid_table_t fluid;
    // Slot 4 is the last valid slot; the record lands by its own fluidIndex, not by any position
    // in a sequence.
    fluid.fluidIndex = 4;
    setTextField(fluid.fluidName, "Slot four");
    QByteArray body = recordToBytes(fluid);
    DecodedResponse decoded = decodeResponse(responseId(MSG_FLUID_TABLE_GET),
                                             reinterpret_cast<const unsigned char *>(body.constData()), set);
    QVERIFY(decoded.succeeded());
    QCOMPARE(textField(set.fluidTables[4].fluidName), QByteArray("Slot four"));

    // A table naming no slot is refused and changes nothing.
    qv__pc_link__calib_table_t stray;
    // Curve index 5 is one past the last slot, so the record is still classified as RecordRead but
    // reported as failed.
    stray.curveIndex = 5;
    setTextField(stray.serialNumber, "stray");
    body = recordToBytes(stray);
    // A whole copy lets the test compare every byte after the refused record.
    const TargetSet unchanged = set;
    decoded = decodeResponse(responseId(MSG_CALIB_TABLE_GET), reinterpret_cast<const unsigned char *>(body.constData()), set);
    QCOMPARE(decoded.kind, DecodedResponse::Kind::RecordRead);
    QVERIFY(!decoded.succeeded());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&set), sizeof(TargetSet)),
             QByteArray(reinterpret_cast<const char *>(&unchanged), sizeof(TargetSet)));
}

void TestConfigSequences::deviceFieldsOnly()
{
    qv__pc_link__hardware_config_t mine;
    mine.calibSource = 2;
    mine.aivCount = 3;
    mine.masterCode = 1;
    qv__pc_link__hardware_config_t received;
    received.calibSource = 7;
    received.aivCount = 9;
    received.masterCode = 0x5A5A;
    received.crystalFactorPt100 = 1.02f;
    received.tempDacOffset = -0.5f;
    // Copies only the device-owned fields from received into mine.
    takeDeviceFields(mine, received);
    // calibSource and aivCount keep the PC's values, while masterCode and the two float factors
    // take the converter's.
    QCOMPARE(mine.calibSource, 2u);
    QCOMPARE(mine.aivCount, 3u);
    QCOMPARE(mine.masterCode, 0x5A5Au);
    QCOMPARE(mine.crystalFactorPt100, 1.02f);
    QCOMPARE(mine.tempDacOffset, -0.5f);

    // Every byte: the ten device words come from the converter, every other byte stays.
    constexpr int kDeviceWordOffsets[] = {4, 8, 12, 16, 20, 108, 112, 120, 124, 132};
    QByteArray ownBytes(int(sizeof mine), '\0');
    QByteArray sentBytes(int(sizeof received), '\0');
    for (int i = 0; i < ownBytes.size(); ++i) {
        // The two patterns differ at every index (i*7+1 against i*7+2), so each resulting byte
        // shows which side it came from.
        ownBytes[i] = char(i * 7 + 1);
        sentBytes[i] = char(i * 7 + 2);
    }
    std::memcpy(&mine, ownBytes.constData(), sizeof mine);
    std::memcpy(&received, sentBytes.constData(), sizeof received);
    takeDeviceFields(mine, received);
    const QByteArray after(reinterpret_cast<const char *>(&mine), int(sizeof mine));
    int taken = 0;
    for (int i = 0; i < after.size(); ++i) {
        // Rounds the byte index down to its word offset, for example byte 110 gives 108, which is
        // a device word.
        const int word = i - i % 4;
        const bool device = std::find(std::begin(kDeviceWordOffsets), std::end(kDeviceWordOffsets), word)
            != std::end(kDeviceWordOffsets);
        taken += device;
        QVERIFY2(after.at(i) == (device ? sentBytes : ownBytes).at(i),
                 qPrintable(QStringLiteral("byte %1 should be %2").arg(i).arg(device ? "the converter's" : "kept")));
    }
    // Exactly 40 bytes, ten words of four, must have come from the converter.
    QCOMPARE(taken, 40);
}

QTEST_GUILESS_MAIN(TestConfigSequences)
#include "tst_config_sequences.moc"
