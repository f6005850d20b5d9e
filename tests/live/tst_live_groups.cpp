/*
 * Tests the live-run table and the input-simulation panel as standalone widgets, with a
 * RecordingLink in place of the link: the test sets its connected flag and reads back each queued
 * request with its body. A RecordedBoxes object collects the message boxes of each test.
 * GroupLiveRun is checked for row labels and units, which follow the hardware and calibration
 * configuration, for polling on its timer and for stopping when the connection is lost.
 * GroupSimulation is checked for the forcing records it sends, the rows it disables, its reset on
 * the target's all-clear echo and its restore from the target's record. Two tests show the widgets
 * to check that text fits.
 */
#include "link/device_records.h"
#include "link/message_catalogue.h"
#include "live/group_live_run.h"
#include "live/group_simulation.h"
#include "live/group_simulation_element.h"
#include "support/recorded_boxes.h"
#include "support/recording_link.h"
#include "widgets/message_boxes.h"
#include "widgets/my_line_edit.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {

using ForceRecord = qv__pc_link__force_measurement_data_t;

// The four inputs as (flag, value) pairs, for comparing forcing records in one go.
QVector<float> inputsOf(const ForceRecord &r)
{
    // Flags are turned into floats so that one vector holds the flag and value pairs in field
    // order: frequency, temperature, viscosity, density.
    return {float(r.freqForceEnable), r.freqForceValue, float(r.tempForceEnable), r.tempForceValue,
            float(r.viscForceEnable), r.viscForceValue, float(r.densForceEnable), r.densForceValue};
}

qv__pc_link__live_data_t sampleLiveData()
{
    qv__pc_link__live_data_t d;
    d.frequencyIn = 123.5f;
    d.temperatureIn = 21.25f;
    d.analogTempIn = 2.5f;
    d.pt100Resistance = 108.2f;
    d.pcbTemperature = 35.0f;
    d.viscosity = 4.75f;
    d.density = 0.8125f;
    d.fv = 26.0f;
    d.kFactor = 1234.56f;
    d.volumeFlow = 12.5f;
    d.massFlow = 10.25f;
    d.analogFlowOut = 7.5f;
    d.freqFlowOut = 1500.0f;
    d.analogTempOut = 3.25f;
    // 1 shows as "External" in row 11.
    d.liveCalibSource = 1;
    return d;
}

} // namespace

class TestLiveGroups : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void myLineEditIgnoresState();

    void liveRowsShowUnits_data();
    void liveRowsShowUnits();
    void liveVolumeFlowFollowsCalibConfig_data();
    void liveVolumeFlowFollowsCalibConfig();
    void liveCalibSource_data();
    void liveCalibSource();
    void liveStartPollsAndStopClears();
    void liveRestartPollsOncePerPeriod();
    void liveStartWithoutConnection();
    void liveConnectionLostWhileRunning();
    void liveValuesShowInFull_data();
    void liveValuesShowInFull();

    void simulateOneInput_data();
    void simulateOneInput();
    void simulationAccumulates();
    void simulationWithoutConnection();
    void stopSendsClearedRecord();
    void allClearEchoResetsPanel();
    void restoreFromTarget_data();
    void restoreFromTarget();
    void simulationRowsReadable_data();
    void simulationRowsReadable();

private:
    GroupSimulationElement *element(GroupSimulation &group, const char *name);
    QPushButton *simulateButton(GroupSimulationElement *element);
    QVector<ForceRecord> sentForceRecords() const;
    QTableWidget *table(GroupLiveRun &group);
    QPushButton *button(GroupLiveRun &group);
    void startConnected(GroupLiveRun &group);

    // Replaced in init by a connected link with no requests, so each test sees only its own
    // traffic.
    RecordingLink m_link;
    // Created in init and destroyed in cleanup; each test reads only the boxes shown since it
    // began.
    std::unique_ptr<RecordedBoxes> m_recorded;
};

void TestLiveGroups::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestLiveGroups::init()
{
    // Assigning a new object drops the previous test's requests and connected flag.
    m_link = RecordingLink();
    m_link.connectedFlag = 1;
    m_recorded = std::make_unique<RecordedBoxes>();
}

void TestLiveGroups::cleanup()
{
    m_recorded.reset();
}

GroupSimulationElement *TestLiveGroups::element(GroupSimulation &group, const char *name)
{
    auto *found = group.findChild<GroupSimulationElement *>(QString::fromLatin1(name));
    // A misspelt object name stops here in debug builds, instead of failing later on a null row.
    Q_ASSERT(found);
    return found;
}

QPushButton *TestLiveGroups::simulateButton(GroupSimulationElement *element)
{
    // The first QPushButton found under the row is taken as its simulate button.
    return element->findChild<QPushButton *>();
}

QVector<ForceRecord> TestLiveGroups::sentForceRecords() const
{
    QVector<ForceRecord> records;
    for (const RecordingLink::Request &request : m_link.requests) {
        // Live-data polls are skipped; only forcing requests are decoded, in the order they were
        // queued.
        if (request.id == MSG_FORCE_MEASUREMENT_SET)
            records.append(recordFromBytes<ForceRecord>(request.body));
    }
    return records;
}

