/*
 * Checks the factory arithmetic helpers against hand-worked numbers using Qt's data-driven tests:
 * each `_data` slot builds a table of named rows, and its partner slot fetches one row's columns
 * and compares the results. The tables cover the master code (hex text, single bits and the stored
 * 32-bit word), DAC code estimation, gain and offset from two adjusted points, the code for a
 * wanted output, crystal correction factors and ppm offsets, and the packed CAN settings word with
 * its identifier text. Rows are independent, and each body reads only its own row.
 */
#include "calc/can_settings.h"
#include "calc/crystal_factors.h"
#include "calc/dac_adjustment.h"
#include "calc/master_code.h"

#include <QtTest>

#include <cmath>
#include <limits>

// The factory arithmetic against numbers worked out by hand.
class TstExpertArithmetic : public QObject
{
    Q_OBJECT

private slots:
    void codeText_data();
    void codeText();
    void codeBits_data();
    void codeBits();
    void storedWords_data();
    void storedWords();

    void estimate_data();
    void estimate();
    void gainOffset_data();
    void gainOffset();
    void refusedGainOffset_data();
    void refusedGainOffset();
    void codeForOutput_data();
    void codeForOutput();

    void crystalFactors_data();
    void crystalFactors();

    void canEncoding_data();
    void canEncoding();
    void canIdentifierText_data();
    void canIdentifierText();
};

void TstExpertArithmetic::codeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("code");
    QTest::newRow("7f") << "7f" << true << 0x7Fu;
    QTest::newRow("7F") << "7F" << true << 0x7Fu;
    QTest::newRow("0") << "0" << true << 0u;
    // `formatCode` drops leading zeros and writes upper-case hex, so "015" parses to 0x15 and
    // comes back as "15", just as `QString::number(code, 16).toUpper()` does in the body.
    QTest::newRow("leading zeros") << "015" << true << 0x15u;
    // Codes above 0x7F are refused even though they are valid hex. A value too long for 32 bits
    // and a signed value also fail rather than wrapping.
    QTest::newRow("80 too large") << "80" << false << 0u;
    QTest::newRow("FFFFFFFFF overflow") << "FFFFFFFFF" << false << 0u;
    QTest::newRow("not hex") << "7g" << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
    QTest::newRow("negative") << "-1" << false << 0u;
}

void TstExpertArithmetic::codeText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint32, code);
    // 0xDEAD is a sentinel: the next check proves that a failed parse leaves the output untouched
    // and that a good parse overwrites it.
    quint32 parsed = 0xDEAD;
    QCOMPARE(MasterCode::parseCode(text, &parsed), valid);
    QCOMPARE(parsed, valid ? code : 0xDEADu);
    // Round trip: a parsed code must format back the same way, so "7f" and "7F" both end as "7F".
    if (valid)
        QCOMPARE(MasterCode::formatCode(parsed), QString::number(code, 16).toUpper());
}

void TstExpertArithmetic::codeBits_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<quint32>("bit");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<quint32>("expected");
    QTest::addColumn<QString>("text");
    // `withBit` only sets or clears the one bit: 0x15 with the CAN bit becomes 0x35, setting it
    // again keeps 0x35, and clearing a bit that is absent leaves 0x01 alone.
    QTest::newRow("CAN on 0x15") << 0x15u << MasterCode::kCan << true << 0x35u << "35";
    QTest::newRow("CAN again") << 0x35u << MasterCode::kCan << true << 0x35u << "35";
    QTest::newRow("4-20mA off") << 0x7Fu << MasterCode::kCurrentOutput << false << 0x3Fu << "3F";
    QTest::newRow("clear absent bit") << 0x01u << MasterCode::kPt100 << false << 0x01u << "1";
    QTest::newRow("from zero") << 0u << MasterCode::kSmartFunction << true << 0x10u << "10";
}

void TstExpertArithmetic::codeBits()
{
    QFETCH(quint32, code);
    QFETCH(quint32, bit);
    QFETCH(bool, enabled);
    QFETCH(quint32, expected);
    QFETCH(QString, text);
    const quint32 result = MasterCode::withBit(code, bit, enabled);
    QCOMPARE(result, expected);
    QCOMPARE(MasterCode::formatCode(result), text);
}

