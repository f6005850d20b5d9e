/*
 * Checks the fixed-size device records against the catalogue's body lengths and their
 * byte-for-byte round trip. It also checks the fixed text-field rule, TargetSet's cleared
 * defaults, its slot setters and its configuration setters. Round trips use a position-dependent
 * byte pattern, so any shifted, dropped or reordered field changes the result. Raw-byte
 * comparisons around refused setter calls show that a failing call leaves the whole block
 * untouched.
 */
#include "link/device_records.h"
#include "link/message_catalogue.h"
#include "link/target_set.h"

#include <QtTest>

#include <cstring>

namespace {

// Bytes that differ in every position, so a shifted or dropped field shows.
QByteArray patterned(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

template <typename Record>
QByteArray roundTrip(const QByteArray &bytes)
{
    // Parses the bytes into the record and serialises them again; equal output means every byte
    // maps to a field in place.
    return recordToBytes(recordFromBytes<Record>(bytes));
}

quint32 bitsOf(float f)
{
    // Copying into a word compares exact bit patterns, so float comparison rules cannot hide a
    // different value.
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

} // namespace

class TestDeviceRecords : public QObject
{
    Q_OBJECT
private slots:
    void recordsMatchCatalogue_data();
    void recordsMatchCatalogue();
    void emptyTablesKeepZeroTails();
    void textFieldRule_data();
    void textFieldRule();
    void targetSetDefaults();
    void targetSetSlots();
    void aivList();
    void scalingSetters();
    void updateRateTruncates_data();
    void updateRateTruncates();
};

void TestDeviceRecords::recordsMatchCatalogue_data()
{
    QTest::addColumn<quint32>("responseId");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("roundTripped");
    // The data function performs the round trip for each record type through a function pointer,
    // so the test function only compares byte arrays.
    const auto row = [](const char *name, quint32 id, int size, QByteArray (*trip)(const QByteArray &)) {
        QTest::newRow(name) << id << size << trip(patterned(size));
    };
    // Each row pairs a response id with the byte size of the record it carries.
    row("live data", 0x81, 116, roundTrip<qv__pc_link__live_data_t>);
    row("forcing", 0x82, 48, roundTrip<qv__pc_link__force_measurement_data_t>);
    row("identification", 0x83, 80, roundTrip<qv__pc_link__get_id_data_t>);
    row("hardware config", 0x84, 136, roundTrip<qv__pc_link__hardware_config_t>);
    row("result", 0x85, 4, roundTrip<qv__pc_link__result_t>);
    row("calib table", 0x88, 944, roundTrip<qv__pc_link__calib_table_t>);
    row("fluid table", 0x8A, 624, roundTrip<qv__pc_link__fluid_table_t>);
    row("calib config", 0x90, 108, roundTrip<qv__pc_link__calib_config_t>);
}

void TestDeviceRecords::recordsMatchCatalogue()
{
    QFETCH(quint32, responseId);
    QFETCH(int, size);
    QFETCH(QByteArray, roundTripped);
    // The catalogue length must equal the record size, and the round trip must return the pattern
    // unchanged.
    QCOMPARE(bodyLength(responseId), size);
    QCOMPARE(roundTripped, patterned(size));
}

void TestDeviceRecords::emptyTablesKeepZeroTails()
{
    qv__pc_link__calib_table_t table;
    table.curveIndex = 3;
    // One point only, so everything after the first point must stay zero.
    table.pointCount = 1;
    table.points[0] = {10.0f, 2.5f, 150.0f};
    setTextField(table.serialNumber, "SN-1");
    const QByteArray bytes = recordToBytes(table);
    QCOMPARE(bytes.size(), 944);
    // The serial number takes bytes 16 to 47, zero-padded after "SN-1". The next 128 bytes stay
    // zero. Points start at 176, twelve bytes each, so 176 + 64 × 12 = 944.
    QCOMPARE(bytes.mid(16, 32), QByteArray("SN-1") + QByteArray(28, '\0'));
    QCOMPARE(bytes.mid(48, 128), QByteArray(128, '\0'));
    QCOMPARE(bytes.mid(176 + 12), QByteArray(63 * 12, '\0'));
    // Parsing and serialising the table again must give back the same 944 bytes.
    QCOMPARE(recordToBytes(recordFromBytes<qv__pc_link__calib_table_t>(bytes)), bytes);
}

void TestDeviceRecords::textFieldRule_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("stored");
    // At most 31 characters are kept and the rest of the field is zero, so 32 or 40 characters are
    // cut to 31.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("short") << QByteArray("K-200") << QByteArray("K-200");
    QTest::newRow("31 characters") << QByteArray(31, 'a') << QByteArray(31, 'a');
    QTest::newRow("32 characters") << QByteArray(32, 'b') << QByteArray(31, 'b');
    QTest::newRow("40 characters") << QByteArray("0123456789012345678901234567890123456789")
                                   << QByteArray("0123456789012345678901234567890");
}

void TestDeviceRecords::textFieldRule()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, stored);
    char field[kTextFieldSize];
    // Prefilling with 'x' shows any byte that setTextField leaves unwritten.
    std::memset(field, 'x', sizeof field);
    setTextField(field, text);
    const QByteArray raw(field, kTextFieldSize);
    // The stored text must be followed by zeros up to the end of the field, with no 'x' left.
    QCOMPARE(raw, stored + QByteArray(kTextFieldSize - stored.size(), '\0'));
    QCOMPARE(::textField(field), stored);
}