QTableWidget *TestLiveGroups::table(GroupLiveRun &group)
{
    return group.findChild<QTableWidget *>(QStringLiteral("liveRunTable"));
}

QPushButton *TestLiveGroups::button(GroupLiveRun &group)
{
    return group.findChild<QPushButton *>(QStringLiteral("liveRunButton"));
}

void TestLiveGroups::startConnected(GroupLiveRun &group)
{
    // Needs connectedFlag set; otherwise the click shows a box and the QVERIFY fails.
    QTest::mouseClick(button(group), Qt::LeftButton);
    QVERIFY(group.isRunning());
}

void TestLiveGroups::myLineEditIgnoresState()
{
    MyLineEdit edit;
    edit.setText(QStringLiteral("12.5"));
    const QString style = edit.styleSheet();
    // -1 is an out-of-range state; no state may change the text, the style or the enabled flag.
    for (int state : {0, 1, 2, 3, -1}) {
        edit.setState(state);
        QCOMPARE(edit.text(), QStringLiteral("12.5"));
        QCOMPARE(edit.styleSheet(), style);
        QVERIFY(edit.isEnabled());
    }
}

void TestLiveGroups::liveRowsShowUnits_data()
{
    QTest::addColumn<quint32>("masterCode");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");

    const struct {
        int row;
        const char *label;
        const char *text;
    } rows[] = {
        {0, "Frequency IN:", "123.5 Hz"},
        {1, "Temperature IN:", "21.25 °C"},
        {2, "Viscosity:", "4.75 mm²/s"},
        {3, "Density:", "0.8125 kg/dm³"},
        {4, "Analog Temp IN:", "2.5 V"},
        {5, "Volflow:", "12.5 l/min"},
        {6, "Massflow:", "10.25 kg/min"},
        {7, "F/V:", "26 Hz/mm²/s"},
        {8, "k-Factor:", "1234.56 p/l"},
        {9, "PT100:", "108.2 Ohm"},
        {10, "Local PCB temperautre:", "35 °C"},
        {11, "Calibration Source:", "External"},
        {12, "Analog Flow OUT:", "7.5 V"},
        {13, "Analog Temp OUT:", "3.25 V"},
        {14, "Freq Flow OUT:", "1500 Hz"},
    };
    for (const auto &r : rows) {
        // 0x15 lacks the 0x40 bit that 0x55 adds, so these base rows show both analog outputs in
        // V; the label doubles as the row name.
        QTest::addRow("%s", r.label) << 0x15u << r.row << QString::fromUtf8(r.label) << QString::fromUtf8(r.text);
    }
    // The current-output bit switches both analog outputs, and only those, to mA.
    QTest::newRow("current output: flow") << 0x55u << 12 << "Analog Flow OUT:" << "7.5 mA";
    QTest::newRow("current output: temp") << 0x55u << 13 << "Analog Temp OUT:" << "3.25 mA";
    // Analog Temp IN stays in V even with the 0x40 bit set.
    QTest::newRow("current output: analog input stays V") << 0x55u << 4 << "Analog Temp IN:" << "2.5 V";
}

void TestLiveGroups::liveRowsShowUnits()
{
    QFETCH(quint32, masterCode);
    QFETCH(int, row);
    QFETCH(QString, label);
    QFETCH(QString, text);

    // The hardware configuration is set before the run starts, and one record is then pushed
    // through the signal the way the link delivers it.
    GroupLiveRun group(QStringLiteral("Live-RUN"), &m_link);
    qv__pc_link__hardware_config_t hw;
    hw.masterCode = masterCode;
    group.setHWConfig(hw);
    startConnected(group);
    emit group.sig_LiveData(sampleLiveData());

    QTableWidget *t = table(group);
    // The table has 15 rows and one value column.
    QCOMPARE(t->rowCount(), 15);
    QCOMPARE(t->columnCount(), 1);
    QCOMPARE(t->horizontalHeaderItem(0)->text(), QStringLiteral("Value:"));
    QCOMPARE(t->verticalHeaderItem(row)->text(), label);
    QVERIFY(t->item(row, 0));
    QCOMPARE(t->item(row, 0)->text(), text);
}

void TestLiveGroups::liveVolumeFlowFollowsCalibConfig_data()
{
    QTest::addColumn<quint32>("displaySettings");
    QTest::addColumn<float>("volumeFlow");
    QTest::addColumn<QString>("text");
    // volumeFlow is given in l/min, and displaySettings picks the unit: 3.78541 l/min is 1
    // gal/min, and 60 l/min is 0.001 m^3/s (60 / 1000 / 60). In these rows the low nibble picks
    // the time base (0 for s, 1 for min, 2 for h).
    QTest::newRow("0x31 gal/min") << 0x31u << 3.78541f << "1 gal/min";
    QTest::newRow("0x20 m3/s") << 0x20u << 60.0f << "0.001 m^3/s";
    QTest::newRow("0x52 lb/h") << 0x52u << 1.0f << "132.3 lb/h";
    // Code 0x11 shows the value unchanged, in kg/min.
    QTest::newRow("0x11 kg/min") << 0x11u << 12.5f << "12.5 kg/min";
    // The bits above the low byte do not change the unit here: 0x42 gives impgal/h, and 4.54609
    // l/min is 1 impgal/min, which is 60 impgal/h.
    QTest::newRow("full word 0xF342") << 0xF342u << 4.54609f << "60 impgal/h";
}

