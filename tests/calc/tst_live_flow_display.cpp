/*
 * Checks `liveVolumeFlowText`, which turns a flow in litres per minute into text using the display
 * settings word. The rows fit a time unit index in the low four bits (0 s, 1 min, 2 h) and a
 * volume unit index in the next four (0 l, 1 kg, 2 m^3, 3 gal, 4 impgal, 5 lb); higher bits have
 * no effect.
 */
#include "calc/live_flow_display.h"

#include <QtTest>

class TestLiveFlowDisplay : public QObject
{
    Q_OBJECT
private slots:
    void volumeFlow_data();
    void volumeFlow();
};

void TestLiveFlowDisplay::volumeFlow_data()
{
    QTest::addColumn<quint32>("displaySettings");
    QTest::addColumn<float>("litresPerMinute");
    QTest::addColumn<QString>("text");

    QTest::newRow("l/min shortcut") << 0x01u << 12.5f << "12.5 l/min";
    QTest::newRow("kg/min") << 0x11u << 12.5f << "12.5 kg/min";
    QTest::newRow("l/s") << 0x00u << 60.0f << "1 l/s";
    QTest::newRow("l/h") << 0x02u << 0.5f << "30 l/h";
    QTest::newRow("m3/s") << 0x20u << 60.0f << "0.001 m^3/s";
    QTest::newRow("gal/min") << 0x31u << 3.78541f << "1 gal/min";
    QTest::newRow("impgal/min") << 0x41u << 4.54609f << "1 impgal/min";
    // Display direction of the pound: x 2.205, not / 2.20462.
    QTest::newRow("lb/h") << 0x52u << 1.0f << "132.3 lb/h";
    QTest::newRow("lb/min") << 0x51u << 100.0f << "220.5 lb/min";
    // An unknown unit index leaves the value as it is and drops that unit's text along with the
    // space: 0x61 gives "12.5min" and 0x23 gives "2 m^3/".
    QTest::newRow("unknown volume keeps value") << 0x61u << 12.5f << "12.5min";
    QTest::newRow("unknown time keeps value") << 0x23u << 2000.0f << "2 m^3/";
    QTest::newRow("negative flow") << 0x31u << -3.78541f << "-1 gal/min";
    // Significant digits and display rate share the word; they must not change the flow unit.
    QTest::newRow("digits and rate ignored") << 0xF342u << 4.54609f << "60 impgal/h";
    QTest::newRow("l/min with digits set") << 0x301u << 12.5f << "12.5 l/min";
}

void TestLiveFlowDisplay::volumeFlow()
{
    QFETCH(quint32, displaySettings);
    QFETCH(float, litresPerMinute);
    QFETCH(QString, text);
    QCOMPARE(liveVolumeFlowText(litresPerMinute, displaySettings), text);
}

QTEST_GUILESS_MAIN(TestLiveFlowDisplay)
#include "tst_live_flow_display.moc"
