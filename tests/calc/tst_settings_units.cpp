/*
 * Checks the unit and settings helpers with Qt data-driven tests. They cover flow conversion
 * between entered units and a per-minute base value and back, the flow type of each volume unit,
 * temperature and temperature-difference conversion, packing of the display settings word, the
 * display rate rule, decimal parsing, compensation method codes, input and calibration source
 * numbers, the choices a function code allows, and project file names. Several tests run a mapping
 * in both directions to check the round trip.
 */
#include "calc/flow_units.h"
#include "calc/settings_rules.h"

#include <QtTest>

class TstSettingsUnits : public QObject
{
    Q_OBJECT

private slots:
    void flowEntryToBase_data();
    void flowEntryToBase();
    void flowBaseToDisplay_data();
    void flowBaseToDisplay();
    void poundFactorsDifferByDirection();
    void flowType_data();
    void flowType();
    void temperatures_data();
    void temperatures();
    void displaySettingsWord_data();
    void displaySettingsWord();
    void displayRule_data();
    void displayRule();
    void parseDecimal_data();
    void parseDecimal();
    void methods_data();
    void methods();
    void sources();
    void functionCode_data();
    void functionCode();
    void projectFileName_data();
    void projectFileName();
};

void TstSettingsUnits::flowEntryToBase_data()
{
    QTest::addColumn<double>("entered");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("time");
    QTest::addColumn<double>("base");

    // The base value is litres or kilograms per minute: 2 gal/s is 2 x 3.78541 x 60 = 454.2492, 3
    // m3/h is 3000 / 60 = 50, and 1 lb/h is divided by 2.20462 and by 60.
    QTest::newRow("1 lb/h") << 1.0 << 5 << 2 << 1.0 / 2.20462 / 60.0;
    QTest::newRow("2 gal/s") << 2.0 << 3 << 0 << 454.2492;
    QTest::newRow("3 m3/h") << 3.0 << 2 << 2 << 50.0;
    QTest::newRow("3 m3/min") << 3.0 << 2 << 1 << 3000.0;
    QTest::newRow("10 l/s") << 10.0 << 0 << 0 << 600.0;
    QTest::newRow("7 kg/min") << 7.0 << 1 << 1 << 7.0;
    QTest::newRow("1 imp.gal/min") << 1.0 << 4 << 1 << 4.54609;
    // An unknown volume index leaves the value unscaled, and with minutes as the time step 5 stays
    // 5.
    QTest::newRow("unknown volume index keeps the value") << 5.0 << 9 << 1 << 5.0;
}

void TstSettingsUnits::flowEntryToBase()
{
    QFETCH(double, entered);
    QFETCH(int, volume);
    QFETCH(int, time);
    QFETCH(double, base);
    // Results are stored as float: compare to the float of the exact value.
    QCOMPARE(::flowEntryToBase(entered, volume, time), float(base));
}

void TstSettingsUnits::flowBaseToDisplay_data()
{
    QTest::addColumn<double>("base");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("time");
    QTest::addColumn<QString>("shown");

    QTest::newRow("100 kg/min in lb/min") << 100.0 << 5 << 1 << "220.5";
    QTest::newRow("50 l/min in m3/h") << 50.0 << 2 << 2 << "3";
    QTest::newRow("60 l/min in l/s") << 60.0 << 0 << 0 << "1";
    QTest::newRow("454.2492 l/min in gal/s") << 454.2492 << 3 << 0 << "2";
    // Volume index 7 and time index 3 lie outside the lists, so that step is skipped and 12.5
    // stays 12.5.
    QTest::newRow("volume index 7 shows the base value") << 12.5 << 7 << 1 << "12.5";
    QTest::newRow("time index 3 leaves out the time step") << 12.5 << 0 << 3 << "12.5";
}

void TstSettingsUnits::flowBaseToDisplay()
{
    QFETCH(double, base);
    QFETCH(int, volume);
    QFETCH(int, time);
    QFETCH(QString, shown);
    QCOMPARE(formatNumber(::flowBaseToDisplay(base, volume, time)), shown);
}