void TestLiveGroups::liveVolumeFlowFollowsCalibConfig()
{
    QFETCH(quint32, displaySettings);
    QFETCH(float, volumeFlow);
    QFETCH(QString, text);

    GroupLiveRun group(QStringLiteral("Live-RUN"), &m_link);
    qv__pc_link__calib_config_t config;
    config.displaySettings = displaySettings;
    group.setCalibConfig(config);
    startConnected(group);
    qv__pc_link__live_data_t data = sampleLiveData();
    data.volumeFlow = volumeFlow;
    emit group.sig_LiveData(data);
    QCOMPARE(table(group)->item(5, 0)->text(), text);
}

void TestLiveGroups::liveCalibSource_data()
{
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("second");
    QTest::addColumn<QString>("text");
    QTest::newRow("internal") << 1u << 0u << "Internal";
    QTest::newRow("external") << 0u << 1u << "External";
    // A source other than 0 or 1 leaves the previous text shown rather than blanking it.
    QTest::newRow("unknown keeps internal") << 0u << 2u << "Internal";
    QTest::newRow("unknown keeps external") << 1u << 7u << "External";
}

void TestLiveGroups::liveCalibSource()
{
    QFETCH(quint32, first);
    QFETCH(quint32, second);
    QFETCH(QString, text);

    GroupLiveRun group(QStringLiteral("Live-RUN"), &m_link);
    qv__pc_link__live_data_t data = sampleLiveData();
    data.liveCalibSource = first;
    // setLiveData is called directly without starting a run, and it fills the table all the same.
    group.setLiveData(data);
    data.liveCalibSource = second;
    // The frequency changes too, which proves the second record was applied even where the source
    // kept its old text.
    data.frequencyIn = 50.0f;
    group.setLiveData(data);
    QCOMPARE(table(group)->item(0, 0)->text(), QStringLiteral("50 Hz"));
    QCOMPARE(table(group)->item(11, 0)->text(), text);
}

void TestLiveGroups::liveStartPollsAndStopClears()
{
    GroupLiveRun group(QStringLiteral("Live-RUN"), &m_link);
    QSignalSpy started(&group, &GroupLiveRun::sig_LiveRunStart);
    QSignalSpy stopped(&group, &GroupLiveRun::sig_LiveRunStop);
    QTableWidget *t = table(group);
    QVERIFY(!t->isEnabled());
    QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    // At construction the label has a space before LIVE.
    QCOMPARE(button(group)->text(), QStringLiteral("RUN \n LIVE"));

    startConnected(group);
    QCOMPARE(button(group)->text(), QStringLiteral("Stop"));
    QVERIFY(t->isEnabled());
    QCOMPARE(started.count(), 1);
    // Polls arrive on the timer, not at the click; each is request 1 without a body.
    QVERIFY(m_link.requests.isEmpty());
    // At least two polls within five seconds show that the timer repeats rather than firing once.
    QTRY_VERIFY_WITH_TIMEOUT(m_link.requests.size() >= 2, 5000);
    for (const RecordingLink::Request &request : m_link.requests) {
        QCOMPARE(request.id, quint32(MSG_GET_LIVE_DATA));
        QVERIFY(request.body.isEmpty());
    }
    emit group.sig_LiveData(sampleLiveData());
    QCOMPARE(t->item(0, 0)->text(), QStringLiteral("123.5 Hz"));

    QTest::mouseClick(button(group), Qt::LeftButton);
    QVERIFY(!group.isRunning());
    QCOMPARE(stopped.count(), 1);
    // After a stop the label reads "RUN \nLIVE", without the space the constructed label has.
    QCOMPARE(button(group)->text(), QStringLiteral("RUN \nLIVE"));
    QVERIFY(!t->isEnabled());
    // A stop blanks every row, not only those written last.
    for (int row = 0; row < t->rowCount(); ++row)
        QCOMPARE(t->item(row, 0)->text(), QString());

    // Stopped: no more polls, and late live data is not shown.
    const int polls = m_link.requests.size();
    emit group.sig_LiveData(sampleLiveData());
    // Three poll periods give a running timer enough time to fire, so no new request shows that it
    // is stopped.
    QTest::qWait(3 * GroupLiveRun::kPollPeriodMs);
    QCOMPARE(m_link.requests.size(), polls);
    QCOMPARE(t->item(0, 0)->text(), QString());
    QVERIFY(m_recorded->boxes.isEmpty());

    // The stop label starts a new run.
    startConnected(group);
    QCOMPARE(started.count(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(m_link.requests.size() > polls, 5000);
}

void TestLiveGroups::liveRestartPollsOncePerPeriod()
{
    GroupLiveRun group(QStringLiteral("Live-RUN"), &m_link);
    int shown = 0;
    // Counts non-empty writes to row 0, so a record shown twice would count twice.
    connect(table(group), &QTableWidget::itemChanged, this, [&shown](QTableWidgetItem *item) {
        if (item->row() == 0 && !item->text().isEmpty())
            ++shown;
    });
    // Three start and stop cycles come first; after the fourth start, one tick must still give one
    // poll, and one record must give one row-0 write.
    for (int run = 0; run < 3; ++run) {
        startConnected(group);
        QTest::mouseClick(button(group), Qt::LeftButton);
    }
    startConnected(group);
    // The test expects the only QTimer under the group to be the poll timer, running at
    // kPollPeriodMs.
    auto *timer = group.findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), GroupLiveRun::kPollPeriodMs);
    timer->stop(); // drive the ticks by hand
    m_link.requests.clear();
    // Emits timeout through the meta-object as the timer would, which must queue exactly one poll.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QCOMPARE(m_link.requests.size(), 1);
    qv__pc_link__live_data_t data = sampleLiveData();
    emit group.sig_LiveData(data);
    // One write shows that the record is handled once per arrival despite the earlier runs.
    QCOMPARE(shown, 1);
}

