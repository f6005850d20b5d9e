/*
 * Unit tests for the configuration comparison and its text, the answer-silence tracker and the
 * read-back sequence. The comparison tests change one field in a copy of filledSet(), compare that
 * copy as the converter against a fresh filledSet() as the reference, and check the single
 * difference's page and its line, converter value first. AnswerSilence runs on a clock that the
 * test advances by hand. ReadBack is fed answer ids and bodies directly, with no link or port.
 */
#include "link/answer_silence.h"
#include "link/config_diff.h"
#include "link/message_catalogue.h"
#include "link/read_back.h"

#include <QtTest>

#include <cmath>
#include <functional>

using Change = std::function<void(TargetSet &)>;
// Registered so that a std::function can be a QTest data column.
Q_DECLARE_METATYPE(Change)

namespace {

// A configuration with some of everything in use, so a change anywhere is a change in use.
TargetSet filledSet()
{
    // Each table touched here gets a count that covers the changed entries, so those entries lie
    // within the used range.
    TargetSet set;
    set.calibConfig.alpha = 0.25f;
    set.calibConfig.minFrequency = 1.5f;
    set.hwConfig.aivCount = 2;
    set.hwConfig.aivTable[1] = {10.0f, 150.0f};
    set.hwConfig.masterCode = 0x7F;
    set.calibTables[1].pointCount = 3;
    set.calibTables[1].points[2] = {70.0f, 1.25f, 145.125f};
    setTextField(set.calibTables[1].serialNumber, "SN-1");
    set.fluidTables[0].viscosityCount = 2;
    set.fluidTables[0].viscosityPoints[1] = {40.0f, 32.5f};
    setTextField(set.fluidTables[0].fluidName, "HLP 32");
    return set;
}

} // namespace

class TestConfigDiff : public QObject
{
    Q_OBJECT
private slots:
    void sameSetsDoNotDiffer();
    void namesTheField_data();
    void namesTheField();
    void scopes();
    void summaryKeepsAHandfulOfLines();
    void floatTextIsShortestExact_data();
    void floatTextIsShortestExact();
    void silenceBetweenAnswers();
    void readBackTakesOnlyItsAnswers();
};

void TestConfigDiff::sameSetsDoNotDiffer()
{
    QVERIFY(ConfigDiff::compare(filledSet(), filledSet(), ConfigDiff::Scope::Written).isEmpty());
    // Points past both counts and bytes after a text's end are unused by the converter.
    TargetSet other = filledSet();
    // points[10] lies past pointCount 3, viscosityPoints[5] past viscosityCount 2, and
    // serialNumber[20] after the end of "SN-1".
    other.calibTables[1].points[10].kFactor = 99.0f;
    other.fluidTables[0].viscosityPoints[5].value = 3.0f;
    other.calibTables[1].serialNumber[20] = 'x';
    QVERIFY(ConfigDiff::compare(other, filledSet(), ConfigDiff::Scope::Written).isEmpty());
}

void TestConfigDiff::namesTheField_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("line");

    // The converter holds the changed value and the reference holds filledSet's, so the line reads
    // 0.25000003 -> 0.25.
    QTest::newRow("float one bit apart")
        << Change([](TargetSet &s) { s.calibConfig.alpha = std::nextafter(0.25f, 1.0f); })
        << "Settings" << "calibration configuration alpha: 0.25000003 -> 0.25";
    QTest::newRow("with its unit")
        << Change([](TargetSet &s) { s.calibConfig.minFrequency = 2.0f; })
        << "Settings" << "calibration configuration minFrequency: 2 Hz -> 1.5 Hz";
    // filledSet never sets canSettings, so the reference side shows 0x0.
    QTest::newRow("can settings in hex")
        << Change([](TargetSet &s) { s.calibConfig.canSettings = 0x1F; })
        << "CAN" << "calibration configuration canSettings: 0x1f -> 0x0";
    // Indexes are shown from 1: aivTable[1] is "point 2", and further down
    // calibTables[1].points[2] is "curve 2 point 3".
    QTest::newRow("analog input point")
        << Change([](TargetSet &s) { s.hwConfig.aivTable[1].temperature = -12.5f; })
        << "Settings" << "hardware configuration analog input point 2 temperature: -12.5 °C -> 150 °C";
    QTest::newRow("calibration point")
        << Change([](TargetSet &s) { s.calibTables[1].points[2].kFactor = 117.25f; })
        << "Calibration Data" << "calibration curve 2 point 3 kFactor: 117.25 pulses/l -> 145.125 pulses/l";
    QTest::newRow("text")
        << Change([](TargetSet &s) { setTextField(s.fluidTables[0].fluidName, "Old"); })
        << "Fluid Data" << "fluid table 1 fluidName: \"Old\" -> \"HLP 32\"";
    QTest::newRow("nan is not a number's bits")
        << Change([](TargetSet &s) { s.fluidTables[0].viscosityPoints[1].value = NAN; })
        << "Fluid Data" << "fluid table 1 viscosity point 2 viscosity: nan mm²/s -> 32.5 mm²/s";
    QTest::newRow("master code")
        << Change([](TargetSet &s) { s.hwConfig.masterCode = 0x3F; })
        << "Expert settings" << "hardware configuration masterCode: 0x3f -> 0x7f";
}