void TstExpertArithmetic::storedWords_data()
{
    QTest::addColumn<bool>("led");
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<quint32>("written");
    QTest::addColumn<quint32>("expected");
    // `storeCode` replaces only the low byte, keeps bits 8 to 15 and clears the upper half. So
    // 0x00012300 with 0x15 gives 0x00002315, and 0x17F with 0x35 keeps its 0x100 to give 0x135.
    QTest::newRow("code over 0x00012300") << false << 0x00012300u << 0x15u << 0x00002315u;
    QTest::newRow("code keeps LED bit") << false << 0x0000017Fu << 0x35u << 0x00000135u;
    // `storeLedMode` works the other way round: the low code byte survives and everything above it
    // comes from the written mode. So 0xFFFF0235 with the black mode becomes 0x135, and writing 0
    // over 0x135 leaves 0x35.
    QTest::newRow("black over 0x35") << true << 0x00000035u << MasterCode::kLedBlackMode << 0x00000135u;
    QTest::newRow("normal over 0x135") << true << 0x00000135u << 0u << 0x00000035u;
    QTest::newRow("LED clears high bits") << true << 0xFFFF0235u << MasterCode::kLedBlackMode << 0x00000135u;
}

void TstExpertArithmetic::storedWords()
{
    QFETCH(bool, led);
    QFETCH(quint32, stored);
    QFETCH(quint32, written);
    QFETCH(quint32, expected);
    const quint32 result = led ? MasterCode::storeLedMode(stored, written) : MasterCode::storeCode(stored, written);
    // Compared as hex text so that a failure prints readable hex words instead of decimals.
    QCOMPARE(QString::number(result, 16), QString::number(expected, 16));
}

void TstExpertArithmetic::estimate_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("current");
    QTest::addColumn<int>("estimate");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    // The rows fit 6245.5 codes per volt and 3122.75 per milliamp, with the value first cut to a
    // whole number and the product truncated. So 2.9 V counts as 2 V (12491), and 5 mA gives
    // 15613.75, stored as 15613. The window is the estimate plus or minus 15000, clamped to
    // 0..65535, so 12491 gives 0..27491.
    QTest::newRow("10 V") << 10.0 << false << 62455 << 47455 << 65535;
    QTest::newRow("4 mA") << 4.0 << true << 12491 << 0 << 27491;
    QTest::newRow("20 mA") << 20.0 << true << 62455 << 47455 << 65535;
    QTest::newRow("2 V") << 2.0 << false << 12491 << 0 << 27491;
    QTest::newRow("truncated 2.9 V") << 2.9 << false << 12491 << 0 << 27491;
    QTest::newRow("0") << 0.0 << false << 0 << 0 << 15000;
    QTest::newRow("just above the low edge") << 5.0 << true << 15613 << 613 << 30613;
    // Beyond the DAC a voltage output starts at the DAC's end instead of a code that wraps.
    QTest::newRow("20 V held at the DAC end") << 20.0 << false << 65535 << 50535 << 65535;
}

void TstExpertArithmetic::estimate()
{
    QFETCH(double, value);
    QFETCH(bool, current);
    QFETCH(int, estimate);
    QFETCH(int, low);
    QFETCH(int, high);
    const int e = DacAdjustment::estimateCode(value, current);
    QCOMPARE(e, estimate);
    // `codeRange` is fed the estimate just computed, so each row also checks the search window
    // around its own start code.
    const DacAdjustment::Range r = DacAdjustment::codeRange(e);
    QCOMPARE(r.low, low);
    QCOMPARE(r.high, high);
}