void TestDeviceRecords::targetSetDefaults()
{
    TargetSet set;
    // Filling the set with 0x5A first means each checked default must be written by clearTargetSet
    // itself.
    std::memset(static_cast<void *>(&set), 0x5A, sizeof set);
    set.clearTargetSet();
    QCOMPARE(set.hwConfig.crystalFactorPt100, 1.0f);
    QCOMPARE(set.hwConfig.crystalFactorAnalogTemp, 1.0f);
    // The gains and offsets are compared as raw bit patterns, so an exact constant is required.
    QCOMPARE(bitsOf(set.hwConfig.flowDacGain), 0x3E6E14EDu);
    QCOMPARE(bitsOf(set.hwConfig.tempDacGain), 0x3E6E14EDu);
    QCOMPARE(bitsOf(set.hwConfig.flowDacOffset), 0xBE7D31B8u);
    QCOMPARE(bitsOf(set.hwConfig.tempDacOffset), 0xBE7D31B8u);
    QCOMPARE(set.hwConfig.flowDacReserve, 1u);
    QCOMPARE(set.hwConfig.tempDacReserve, 1u);
    QCOMPARE(set.hwConfig.crystalFactorReserve, 0.0f);
    QCOMPARE(set.calibConfig.method, 0u);
    // Each slot's index equals its position, and every calib table starts with no points.
    for (int i = 0; i < kTableSlotCount; ++i) {
        QCOMPARE(set.fluidTables[i].fluidIndex, quint32(i));
        QCOMPARE(set.calibTables[i].curveIndex, quint32(i));
        QCOMPARE(set.calibTables[i].pointCount, 0u);
    }
    // The identification data and calib config are cleared to all-zero bytes.
    QCOMPARE(recordToBytes(set.idData), QByteArray(80, '\0'));
    QCOMPARE(recordToBytes(set.calibConfig), QByteArray(108, '\0'));
}