void TestConfigDiff::namesTheField()
{
    QFETCH(Change, change);
    QFETCH(QString, page);
    QFETCH(QString, line);
    TargetSet converter = filledSet();
    // Only the converter copy changes; the reference is a fresh filledSet().
    change(converter);
    const QVector<FieldDifference> differences = ConfigDiff::compare(converter, filledSet(), ConfigDiff::Scope::Written);
    // Exactly one difference proves that the change touched nothing else.
    QCOMPARE(differences.size(), 1);
    QCOMPARE(differences.first().page, page);
    QCOMPARE(ConfigDiff::line(differences.first()), line);
}

void TestConfigDiff::scopes()
{
    TargetSet converter = filledSet();
    converter.hwConfig.masterCode = 0x01;   // the device's own
    converter.hwConfig.calibSource = 2;     // project and hardware configuration
    converter.calibConfig.alpha = 0.5f;     // project
    converter.calibTables[1].pointCount = 4; // a longer table: its fourth point counts as well
    converter.calibTables[1].points[3].kFactor = 1.0f;
    // Gives "section field" for each difference in the scope, in the order compare returns them.
    const auto fields = [&](ConfigDiff::Scope scope) {
        QStringList names;
        for (const FieldDifference &d : ConfigDiff::compare(converter, filledSet(), scope))
            names.append(d.section + QLatin1Char(' ') + d.field);
        return names;
    };
    QCOMPARE(fields(ConfigDiff::Scope::Written),
             QStringList({"calibration configuration alpha", "hardware configuration calibSource",
                          "hardware configuration masterCode", "calibration curve 2 pointCount",
                          "calibration curve 2 point 4 kFactor"}));
    // Project drops masterCode. HardwareConfig below keeps only calibSource and masterCode.
    QCOMPARE(fields(ConfigDiff::Scope::Project),
             QStringList({"calibration configuration alpha", "hardware configuration calibSource",
                          "calibration curve 2 pointCount", "calibration curve 2 point 4 kFactor"}));
    QCOMPARE(fields(ConfigDiff::Scope::HardwareConfig),
             QStringList({"hardware configuration calibSource", "hardware configuration masterCode"}));
}

void TestConfigDiff::summaryKeepsAHandfulOfLines()
{
    TargetSet converter = filledSet();
    // Seven density points plus the count make the 8 differences checked below.
    for (int i = 0; i < 7; ++i)
        converter.fluidTables[3].densityPoints[i].value = float(i + 1);
    converter.fluidTables[3].densityCount = 7;
    const QVector<FieldDifference> differences = ConfigDiff::compare(converter, filledSet(), ConfigDiff::Scope::Written);
    QCOMPARE(differences.size(), 8);
    const QStringList lines = ConfigDiff::summary(differences).split(QLatin1Char('\n'));
    // Eight differences ending in "3 more" show that kSummaryLines lines are listed and then one
    // trailer line; the check with 6 differences and "1 more" agrees with this.
    QCOMPARE(lines.size(), ConfigDiff::kSummaryLines + 1);
    // The count difference comes before its points.
    QCOMPARE(lines.first(), QStringLiteral("fluid table 4 densityCount: 7 -> 0"));
    QCOMPARE(lines.last(), QStringLiteral("... and 3 more differences"));
    QCOMPARE(ConfigDiff::summary(differences.mid(0, 6)).split(QLatin1Char('\n')).last(),
             QStringLiteral("... and 1 more difference"));
    // No differences give an empty summary, with no trailer.
    QVERIFY(ConfigDiff::summary({}).isEmpty());
}