void TestLiveGroups::liveStartWithoutConnection()
{
    // Cleared before construction, so that the click alone has to check the connection.
    m_link.connectedFlag = 0;
    GroupLiveRun group(QStringLiteral("Live-RUN"), &m_link);
    QSignalSpy started(&group, &GroupLiveRun::sig_LiveRunStart);
    QTest::mouseClick(button(group), Qt::LeftButton);

    QCOMPARE(m_recorded->boxes.size(), 1);
    QCOMPARE(m_recorded->boxes.at(0).title, QStringLiteral("No connection"));
    QCOMPARE(m_recorded->boxes.at(0).text, QStringLiteral("Connection to target failed, please reconnect and try again"));
    QVERIFY(!group.isRunning());
    QCOMPARE(started.count(), 0);
    QVERIFY(!table(group)->isEnabled());
    QCOMPARE(button(group)->text(), QStringLiteral("RUN \n LIVE"));
    // Two periods with no requests show that no timer was started.
    QTest::qWait(2 * GroupLiveRun::kPollPeriodMs);
    QVERIFY(m_link.requests.isEmpty());
}

void TestLiveGroups::liveConnectionLostWhileRunning()
{
    GroupLiveRun group(QStringLiteral("Live-RUN"), &m_link);
    QSignalSpy stopped(&group, &GroupLiveRun::sig_LiveRunStop);
    startConnected(group);
    QTRY_VERIFY_WITH_TIMEOUT(!m_link.requests.isEmpty(), 5000);

    // The flag drops while the run is on; a later tick is expected to notice it and stop the run.
    m_link.connectedFlag = 0;
    // Requests counted at this point; the test expects none to follow once the connection is lost.
    const int polls = m_link.requests.size();
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 5000);
    QCOMPARE(m_recorded->boxes.size(), 1);
    QCOMPARE(m_recorded->boxes.at(0).title, QStringLiteral("No connection"));
    QVERIFY(!group.isRunning());
    QCOMPARE(button(group)->text(), QStringLiteral("RUN \nLIVE"));
    QVERIFY(!table(group)->isEnabled());
    // One box, not one per period.
    QTest::qWait(3 * GroupLiveRun::kPollPeriodMs);
    QCOMPARE(m_recorded->boxes.size(), 1);
    QCOMPARE(m_link.requests.size(), polls);
}

void TestLiveGroups::liveValuesShowInFull_data()
{
    QTest::addColumn<float>("word");
    QTest::addColumn<quint32>("displaySettings");
    QTest::addColumn<float>("volumeFlow");
    QTest::addColumn<quint32>("masterCode");
    QTest::addColumn<qreal>("fontScale");

    // Six significant digits with sign and point in every fixed unit; the flow in the longest units.
    QTest::newRow("impgal/min, V") << -123.456f << 0x41u << float(-123456 * 4.54609) << 0u << 1.0;
    // 0x40 switches the analog outputs to mA, whose unit is wider than V; -123456000 l/min is
    // -123456 m^3/min.
    QTest::newRow("m^3/min, mA") << -123.456f << 0x21u << -123456000.f << 0x40u << 1.0;
    QTest::newRow("gal/min, mA") << -123.456f << 0x31u << float(-123456 * 3.78541) << 0x40u << 1.0;
    // 239.16 l/min × 60 / 1000 is 14.3496 m^3/h, a value as the target reported it.
    QTest::newRow("as reported: m^3/h") << 0.85375f << 0x22u << 239.16f << 0x40u << 1.0;
    // A larger font set after construction, as a high-DPI desktop or a style sheet would.
    QTest::newRow("impgal/min, larger font") << -123.456f << 0x41u << float(-123456 * 4.54609) << 0x40u << 1.5;
}