void TestDeviceRecords::targetSetSlots()
{
    TargetSet set;
    qv__pc_link__calib_table_t calib;
    calib.curveIndex = 4;
    calib.pointCount = 2;
    // Setters place a table by the index inside the record, so slot 4 changes and slot 3 keeps
    // zero points.
    QVERIFY(set.setTargetCalibTable(calib));
    QCOMPARE(set.calibTables[4].pointCount, 2u);
    QCOMPARE(set.calibTables[3].pointCount, 0u);

    qv__pc_link__fluid_table_t fluid;
    fluid.fluidIndex = 1;
    fluid.viscosityCount = 5;
    QVERIFY(set.setTargetFluidTable(fluid));
    QCOMPARE(set.fluidTables[1].viscosityCount, 5u);

    // An index outside the five slots must not write past the block.
    const QByteArray before(reinterpret_cast<const char *>(&set), sizeof set);
    calib.curveIndex = 5;
    // An all-ones index is refused in the same way as one just past the last slot.
    fluid.fluidIndex = 0xFFFFFFFF;
    QVERIFY(!set.setTargetCalibTable(calib));
    QVERIFY(!set.setTargetFluidTable(fluid));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&set), sizeof set), before);
}

void TestDeviceRecords::aivList()
{
    TargetSet set;
    // Eleven entries, one more than the largest accepted count of 10.
    qv__pc_link__ain_t_table_entry_t entries[11];
    for (int i = 0; i < 11; ++i)
        entries[i] = {float(i), float(10 * i)};
    QVERIFY(set.setAIVList(entries, 3));
    QCOMPARE(set.hwConfig.aivCount, 3u);
    // Entry 2 is {2, 20}, so its temperature member holds 20.
    QCOMPARE(set.hwConfig.aivTable[2].temperature, 20.0f);

    const QByteArray before = recordToBytes(set.hwConfig);
    // A count of 11, a negative count and a null list are all refused, and the hardware config
    // stays byte-identical.
    QVERIFY(!set.setAIVList(entries, 11));
    QVERIFY(!set.setAIVList(entries, -1));
    QVERIFY(!set.setAIVList(nullptr, 2));
    QCOMPARE(recordToBytes(set.hwConfig), before);
    // Ten entries, the upper bound, are accepted.
    QVERIFY(set.setAIVList(entries, 10));
    QCOMPARE(set.hwConfig.aivCount, 10u);
}

void TestDeviceRecords::scalingSetters()
{
    // Groups announce (lower output, upper output, value at lower, value at upper).
    TargetSet set;
    // For example, flow frequency (1, 2, 3, 4) becomes freqOutFreqMin 1, freqOutFreqMax 2,
    // freqOutFlowMin 3 and freqOutFlowMax 4.
    set.setFlowFreqScaling(1, 2, 3, 4);
    set.setFlowVoltScaling(5, 6, 7, 8);
    set.setTempVoltScaling(9, 10, 11, 12);
    const auto &c = set.calibConfig;
    QCOMPARE((QList<float>{c.analogFlowMin, c.analogFlowMax, c.analogFlowOutMin, c.analogFlowOutMax}),
             (QList<float>{7, 8, 5, 6}));
    QCOMPARE((QList<float>{c.freqOutFlowMin, c.freqOutFlowMax, c.freqOutFreqMin, c.freqOutFreqMax}),
             (QList<float>{3, 4, 1, 2}));
    QCOMPARE((QList<float>{c.analogTempMin, c.analogTempMax, c.analogTempOutMin, c.analogTempOutMax}),
             (QList<float>{11, 12, 9, 10}));
}

void TestDeviceRecords::updateRateTruncates_data()
{
    QTest::addColumn<float>("rate");
    QTest::addColumn<quint32>("stored");
    // Rates are truncated toward zero, and negative or NaN rates are stored as 0.
    QTest::newRow("whole") << 250.0f << 250u;
    // 99.9 is stored as 99, not rounded up to 100.
    QTest::newRow("fraction") << 99.9f << 99u;
    QTest::newRow("negative") << -5.0f << 0u;
    QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << 0u;
}

void TestDeviceRecords::updateRateTruncates()
{
    QFETCH(float, rate);
    QFETCH(quint32, stored);
    TargetSet set;
    set.setUpdateRate(rate);
    QCOMPARE(set.calibConfig.updateRate, stored);
}

QTEST_GUILESS_MAIN(TestDeviceRecords)
#include "tst_device_records.moc"