void TestConfigDiff::floatTextIsShortestExact_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("tenth") << 0.1f << "0.1";
    QTest::newRow("nine digits") << 10.1908455f << "10.1908455";
    QTest::newRow("next after one") << 1.00000012f << "1.0000001";
    QTest::newRow("whole") << 150.0f << "150";
    QTest::newRow("large") << 16777216.0f << "16777216";
    QTest::newRow("small") << 1.5e-7f << "1.5e-07";
    QTest::newRow("negative zero") << -0.0f << "-0";
}

void TestConfigDiff::floatTextIsShortestExact()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(ConfigDiff::floatText(value), text);
    // Parsing the text must give back the value, so the shortest form still round-trips.
    QCOMPARE(text.toFloat(), value);
}

void TestConfigDiff::silenceBetweenAnswers()
{
    qint64 now = 0;
    // Time comes from the lambda over now, so the test moves the clock by hand.
    AnswerSilence silence([&now] { return now; });
    silence.start();
    for (int i = 0; i < 5; ++i) {
        // Five 220 ms gaps stay short of kRestartSilenceMs, so heard() stays false.
        now += 220; // a lost answer and its resend
        silence.answered();
    }
    QVERIFY(!silence.heard());
    now += AnswerSilence::kRestartSilenceMs;
    silence.answered();
    QVERIFY(silence.heard());
    // The longest gap is the single kRestartSilenceMs step, not the sum of the earlier gaps.
    QCOMPARE(silence.longestMs(), AnswerSilence::kRestartSilenceMs);
    // start() clears what was heard.
    silence.start();
    QVERIFY(!silence.heard());
}

void TestConfigDiff::readBackTakesOnlyItsAnswers()
{
    ReadBack readBack;
    unsigned char ok[4] = {0, 0, 0, 0};
    // Before start(), every answer is refused.
    QVERIFY(!readBack.take(responseId(MSG_CALIB_CONFIG_GET), ok));
    const QVector<SequenceRequest> requests = readBack.start(3);
    // start(3) yields 13 requests, the first asking for the fluid data from flash.
    QCOMPARE(requests.size(), 13);
    QCOMPARE(requests.first().id, quint32(MSG_CALIB_FLUID_DATA_FROM_FLASH));
    // Another program's answers and live data pass on.
    QVERIFY(!readBack.take(responseId(MSG_GET_LIVE_DATA), ok));
    // With start(3) only the flash answer is taken; start(2) below takes the EEPROM one.
    QVERIFY(!readBack.take(responseId(MSG_CALIB_FLUID_DATA_FROM_EEPROM), ok));
    QVERIFY(readBack.take(responseId(MSG_CALIB_FLUID_DATA_FROM_FLASH), ok));
    qv__pc_link__calib_config_t config;
    config.alpha = 0.75f;
    // The body is read as the raw bytes of the struct, and its alpha ends up in converter().
    QVERIFY(readBack.take(responseId(MSG_CALIB_CONFIG_GET), reinterpret_cast<const unsigned char *>(&config)));
    QCOMPARE(readBack.converter().calibConfig.alpha, 0.75f);
    // Two of the 13 requests are answered, so the read-back is still running.
    QCOMPARE(readBack.answered(), 2);
    QVERIFY(!readBack.finished());
    // A second answer to a request answered once is not this read-back's.
    QVERIFY(!readBack.take(responseId(MSG_CALIB_CONFIG_GET), reinterpret_cast<const unsigned char *>(&config)));

    // A load that timed out ends the read-back with its reason.
    readBack.start(2);
    // A first body byte of kResultTimedOut marks the load as not answered.
    unsigned char timedOut[4] = {quint8(kResultTimedOut), 0, 0, 0};
    QVERIFY(readBack.take(responseId(MSG_CALIB_FLUID_DATA_FROM_EEPROM), timedOut));
    QVERIFY(readBack.finished());
    // The reason names the request without its MSG_ prefix.
    QCOMPARE(readBack.failure(), QStringLiteral("CALIB_FLUID_DATA_FROM_EEPROM was not answered in time"));
    readBack.close();
    // After close(), answers are refused as before start().
    QVERIFY(!readBack.take(responseId(MSG_CALIB_CONFIG_GET), ok));
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestConfigDiff)
#include "tst_config_diff.moc"