void TstExpertArithmetic::gainOffset_data()
{
    QTest::addColumn<double>("lowerValue");
    QTest::addColumn<int>("lowerCode");
    QTest::addColumn<double>("upperValue");
    QTest::addColumn<int>("upperCode");
    QTest::addColumn<double>("lowerVolts");
    QTest::addColumn<double>("upperVolts");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("offset");
    // The rows fit volts = code x 2.5 / 65535, gain = volt difference / value difference, and
    // offset = lowerValue - lowerVolts / gain, so the offset is in the units of the value. Here
    // 12491 and 62455 give 0.476501 V and 2.38251 V, gain 1.906009 / 8 = 0.238251, and offset 2 -
    // 2.000 = 0. For 4-20 mA the offset is 4 - 3.91837 = 0.0816327.
    QTest::newRow("2 V and 10 V") << 2.0 << 12491 << 10.0 << 62455 << 0.476501 << 2.38251 << 0.238251 << 0.0;
    // Upper point never adjusted: the default (10, 2.3825054) takes its place.
    QTest::newRow("upper default") << 2.0 << 12491 << 17.0 << 0 << 0.476501 << 2.3825054 << 0.238251 << 0.0;
    // Lower default (0, 0.057488363) with an adjusted 10 V point: 2.324992 / 10 V.
    QTest::newRow("lower default") << 5.0 << 0 << 10.0 << 62455 << 0.0574884 << 2.38251 << 0.2325017 << -0.2472600;
    // 4 mA at 12000 and 20 mA at 61000: 0.457771 V and 2.327000 V, gain 0.116827 V/mA.
    QTest::newRow("4-20 mA") << 4.0 << 12000 << 20.0 << 61000 << 0.457771 << 2.32700 << 0.116827 << 0.0816327;
}

void TstExpertArithmetic::gainOffset()
{
    QFETCH(double, lowerValue);
    QFETCH(int, lowerCode);
    QFETCH(double, upperValue);
    QFETCH(int, upperCode);
    QFETCH(double, lowerVolts);
    QFETCH(double, upperVolts);
    QFETCH(double, gain);
    QFETCH(double, offset);
    const auto r = DacAdjustment::gainOffset(lowerValue, lowerCode, upperValue, upperCode);
    QVERIFY(r.valid);
    // On failure each check prints the result to nine significant digits, so a corrected expected
    // value can be read off directly.
    QVERIFY2(std::fabs(r.lowerVolts - lowerVolts) < 1e-6, qPrintable(QString::number(r.lowerVolts, 'g', 9)));
    QVERIFY2(std::fabs(r.upperVolts - upperVolts) < 1e-5, qPrintable(QString::number(r.upperVolts, 'g', 9)));
    QVERIFY2(std::fabs(r.gain - gain) < 1e-6, qPrintable(QString::number(r.gain, 'g', 9)));
    QVERIFY2(std::fabs(r.offset - offset) < 1e-5, qPrintable(QString::number(r.offset, 'g', 9)));
}

void TstExpertArithmetic::refusedGainOffset_data()
{
    QTest::addColumn<double>("lowerValue");
    QTest::addColumn<int>("lowerCode");
    QTest::addColumn<double>("upperValue");
    QTest::addColumn<int>("upperCode");
    // Equal values or equal codes leave no slope to take. A lower 10 against an unadjusted upper
    // point meets the default upper value 10, which is the equal-values case again.
    QTest::newRow("equal values") << 5.0 << 20000 << 5.0 << 30000;
    QTest::newRow("equal codes") << 4.0 << 30000 << 20.0 << 30000;
    QTest::newRow("lower 10 against upper default") << 10.0 << 20000 << 3.0 << 0;
    QTest::newRow("NaN value") << std::numeric_limits<double>::quiet_NaN() << 20000 << 10.0 << 60000;
    QTest::newRow("infinite value") << std::numeric_limits<double>::infinity() << 20000 << 10.0 << 60000;
}

void TstExpertArithmetic::refusedGainOffset()
{
    QFETCH(double, lowerValue);
    QFETCH(int, lowerCode);
    QFETCH(double, upperValue);
    QFETCH(int, upperCode);
    const auto r = DacAdjustment::gainOffset(lowerValue, lowerCode, upperValue, upperCode);
    // A refusal must also zero gain and offset. Both are float, hence the 0.0f comparisons.
    QVERIFY(!r.valid);
    QCOMPARE(r.gain, 0.0f);
    QCOMPARE(r.offset, 0.0f);
}