void TstSettingsUnits::poundFactorsDifferByDirection()
{
    // Entry divides by 2.20462, display multiplies by 2.205: 1 lb/h comes back as 1.0001724.
    const float base = ::flowEntryToBase(1.0, 5, 2);
    QCOMPARE(formatNumber(::flowBaseToDisplay(base, 5, 2)), QStringLiteral("1.0001724"));
}

void TstSettingsUnits::flowType_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<uint>("flowType");
    // Entry v pairs with volume unit v, and each row takes its name from `volumeUnitItems()`. Only
    // kg and lb, at indices 1 and 5, give flow type 2.
    const uint expected[] = {1, 2, 1, 1, 1, 2};
    for (int v = 0; v < kVolumeUnitCount; ++v)
        QTest::newRow(qPrintable(volumeUnitItems().at(v))) << v << expected[v];
}

void TstSettingsUnits::flowType()
{
    QFETCH(int, volume);
    QFETCH(uint, flowType);
    QCOMPARE(flowTypeForVolume(volume), flowType);
}

void TstSettingsUnits::temperatures_data()
{
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("output");

    QTest::newRow("212 F = 100 C") << "F->C" << 212.0 << 100.0;
    QTest::newRow("32 F = 0 C") << "F->C" << 32.0 << 0.0;
    QTest::newRow("-40 F = -40 C") << "F->C" << -40.0 << -40.0;
    QTest::newRow("100 C = 212 F") << "C->F" << 100.0 << 212.0;
    QTest::newRow("9 F offset = 5 C") << "dF->dC" << 9.0 << 5.0;
    QTest::newRow("5 C offset = 9 F") << "dC->dF" << 5.0 << 9.0;
    // Difference conversions only scale by 5/9 or 9/5, so 0 stays 0 where the absolute conversion
    // would give -17.78.
    QTest::newRow("0 F offset = 0 C, no 32 taken away") << "dF->dC" << 0.0 << 0.0;
}

void TstSettingsUnits::temperatures()
{
    QFETCH(QString, conversion);
    QFETCH(double, input);
    QFETCH(double, output);
    double result = 0;
    if (conversion == "F->C")
        result = fahrenheitToCelsius(input);
    else if (conversion == "C->F")
        result = celsiusToFahrenheit(input);
    else if (conversion == "dF->dC")
        result = fahrenheitDifferenceToCelsius(input);
    else
        result = celsiusDifferenceToFahrenheit(input);
    // The 1e-12 tolerance allows only double rounding error, so a rounded factor such as 0.5556
    // would fail.
    QVERIFY2(qAbs(result - output) < 1e-12, qPrintable(QString::number(result)));
}

void TstSettingsUnits::displaySettingsWord_data()
{
    QTest::addColumn<int>("time");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("rateMs");
    QTest::addColumn<uint>("word");

    // The word holds four nibbles from the bottom: time, volume, digits, then the display rate in
    // 100 ms steps. So 1500 ms is 15 = 0xF, 0xF342 reads h, imp.gal and digits 3, and 0 ms means
    // display off.
    QTest::newRow("h, imp.gal, 0.001, 1500 ms") << 2 << 4 << 3 << 1500 << 0xF342u;
    QTest::newRow("min, l, 0, display off") << 1 << 0 << 0 << 0 << 0x0001u;
    QTest::newRow("s, lb, 0.0000001, 100 ms") << 0 << 5 << 7 << 100 << 0x1750u;
}

void TstSettingsUnits::displaySettingsWord()
{
    QFETCH(int, time);
    QFETCH(int, volume);
    QFETCH(int, digits);
    QFETCH(int, rateMs);
    QFETCH(uint, word);
    QCOMPARE(composeDisplaySettings(time, volume, digits, rateMs), quint32(word));
    QCOMPARE(displaySettingsTimeIndex(word), time);
    QCOMPARE(displaySettingsVolumeIndex(word), volume);
    QCOMPARE(displaySettingsDigitsIndex(word), digits);
    QCOMPARE(displaySettingsRateMs(word), rateMs);
}