void TestLiveGroups::liveValuesShowInFull()
{
    QFETCH(float, word);
    QFETCH(quint32, displaySettings);
    QFETCH(float, volumeFlow);
    QFETCH(quint32, masterCode);
    QFETCH(qreal, fontScale);

    GroupLiveRun group(QStringLiteral("Live-RUN"), &m_link);
    QFont font = group.font();
    // The font is scaled after construction, so column widths must follow font changes rather than
    // a size fixed when the widget was built.
    font.setPointSizeF(font.pointSizeF() * fontScale);
    group.setFont(font);
    qv__pc_link__calib_config_t calib;
    calib.displaySettings = displaySettings;
    group.setCalibConfig(calib);
    qv__pc_link__hardware_config_t hw;
    hw.masterCode = masterCode;
    group.setHWConfig(hw);
    qv__pc_link__live_data_t data = sampleLiveData();
    for (float *value : {&data.frequencyIn, &data.temperatureIn, &data.analogTempIn, &data.pt100Resistance,
                         &data.pcbTemperature, &data.viscosity, &data.density, &data.fv, &data.kFactor,
                         &data.massFlow, &data.analogFlowOut, &data.freqFlowOut, &data.analogTempOut})
        *value = word;
    data.volumeFlow = volumeFlow;

    // Squeezed to the least the page may give it, the vertical scroll bar showing too.
    group.resize(group.minimumSizeHint());
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    startConnected(group);
    emit group.sig_LiveData(data);
    QTableWidget *t = table(group);
    // The squeeze must be tight enough that the scroll bar takes width from the value column.
    QVERIFY(t->verticalScrollBar()->isVisible());

    // The item delegate elides text wider than the cell less this margin on both sides.
    const int marginPx = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    const QFontMetrics metrics = t->fontMetrics();
    for (int row = 0; row < t->rowCount(); ++row) {
        const QString text = t->item(row, 0)->text();
        QVERIFY2(!text.isEmpty(), qPrintable(QString::number(row)));
        const QRect cell = t->visualItemRect(t->item(row, 0));
        // The text plus both margins must fit; otherwise the delegate would elide it.
        QVERIFY2(cell.width() >= metrics.horizontalAdvance(text) + 2 * marginPx,
                 qPrintable(QStringLiteral("%1 in %2 px").arg(text).arg(cell.width())));
        // The cell must end inside the viewport, not run under the scroll bar.
        QVERIFY2(cell.right() < t->viewport()->width(), qPrintable(text));
    }
    // The row header must be wide enough for the longest label.
    QVERIFY(t->verticalHeader()->width() >= metrics.horizontalAdvance(QStringLiteral("Local PCB temperautre:")));
}

void TestLiveGroups::simulateOneInput_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<float>>("inputs");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QStringList>("disabled");

    const QStringList none;
    // inputs lists flag and value pairs in the order frequency, temperature, viscosity, density.
    QTest::newRow("frequency") << QByteArray("frequencyElement") << "100"
                               << QVector<float>{1, 100, 0, 0, 0, 0, 0, 0} << QString() << none;
    QTest::newRow("temperature disables viscosity and density")
        << QByteArray("temperatureElement") << "20" << QVector<float>{0, 0, 1, 20, 0, 0, 0, 0} << QString()
        << QStringList{"viscosityElement", "densityElement"};
    QTest::newRow("viscosity disables temperature")
        << QByteArray("viscosityElement") << "4.5" << QVector<float>{0, 0, 0, 0, 1, 4.5f, 0, 0} << QString()
        << QStringList{"temperatureElement"};
    QTest::newRow("density") << QByteArray("densityElement") << "0.85"
                             << QVector<float>{0, 0, 0, 0, 0, 0, 1, 0.85f} << QString() << none;
    QTest::newRow("negative temperature") << QByteArray("temperatureElement") << "-12.5"
                                          << QVector<float>{0, 0, 1, -12.5f, 0, 0, 0, 0} << QString()
                                          << QStringList{"viscosityElement", "densityElement"};
    // Text that does not parse still sends a record, with every flag off, shows an "Invalid input"
    // box, and disables rows as a temperature forcing does.
    QTest::newRow("not a number still sent, flag off")
        << QByteArray("temperatureElement") << "abc" << QVector<float>{0, 0, 0, 0, 0, 0, 0, 0}
        << QString("Invalid input") << QStringList{"viscosityElement", "densityElement"};
    // nan, inf and a decimal comma are refused like any other non-number, with no row disabled.
    QTest::newRow("nan is not a number") << QByteArray("frequencyElement") << "nan"
                                         << QVector<float>{0, 0, 0, 0, 0, 0, 0, 0} << QString("Invalid input") << none;
    QTest::newRow("inf is not a number") << QByteArray("densityElement") << "inf"
                                         << QVector<float>{0, 0, 0, 0, 0, 0, 0, 0} << QString("Invalid input") << none;
    QTest::newRow("decimal comma is not a number") << QByteArray("frequencyElement") << "1,5"
                                                   << QVector<float>{0, 0, 0, 0, 0, 0, 0, 0} << QString("Invalid input") << none;
}