void TstExpertArithmetic::codeForOutput_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<float>("gain");
    QTest::addColumn<float>("offset");
    QTest::addColumn<quint32>("code");
    // The rows fit code = (value - offset) x gain x 65535 / 2.5, truncated and clamped to
    // 0..65535. So 4 with gain 0.1 and offset 1 gives 0.3 V and 7864.2, stored as 7864, while 0
    // with offset 1 gives a negative voltage and is held at 0.
    QTest::newRow("2 V on the ideal line") << 2.0 << 0.238251f << 0.0f << 12491u;
    QTest::newRow("10 V") << 10.0 << 0.238251f << 0.0f << 62455u;
    QTest::newRow("offset moves the code") << 4.0 << 0.1f << 1.0f << 7864u;
    QTest::newRow("below zero held at 0") << 0.0 << 0.1f << 1.0f << 0u;
    QTest::newRow("beyond the DAC held at its end") << 30.0 << 0.238251f << 0.0f << 65535u;
    QTest::newRow("no gain gives 0") << 10.0 << 0.0f << 0.0f << 0u;
    QTest::newRow("NaN wanted value gives 0") << std::numeric_limits<double>::quiet_NaN() << 0.2f << 0.0f << 0u;
}

void TstExpertArithmetic::codeForOutput()
{
    QFETCH(double, value);
    QFETCH(float, gain);
    QFETCH(float, offset);
    QFETCH(quint32, code);
    QCOMPARE(DacAdjustment::codeForOutput(value, gain, offset), code);
}

void TstExpertArithmetic::crystalFactors_data()
{
    using S = CrystalFactors::Status;
    QTest::addColumn<bool>("frequency");
    QTest::addColumn<double>("nominal");
    QTest::addColumn<double>("measured");
    QTest::addColumn<double>("current");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Factor rows fit current x nominal / measured: 100 / 100.5 = 0.995025 and 5 / 4.9 = 1.02041.
    // Frequency rows fit current plus (nominal - measured) / measured in ppm, so 1000 against
    // 1000.1 gives -99.99.
    QTest::newRow("PT100 100/100.5") << false << 100.0 << 100.5 << 1.0 << int(S::Ok) << "0.995025";
    QTest::newRow("PT100 from a factor") << false << 100.0 << 100.0 << 1.01 << int(S::Ok) << "1.01";
    QTest::newRow("analog 5 V read 4.9") << false << 5.0 << 4.9 << 1.0 << int(S::Ok) << "1.02041";
    QTest::newRow("frequency -99.99 ppm") << true << 1000.0 << 1000.1 << 0.0 << int(S::Ok) << "-99.99";
    // The live record carries single precision: 1000.1 arrives as 1000.0999756.
    QTest::newRow("frequency from a float") << true << 1000.0 << double(1000.1f) << 0.0 << int(S::Ok) << "-99.9656";
    QTest::newRow("frequency keeps 50 ppm") << true << 1000.0 << 1000.0 << 50.0 << int(S::Ok) << "50";
    // A measurement that is NaN, infinite or 0 counts as not measured. A zero or negative
    // reference, a NaN stored value, or a result beyond float range (1e5 / 1e-300) counts as a bad
    // result.
    QTest::newRow("PT100 NaN") << false << 100.0 << nan << 1.0 << int(S::NotMeasured) << "";
    QTest::newRow("PT100 measured 0") << false << 100.0 << 0.0 << 1.0 << int(S::NotMeasured) << "";
    QTest::newRow("frequency measured 0") << true << 1000.0 << 0.0 << 0.0 << int(S::NotMeasured) << "";
    QTest::newRow("frequency infinite") << true << 1000.0 << std::numeric_limits<double>::infinity() << 0.0
                                        << int(S::NotMeasured) << "";
    QTest::newRow("nominal 0 would freeze the factor") << false << 0.0 << 100.0 << 1.0 << int(S::BadResult) << "";
    QTest::newRow("negative reference") << false << -5.0 << 4.9 << 1.0 << int(S::BadResult) << "";
    QTest::newRow("stored factor NaN") << false << 100.0 << 100.0 << nan << int(S::BadResult) << "";
    QTest::newRow("frequency nominal 0") << true << 0.0 << 1000.0 << 0.0 << int(S::BadResult) << "";
    QTest::newRow("beyond float") << false << 1e5 << 1e-300 << 1.0 << int(S::BadResult) << "";
}