void TstSettingsUnits::displayRule_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("updateRateMs");
    QTest::addColumn<bool>("allowed");

    // The display period must be strictly longer than the update rate, so equal periods fail.
    // Display Off passes whatever the rate.
    QTest::newRow("500 ms display, 500 ms update: equal is not allowed") << "500 ms" << 5 << 500 << false;
    QTest::newRow("600 ms display, 500 ms update") << "600 ms" << 6 << 500 << true;
    QTest::newRow("500 ms display, 1000 ms update") << "500 ms" << 5 << 1000 << false;
    QTest::newRow("display off, any update rate") << "Display Off" << 0 << 10000 << true;
    QTest::newRow("1500 ms display, 1499 ms update") << "1500 ms" << 11 << 1499 << true;
}

void TstSettingsUnits::displayRule()
{
    QFETCH(QString, item);
    QFETCH(int, index);
    QFETCH(int, updateRateMs);
    QFETCH(bool, allowed);
    QCOMPARE(displayRateAllowed(index, displayItemNumber(item), updateRateMs), allowed);
}

void TstSettingsUnits::parseDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("decimal point") << "1.5" << true << 1.5;
    QTest::newRow("negative") << "-12.25" << true << -12.25;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("lone sign") << "-" << false << 0.0;
    // Only a point is taken as the decimal mark and group separators are refused, so both comma
    // forms fail.
    QTest::newRow("group separator rejected") << "1,000" << false << 0.0;
    QTest::newRow("decimal comma rejected") << "1,5" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
}

void TstSettingsUnits::parseDecimal()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // -999 is a sentinel that proves a failed parse leaves the output untouched.
    double parsed = -999;
    QCOMPARE(::parseDecimal(text, &parsed), ok);
    if (ok)
        QCOMPARE(parsed, value);
    else
        QCOMPARE(parsed, -999.0);
}

void TstSettingsUnits::methods_data()
{
    QTest::addColumn<int>("compensation");
    QTest::addColumn<bool>("spline");
    QTest::addColumn<uint>("method");

    // The method code is 2 x compensation + 1, plus 1 for the cubic spline, so Tellarc (2) with
    // the spline gives 6.
    QTest::newRow("Basic") << 0 << false << 1u;
    QTest::newRow("Basic, cubic spline") << 0 << true << 2u;
    QTest::newRow("UVC") << 1 << false << 3u;
    QTest::newRow("UVC, cubic spline") << 1 << true << 4u;
    QTest::newRow("Tellarc") << 2 << false << 5u;
    QTest::newRow("Tellarc, cubic spline") << 2 << true << 6u;
}

void TstSettingsUnits::methods()
{
    QFETCH(int, compensation);
    QFETCH(bool, spline);
    QFETCH(uint, method);
    QCOMPARE(methodFor(compensation, spline), quint32(method));
    int index = -1;
    // `checked` starts as the opposite of the expected answer, so the test fails unless
    // `compensationForMethod` writes it.
    bool checked = !spline;
    QVERIFY(compensationForMethod(method, &index, &checked));
    QCOMPARE(index, compensation);
    QCOMPARE(checked, spline);
}