void TestLiveGroups::simulateOneInput()
{
    QFETCH(QByteArray, element);
    QFETCH(QString, text);
    QFETCH(QVector<float>, inputs);
    QFETCH(QString, boxTitle);
    QFETCH(QStringList, disabled);

    // Each data row builds its own panel, so forcing state never carries over from one row to the
    // next.
    GroupSimulation group(QStringLiteral("Input Simulation"), &m_link);
    QSignalSpy started(&group, &GroupSimulation::sig_StartSimulation);
    auto *stopButton = group.findChild<QPushButton *>(QStringLiteral("stopSimulationButton"));
    // The stop button stays hidden until something has been forced.
    QVERIFY(stopButton->isHidden());

    GroupSimulationElement *row = this->element(group, element.constData());
    row->setText(text);
    QTest::mouseClick(simulateButton(row), Qt::LeftButton);

    const QVector<ForceRecord> sent = sentForceRecords();
    QCOMPARE(sent.size(), 1);
    // A forcing request carries a 48-byte body.
    QCOMPARE(m_link.requests.at(0).body.size(), 48);
    QCOMPARE(inputsOf(sent.at(0)), inputs);
    // The DAC forcing flags stay off in every forcing the panel sends.
    QCOMPARE(sent.at(0).flowDacForceEnable, 0u);
    QCOMPARE(sent.at(0).tempDacForceEnable, 0u);
    QCOMPARE(started.count(), 1);
    QVERIFY(!stopButton->isHidden());
    if (boxTitle.isEmpty()) {
        QVERIFY(m_recorded->boxes.isEmpty());
    } else {
        QCOMPARE(m_recorded->boxes.size(), 1);
        QCOMPARE(m_recorded->boxes.at(0).title, boxTitle);
        QCOMPARE(m_recorded->boxes.at(0).text, QStringLiteral("Input is not a valid number"));
    }
    // Every row not listed in disabled must stay enabled.
    for (const char *name : {"frequencyElement", "temperatureElement", "viscosityElement", "densityElement"})
        QCOMPARE(this->element(group, name)->isEnabled(), !disabled.contains(QLatin1String(name)));
}

void TestLiveGroups::simulationAccumulates()
{
    GroupSimulation group(QStringLiteral("Input Simulation"), &m_link);
    GroupSimulationElement *frequency = element(group, "frequencyElement");
    GroupSimulationElement *temperature = element(group, "temperatureElement");

    frequency->setText(QStringLiteral("100"));
    QTest::mouseClick(simulateButton(frequency), Qt::LeftButton);
    temperature->setText(QStringLiteral("20"));
    QTest::mouseClick(simulateButton(temperature), Qt::LeftButton);

    QVector<ForceRecord> sent = sentForceRecords();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(inputsOf(sent.at(0)), (QVector<float>{1, 100, 0, 0, 0, 0, 0, 0}));
    // The second record still carries the frequency forcing: the panel keeps its record and sends
    // all of it each time.
    QCOMPARE(inputsOf(sent.at(1)), (QVector<float>{1, 100, 1, 20, 0, 0, 0, 0}));

    // Re-forcing an input replaces its value and keeps the others.
    frequency->setText(QStringLiteral("250"));
    QTest::mouseClick(simulateButton(frequency), Qt::LeftButton);
    sent = sentForceRecords();
    QCOMPARE(sent.size(), 3);
    QCOMPARE(inputsOf(sent.at(2)), (QVector<float>{1, 250, 1, 20, 0, 0, 0, 0}));

    // An empty field sends nothing.
    QSignalSpy started(&group, &GroupSimulation::sig_StartSimulation);
    element(group, "densityElement")->clearLineEdit();
    QTest::mouseClick(simulateButton(element(group, "densityElement")), Qt::LeftButton);
    QCOMPARE(sentForceRecords().size(), 3);
    QCOMPARE(started.count(), 0);
    QVERIFY(m_recorded->boxes.isEmpty());
}

void TestLiveGroups::simulationWithoutConnection()
{
    // Cleared before construction; the click must then show a box and queue nothing.
    m_link.connectedFlag = 0;
    GroupSimulation group(QStringLiteral("Input Simulation"), &m_link);
    QSignalSpy started(&group, &GroupSimulation::sig_StartSimulation);
    GroupSimulationElement *temperature = element(group, "temperatureElement");
    temperature->setText(QStringLiteral("20"));
    QTest::mouseClick(simulateButton(temperature), Qt::LeftButton);

    QCOMPARE(m_recorded->boxes.size(), 1);
    QCOMPARE(m_recorded->boxes.at(0).title, QStringLiteral("No connection"));
    QCOMPARE(m_recorded->boxes.at(0).text, QStringLiteral("Connection to target failed, please reconnect and try again"));
    QVERIFY(m_link.requests.isEmpty());
    QCOMPARE(started.count(), 0);
    QVERIFY(group.findChild<QPushButton *>(QStringLiteral("stopSimulationButton"))->isHidden());
    QVERIFY(element(group, "viscosityElement")->isEnabled());
    // The panel's record stays all clear, so the refused forcing is not kept for a later send.
    QCOMPARE(inputsOf(group.forceRecord()), (QVector<float>{0, 0, 0, 0, 0, 0, 0, 0}));
}