void TstExpertArithmetic::crystalFactors()
{
    QFETCH(bool, frequency);
    QFETCH(double, nominal);
    QFETCH(double, measured);
    QFETCH(double, current);
    QFETCH(int, status);
    QFETCH(QString, shown);
    const auto r = frequency ? CrystalFactors::frequencyOffsetPpm(nominal, measured, current)
                             : CrystalFactors::factor(nominal, measured, current);
    QCOMPARE(int(r.status), status);
    // The shown text is checked only for Ok rows, which is why failing rows leave it empty. The
    // 'g' format with 6 digits matches the table's rounding.
    if (r.status == CrystalFactors::Status::Ok)
        QCOMPARE(QString::number(r.value, 'g', 6), shown);
}

void TstExpertArithmetic::canEncoding_data()
{
    QTest::addColumn<quint32>("identifier");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<quint32>("settings");
    // The rows fit the baud index in the top four bits over the identifier in the low bits, so
    // 2047 at index 3 gives 0x300007FF. The index is the item's position in `baudRateItems()`, so
    // reordering that list changes every stored word.
    QTest::newRow("2047 at 125 kBd") << 2047u << "125 kBd" << 0x300007FFu;
    QTest::newRow("0x123 at 1 MBd") << 0x123u << "1 MBd" << 0x10000123u;
    QTest::newRow("0 at 500 kBd") << 0u << "500 kBd" << 0u;
    QTest::newRow("0x100 at 33,333 kBd") << 0x100u << "33,333 kBd" << 0x70000100u;
}

void TstExpertArithmetic::canEncoding()
{
    QFETCH(quint32, identifier);
    QFETCH(QString, baud);
    QFETCH(quint32, settings);
    // `indexOf` returns -1 for a text missing from the list, and the next check stops the row
    // before `encode` sees it.
    const int index = CanSettings::baudRateItems().indexOf(baud);
    QVERIFY(index >= 0);
    QCOMPARE(CanSettings::encode(identifier, index), settings);
    // Decoding must give back both inputs, identifier and list position.
    QCOMPARE(CanSettings::identifier(settings), identifier);
    QCOMPARE(CanSettings::baudIndex(settings), index);
}

void TstExpertArithmetic::canIdentifierText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("inRange");
    QTest::newRow("2047") << "2047" << 10 << true << 2047u << true;
    // Parsing and range are reported separately: 2048 and 0x800 both parse but lie past 2047, the
    // largest identifier the rows accept.
    QTest::newRow("2048") << "2048" << 10 << true << 2048u << false;
    QTest::newRow("7ff") << "7ff" << 16 << true << 2047u << true;
    QTest::newRow("800") << "800" << 16 << true << 2048u << false;
    QTest::newRow("empty") << "" << 10 << false << 0u << false;
    QTest::newRow("hex in decimal") << "7f" << 10 << false << 0u << false;
}

void TstExpertArithmetic::canIdentifierText()
{
    QFETCH(QString, text);
    QFETCH(int, base);
    QFETCH(bool, parsed);
    QFETCH(quint32, value);
    QFETCH(bool, inRange);
    quint32 v = 0;
    bool range = false;
    QCOMPARE(CanSettings::parseIdentifier(text, base, &v, &range), parsed);
    // The range flag only counts after a successful parse, so it is not compared otherwise.
    if (parsed) {
        QCOMPARE(v, value);
        QCOMPARE(range, inRange);
    }
}

QTEST_GUILESS_MAIN(TstExpertArithmetic)
#include "tst_expert_arithmetic.moc"