void TstSettingsUnits::sources()
{
    // Methods outside 1..6 leave the controls alone.
    int index = 7;
    bool checked = true;
    QVERIFY(!compensationForMethod(0, &index, &checked));
    QVERIFY(!compensationForMethod(7, &index, &checked));
    // `index` still holds 7 after both refusals, so a refused method must not write through the
    // pointer.
    QCOMPARE(index, 7);

    QCOMPARE(temperatureInputForItem(QStringLiteral("Analog Input")), 3u);
    QCOMPARE(temperatureInputForItem(QStringLiteral("SMART Pickoff")), 1u);
    QCOMPARE(temperatureInputForItem(QStringLiteral("PT 100")), 2u);
    // An empty item name maps to 5, apart from the three named inputs.
    QCOMPARE(temperatureInputForItem(QString()), 5u);

    // List position maps to calibration source number as 0 to 2, 1 to 3 and 2 to 1, and any other
    // position gives -1. The loop checks the reverse mapping for all three, and source 0 has no
    // position.
    QCOMPARE(calibSourceForIndex(0), 2);
    QCOMPARE(calibSourceForIndex(1), 3);
    QCOMPARE(calibSourceForIndex(2), 1);
    QCOMPARE(calibSourceForIndex(3), -1);
    QCOMPARE(calibSourceForIndex(-1), -1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(indexForCalibSource(quint32(calibSourceForIndex(i))), i);
    QCOMPARE(indexForCalibSource(0), -1);
}

void TstSettingsUnits::functionCode_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("codeText");
    QTest::addColumn<QStringList>("tempInputs");
    QTest::addColumn<QStringList>("calibSources");
    QTest::addColumn<bool>("calibEnabled");
    QTest::addColumn<bool>("uvc");
    QTest::addColumn<bool>("tellarc");
    QTest::addColumn<int>("label");

    // The code text shows only the low byte in upper-case hex, so 0x13F reads 3F. Rows with 0x10
    // set (0x15, 0x3F) add SMART-Mode and enable the calibration list, and 0x46, the only row with
    // 0x40 set, gets label 2.
    QTest::newRow("0x15 smart, PT100, hybrid")
        << 0x15u << "Electronic CODE: 15" << QStringList{"SMART Pickoff", "PT 100"}
        << QStringList{"internal", "SMART-Mode"} << true << true << true << 1;
    QTest::newRow("0x00 nothing")
        << 0x00u << "Electronic CODE: 0" << QStringList{} << QStringList{"internal"} << false << false
        << false << 1;
    QTest::newRow("0x46 analog, PT100, current output")
        << 0x46u << "Electronic CODE: 46" << QStringList{"PT 100", "Analog Input"}
        << QStringList{"internal"} << false << true << false << 2;
    QTest::newRow("0x13F: LED mode bit is not part of the code")
        << 0x13Fu << "Electronic CODE: 3F" << QStringList{"SMART Pickoff", "PT 100", "Analog Input"}
        << QStringList{"internal", "SMART-Mode"} << true << true << true << 1;
}

void TstSettingsUnits::functionCode()
{
    QFETCH(uint, code);
    const FunctionCodeChoices choices = functionCodeChoices(code);
    // `QTEST` fetches the named column itself, so these columns need no `QFETCH`.
    QTEST(choices.codeText, "codeText");
    QTEST(choices.temperatureInputs, "tempInputs");
    QTEST(choices.calibrationSources, "calibSources");
    QTEST(choices.calibrationListEnabled, "calibEnabled");
    QTEST(choices.uvcEnabled, "uvc");
    QTEST(choices.tellarcEnabled, "tellarc");
    QTEST(choices.voltAmpereLabel, "label");
}

void TstSettingsUnits::projectFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");

    // Only a lower-case .lin ending is accepted once trailing blanks and dots are ignored. Dots in
    // folder names do not count, and .lin.bak fails because .lin must come last.
    QTest::newRow("plain") << "/home/me/pump.lin" << true;
    QTest::newRow("dots in folder") << "/home/me.d/v1.2/pump.lin" << true;
    QTest::newRow("upper case") << "/home/me/pump.LIN" << false;
    QTest::newRow("backup suffix") << "/home/me/pump.lin.bak" << false;
    QTest::newRow("other extension") << "/home/me/pump.sav" << false;
    QTest::newRow("trailing blanks and dots") << "/home/me/pump.lin. " << true;
    QTest::newRow("empty") << "" << false;
}

void TstSettingsUnits::projectFileName()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QCOMPARE(isProjectFileName(path), accepted);
}

QTEST_GUILESS_MAIN(TstSettingsUnits)
#include "tst_settings_units.moc"