void TestLiveGroups::stopSendsClearedRecord()
{
    GroupSimulation group(QStringLiteral("Input Simulation"), &m_link);
    QSignalSpy stoppedSignal(&group, &GroupSimulation::sig_StopSimulation);
    // The row's text is set by hand, so the check after the stop can show that the field is not
    // yet cleared.
    element(group, "viscosityElement")->setText(QStringLiteral("3"));
    group.ViscoSimulation(QStringLiteral("3"));
    group.DensitySimulation(QStringLiteral("0.9"));

    auto *stopButton = group.findChild<QPushButton *>(QStringLiteral("stopSimulationButton"));
    QTest::mouseClick(stopButton, Qt::LeftButton);
    const QVector<ForceRecord> sent = sentForceRecords();
    // Two forcings and then the stop; the stop's body is 48 zero bytes, with every flag and value
    // cleared.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(m_link.requests.last().body, QByteArray(48, '\0'));
    QCOMPARE(stoppedSignal.count(), 1);
    // The panel waits for the target's echo before it resets.
    QVERIFY(!stopButton->isHidden());
    QCOMPARE(element(group, "viscosityElement")->text(), QStringLiteral("3"));
    // Temperature stays disabled by the viscosity forcing until the echo arrives.
    QVERIFY(!element(group, "temperatureElement")->isEnabled());
}

void TestLiveGroups::allClearEchoResetsPanel()
{
    GroupSimulation group(QStringLiteral("Input Simulation"), &m_link);
    auto *stopButton = group.findChild<QPushButton *>(QStringLiteral("stopSimulationButton"));
    const char *names[] = {"frequencyElement", "temperatureElement", "viscosityElement", "densityElement"};
    const char *texts[] = {"100", "20", "4", "0.8"};
    for (int i = 0; i < 4; ++i)
        element(group, names[i])->setText(QString::fromLatin1(texts[i]));
    // Programmatic forcing reaches rows that a click could not (they are disabled by then).
    group.FreqSimulation(QStringLiteral("100"));
    group.ViscoSimulation(QStringLiteral("4"));
    group.TempSimulation(QStringLiteral("20"));
    group.DensitySimulation(QStringLiteral("0.8"));
    // All four flags are on once the programmatic calls have gone through.
    QCOMPARE(inputsOf(sentForceRecords().last()), (QVector<float>{1, 100, 1, 20, 1, 4, 1, 0.8f}));
    QVERIFY(!element(group, "temperatureElement")->isEnabled());
    QVERIFY(!element(group, "viscosityElement")->isEnabled());
    QVERIFY(!element(group, "densityElement")->isEnabled());

    // The echo of an all-clear record, e.g. one the target took from another page.
    ForceRecord echo;
    echo.freqForceValue = 100; // values do not matter, only the flags
    // An echo with every flag off counts as all clear: the stop button hides, and every row is
    // enabled and emptied.
    group.simulationStoppedOnTarget(echo);
    QVERIFY(stopButton->isHidden());
    for (const char *name : names) {
        QVERIFY2(element(group, name)->isEnabled(), name);
        QCOMPARE(element(group, name)->text(), QString());
    }

    // The target forces nothing now, so a new forcing must not bring back the old ones.
    element(group, "densityElement")->setText(QStringLiteral("0.7"));
    QTest::mouseClick(simulateButton(element(group, "densityElement")), Qt::LeftButton);
    // The record starts from zero after the reset, so only the density pair is set.
    QCOMPARE(inputsOf(sentForceRecords().last()), (QVector<float>{0, 0, 0, 0, 0, 0, 1, 0.7f}));
}

void TestLiveGroups::restoreFromTarget_data()
{
    QTest::addColumn<QVector<float>>("target");
    QTest::addColumn<QVector<float>>("panelBefore");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QVector<float>>("lastSent");
    QTest::addColumn<int>("stopSignals");

    const QVector<float> idle{0, 0, 0, 0, 0, 0, 0, 0};
    // target lists the target's record as flag and value pairs; a value whose flag is off, such as
    // 5 here, must not reach a field.
    QTest::newRow("density only") << QVector<float>{0, 5, 0, 0, 0, 0, 1, 0.85f} << idle
                                  << QStringList{"", "", "", "0.85"} << 1
                                  << QVector<float>{0, 0, 0, 0, 0, 0, 1, 0.85f} << 0;
    // A record with every flag off fills no field and leads to one all-clear stop, emitting
    // sig_StopSimulation once.
    QTest::newRow("nothing forced sends a stop") << QVector<float>{0, 5, 0, 7, 0, 0, 0, 0} << idle
                                                 << QStringList{"", "", "", ""} << 1 << idle << 1;
    // Two forced inputs lead to two requests, the last of which holds both.
    QTest::newRow("frequency and temperature") << QVector<float>{1, 1234.5f, 1, -40, 0, 0, 0, 0} << idle
                                               << QStringList{"1234.5", "-40", "", ""} << 2
                                               << QVector<float>{1, 1234.5f, 1, -40, 0, 0, 0, 0} << 0;
    // A temperature forcing the panel made earlier is dropped, because the target's record lacks
    // it.
    QTest::newRow("panel forcing the target lost is dropped")
        << QVector<float>{1, 50, 0, 0, 0, 0, 0, 0} << QVector<float>{0, 0, 1, 20, 0, 0, 0, 0}
        << QStringList{"50", "", "", ""} << 1 << QVector<float>{1, 50, 0, 0, 0, 0, 0, 0} << 0;
}

void TestLiveGroups::restoreFromTarget()
{
    QFETCH(QVector<float>, target);
    QFETCH(QVector<float>, panelBefore);
    QFETCH(QStringList, fields);
    QFETCH(int, requests);
    QFETCH(QVector<float>, lastSent);
    QFETCH(int, stopSignals);

    GroupSimulation group(QStringLiteral("Input Simulation"), &m_link);
    // panelBefore is applied only through a temperature forcing, the one case that any row uses;
    // the request it queues is cleared right after.
    if (panelBefore.at(2) != 0)
        group.TempSimulation(QString::number(double(panelBefore.at(3))));
    m_link.requests.clear();
    QSignalSpy stopped(&group, &GroupSimulation::sig_StopSimulation);

    ForceRecord record;
    record.freqForceEnable = quint32(target.at(0));
    record.freqForceValue = target.at(1);
    record.tempForceEnable = quint32(target.at(2));
    record.tempForceValue = target.at(3);
    record.viscForceEnable = quint32(target.at(4));
    record.viscForceValue = target.at(5);
    record.densForceEnable = quint32(target.at(6));
    record.densForceValue = target.at(7);
    record.flowDacForceEnable = 1; // the panel never takes over the DAC fields
    record.flowDacForceValue = 30000;
    group.setForceSettingsFromTarget(record);

    const char *names[] = {"frequencyElement", "temperatureElement", "viscosityElement", "densityElement"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(element(group, names[i])->text(), fields.at(i));
    const QVector<ForceRecord> sent = sentForceRecords();
    QCOMPARE(sent.size(), requests);
    QCOMPARE(inputsOf(sent.last()), lastSent);
    // The DAC fields the target reported are never copied into what the panel sends.
    QCOMPARE(sent.last().flowDacForceEnable, 0u);
    QCOMPARE(sent.last().flowDacForceValue, 0u);
    QCOMPARE(stopped.count(), stopSignals);
    QVERIFY(m_recorded->boxes.isEmpty());
}

void TestLiveGroups::simulationRowsReadable_data()
{
    QTest::addColumn<qreal>("fontScale");
    QTest::newRow("application font") << 1.0;
    // A larger font set after construction, as a high-DPI desktop or a style sheet would.
    QTest::newRow("larger font") << 1.5;
}

void TestLiveGroups::simulationRowsReadable()
{
    QFETCH(qreal, fontScale);

    GroupSimulation group(QStringLiteral("Input Simulation"), &m_link);
    QFont font = group.font();
    font.setPointSizeF(font.pointSizeF() * fontScale);
    group.setFont(font);
    group.show();
    // The panel is shown, so that layouts and font metrics are real.
    QVERIFY(QTest::qWaitForWindowExposed(&group));

    // The widest value a restore from the target writes: six digits with sign and point.
    const QString value = QStringLiteral("-12.3456");
    int valueFieldX = -1;
    for (const char *name : {"frequencyElement", "temperatureElement", "viscosityElement", "densityElement"}) {
        GroupSimulationElement *row = element(group, name);
        auto *label = row->findChild<QLabel *>();
        // Each label must show its whole text.
        QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->text()));
        auto *field = row->findChild<MyLineEdit *>();
        row->setText(value);
        // Moving the cursor to the end makes a field that is too narrow scroll its start out of
        // view; false moves the cursor without selecting.
        field->end(false);
        field->grab(); // the line edit settles its scrolling when painted
        // A field too narrow scrolls its text so that the first digits leave the view.
        QCOMPARE(field->cursorPositionAt(QPoint(field->contentsRect().left() + 4, field->height() / 2)), 0);
        // The fields line up below each other.
        const int x = field->mapTo(&group, QPoint()).x();
        // The first row sets the column, and each later field must start at the same x.
        if (valueFieldX >= 0)
            QCOMPARE(x, valueFieldX);
        valueFieldX = x;
        // The simulate button must be no narrower than it asks to be, so its label is not clipped.
        QVERIFY(simulateButton(row)->width() >= simulateButton(row)->sizeHint().width());
    }
}

QTEST_MAIN(TestLiveGroups)
#include "tst_live_groups.moc"

