/*
 * Runs the real main window against a simulated target and checks the settings page end to end.
 * The page is filled by a read, edited through its own controls and written with "Write RAM", and
 * the simulator's RAM records are then compared field by field. A later "Read RAM" must restore
 * the page and leave both the target and the window's target set unchanged. The second test writes
 * m³/h units and checks that the live run table shows flow in them. Each test gets a fresh
 * WindowOnSimulator from init, and every message box is answered and recorded.
 */
#include "../app/app_test_support.h"
#include "support/window_on_simulator.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/my_main_window.h"
#include "calc/flow_units.h"
#include "calc/live_flow_display.h"
#include "link/message_catalogue.h"
#include "live/group_live_run.h"
#include "settings/group_analog_temp_input.h"
#include "settings/group_analog_temp_input_element.h"
#include "settings/group_flow_analog_scaling.h"
#include "settings/group_flow_freq_scaling.h"
#include "settings/tab_settings.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Upper bound in milliseconds for one button's whole request sequence to finish.
constexpr int kSequenceTimeoutMs = 20000;
// Row of the live run table that holds the volume flow, read from column 0.
constexpr int kVolumeFlowRow = 5;

// Returns the first descendant with that object name, or nullptr.
QComboBox *combo(QWidget *parent, const char *name)
{
    return parent->findChild<QComboBox *>(QLatin1String(name));
}

QLineEdit *edit(QWidget *parent, const char *name)
{
    return parent->findChild<QLineEdit *>(QLatin1String(name));
}

// Rows of the analog temperature table are found by the object names element1, element2 and so on,
// so row is 1-based.
GroupAnalogTempInputElement *element(TabSettings *page, int row)
{
    return page->analogTempInputGroup()->findChild<GroupAnalogTempInputElement *>(
        QStringLiteral("element%1").arg(row));
}

} // namespace

// The settings page against the simulated target: what the engineer edits is what the target
// holds after "Write RAM", and a fresh read shows it again.
class TstSettingsE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editWriteAndReadBack();
    void liveRunInChosenUnits();

private:
    void startWindow();
    void pressAndWait(const QString &button, quint32 lastRequest, int lastCount);
    void editPage();

    // Recreated in init and destroyed in cleanup, so each test starts from a fresh simulator and
    // window.
    std::unique_ptr<WindowOnSimulator> m_run;
    CentralWidget *m_central = nullptr;
    TabSettings *m_page = nullptr;
    // Texts of every message box shown during a test, as "title: text"; the tests expect it to
    // stay empty.
    QStringList m_boxes;
};

void TstSettingsE2e::initTestCase()
{
    // QStandardPaths test mode keeps files written during the run out of the user's real
    // locations.
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("PELMAR_PORTS");
    registerRecordTypes();
}

void TstSettingsE2e::init()
{
    m_run = std::make_unique<WindowOnSimulator>();
    QVERIFY(m_run->simulatorOpen());
    m_boxes.clear();
    // Answers every box with Ok instead of showing it, so no modal dialog can stop an automated
    // run.
    MessageBoxes::setHandler([this](const MessageBoxes::Request &r) {
        m_boxes << r.title + ": " + r.text;
        return QMessageBox::Ok;
    });
}

void TstSettingsE2e::cleanup()
{
    // The window goes first while the handler still records, so boxes raised during teardown open
    // no dialog.
    m_run.reset();
    MessageBoxes::setHandler({});
    // Pops every override cursor a sequence may have left behind, so a busy cursor does not carry
    // into the next test.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TstSettingsE2e::startWindow()
{
    // QVERIFY returns only from this helper; the failure is still recorded for the test that
    // called it.
    QVERIFY(m_run->start());
    m_central = m_run->central();
    m_page = m_central->findChild<TabSettings *>();
    QVERIFY(m_page);
}

void TstSettingsE2e::pressAndWait(const QString &button, quint32 lastRequest, int lastCount)
{
    // Besides the timeout, the window helper is handed a check that reads whether the page is
    // enabled again.
    QVERIFY(m_run->pressAndWait(button, lastRequest, lastCount, kSequenceTimeoutMs, [this] { return m_page->isEnabled(); }));
}

// What an engineer changes on the page, through its own controls.
void TstSettingsE2e::editPage()
{
    // Index 2 with the cubic spline checked reads back as Tellarc and is stored as method 6,
    // matching the "6 Tellarc, spline" compensation row.
    combo(m_page, "cbCompensation")->setCurrentIndex(2);
    m_page->findChild<QCheckBox *>("chkCubicSpline")->setChecked(true);
    QComboBox *tempInput = combo(m_page, "cbTempInput");
    tempInput->setCurrentIndex(tempInput->findText("Analog Input"));
    combo(m_page, "cbCutOffVolume")->setCurrentIndex(2); // m3
    combo(m_page, "cbCutOffTime")->setCurrentIndex(2);   // h
    // 3 m³/h is stored as 50 (3000 l over 60 min), the cutOffFlow checked after the write.
    edit(m_page, "leCutOff")->setText("3");
    combo(m_page, "cbTempOffsetUnit")->setCurrentIndex(1);
    // 9 in the second offset unit is stored as 5: a degree difference scales by 5/9.
    edit(m_page, "leTempOffset")->setText("9");
    combo(m_page, "cbSignificantDigits")->setCurrentIndex(4);
    QComboBox *display = combo(m_page, "cbDisplayUpdateRate");
    display->setCurrentIndex(display->findText("1000 ms"));

    // 2000 Hz is kept as typed; 30 m³/h becomes 500 and the analog 18 m³/h becomes 300, because
    // both groups follow the page's units.
    edit(m_page->flowFreqScalingGroup(), "leMaxFreq")->setText("2000");
    edit(m_page->flowFreqScalingGroup(), "leMaxFlow")->setText("30");
    edit(m_page->flowAnalogScalingGroup(), "leMaxFlow")->setText("18");

    element(m_page, 1)->getLineEditVolt()->setText("1");
    element(m_page, 1)->getLineEditTemp()->setText("0");
    // Emptying row 2 leaves a gap that the table closes, so the target receives two entries and
    // row 3's becomes the second.
    element(m_page, 2)->getLineEditVolt()->clear();
    element(m_page, 2)->getLineEditTemp()->clear();
    element(m_page, 3)->getLineEditVolt()->setText("9");
    element(m_page, 3)->getLineEditTemp()->setText("100");
}

void TstSettingsE2e::editWriteAndReadBack()
{
    startWindow();
    // The simulator's starting configuration, as the page first shows it.
    pressAndWait("READ", MSG_CALIB_CONFIG_GET, 1);
    QCOMPARE(combo(m_page, "cbCompensation")->currentText(), QStringLiteral("UVC"));
    QCOMPARE(combo(m_page, "cbTempInput")->currentText(), QStringLiteral("PT 100"));
    QCOMPARE(edit(m_page, "leCutOff")->text(), QStringLiteral("0.5"));
    QCOMPARE(m_page->findChild<QLabel *>("lblCode")->text(), QStringLiteral("Electronic CODE: 7F"));

    editPage();
    // A box here would mean one of the edits was rejected.
    QVERIFY(m_boxes.isEmpty());
    pressAndWait("Write RAM", MSG_FLUID_TABLE_SET, 5);

    const SimConfiguration &ram = m_run->sim().target().ram();
    const qv__pc_link__calib_config_t &c = ram.calibConfig;
    QCOMPARE(c.method, 6u);
    QCOMPARE(c.temperatureInput, 3u);
    QCOMPARE(c.temperatureOffset, 5.0f);
    QCOMPARE(c.temperatureUnit, 1u);
    QCOMPARE(c.cutOffFlow, 50.0f);
    // The arguments are time index, volume index, significant digits and display rate in ms, the
    // values chosen in editPage.
    QCOMPARE(c.displaySettings, composeDisplaySettings(2, 2, 4, 1000));
    QCOMPARE(c.flowType, 1u);
    QCOMPARE(c.freqOutFreqMax, 2000.0f);
    QCOMPARE(c.freqOutFlowMax, 500.0f);
    QCOMPARE(c.analogFlowMax, 300.0f);
    QCOMPARE(ram.hwConfig.aivCount, 2u);
    QCOMPARE(ram.hwConfig.aivTable[0].voltage, 1.0f);
    QCOMPARE(ram.hwConfig.aivTable[0].temperature, 0.0f);
    QCOMPARE(ram.hwConfig.aivTable[1].voltage, 9.0f);
    QCOMPARE(ram.hwConfig.aivTable[1].temperature, 100.0f);
    // Copies rather than references, since a later read or write may change the simulator's RAM in
    // place.
    const qv__pc_link__calib_config_t written = c;
    const qv__pc_link__hardware_config_t writtenHw = ram.hwConfig;

    // Other local edits, then a read: the page shows the target again and writes nothing back.
    combo(m_page, "cbCutOffVolume")->setCurrentIndex(5);
    edit(m_page, "leCutOff")->setText("77");
    edit(m_page->flowFreqScalingGroup(), "leMaxFreq")->setText("10");
    // The read must overwrite the three local edits above with the written values.
    pressAndWait("Read RAM", MSG_CALIB_CONFIG_GET, 1);

    QCOMPARE(combo(m_page, "cbCompensation")->currentText(), QStringLiteral("Tellarc"));
    QVERIFY(m_page->findChild<QCheckBox *>("chkCubicSpline")->isChecked());
    QCOMPARE(combo(m_page, "cbTempInput")->currentText(), QStringLiteral("Analog Input"));
    QCOMPARE(combo(m_page, "cbCutOffVolume")->currentText(), QStringLiteral("m³"));
    QCOMPARE(combo(m_page, "cbCutOffTime")->currentText(), QStringLiteral("h"));
    QCOMPARE(edit(m_page, "leCutOff")->text(), QStringLiteral("3"));
    QCOMPARE(edit(m_page, "leTempOffset")->text(), QStringLiteral("9"));
    QCOMPARE(combo(m_page, "cbDisplayUpdateRate")->currentText(), QStringLiteral("1000 ms"));
    QCOMPARE(edit(m_page->flowFreqScalingGroup(), "leMaxFreq")->text(), QStringLiteral("2000"));
    QCOMPARE(edit(m_page->flowFreqScalingGroup(), "leMaxFlow")->text(), QStringLiteral("30"));
    QCOMPARE(edit(m_page->flowAnalogScalingGroup(), "leMaxFlow")->text(), QStringLiteral("18"));
    // The page fills rows in order from the two stored entries, so row 2 now holds what was typed
    // in row 3, and row 3 stays empty.
    QCOMPARE(element(m_page, 2)->getLineEditTemp()->text(), QStringLiteral("100"));
    QVERIFY(element(m_page, 3)->getLineEditVolt()->text().isEmpty());

    // Byte equality shows that the read wrote nothing back and that the window's target set holds
    // the same records.
    QCOMPARE(bytesOf(m_run->sim().target().ram().calibConfig), bytesOf(written));
    QCOMPARE(bytesOf(m_run->sim().target().ram().hwConfig), bytesOf(writtenHw));
    QCOMPARE(bytesOf(m_run->window()->targetSet().calibConfig), bytesOf(written));
    QCOMPARE(bytesOf(m_run->window()->targetSet().hwConfig), bytesOf(writtenHw));
    QVERIFY(m_boxes.isEmpty());
}

void TstSettingsE2e::liveRunInChosenUnits()
{
    startWindow();
    pressAndWait("READ", MSG_CALIB_CONFIG_GET, 1);
    combo(m_page, "cbCutOffVolume")->setCurrentIndex(2); // m3
    combo(m_page, "cbCutOffTime")->setCurrentIndex(2);   // h
    pressAndWait("Write RAM", MSG_FLUID_TABLE_SET, 5);
    // The live run takes its units from the configuration the target reports.
    pressAndWait("Read RAM", MSG_CALIB_CONFIG_GET, 1);
    const quint32 displaySettings = m_run->window()->targetSet().calibConfig.displaySettings;
    // The low nibble is the time index and the next one the volume index, so 0x22 is m³ per hour,
    // just as 0xF342 carries time 2 and volume 4 in the page tests.
    QCOMPARE(displaySettings & 0xFFu, 0x22u);

    GroupLiveRun *live = m_page->liveRunGroup();
    auto *table = live->findChild<QTableWidget *>();
    // The first table and the first button under the live run group; the button both starts and
    // stops the run.
    auto *button = live->findChild<QPushButton *>();
    QVERIFY(table && button);
    button->click();
    QVERIFY(live->isRunning());

    // responses and bodies share their indexes, so the last live data id locates the newest
    // record's body, which is formatted with the same display word the page uses.
    const auto lastLiveFlow = [this, displaySettings]() {
        const int i = int(m_run->responses.lastIndexOf(responseId(MSG_GET_LIVE_DATA)));
        if (i < 0)
            return QString();
        const auto record = recordFromBytes<qv__pc_link__live_data_t>(m_run->bodies[i]);
        return liveVolumeFlowText(record.volumeFlow, displaySettings);
    };
    const auto shownFlow = [table]() {
        const QTableWidgetItem *item = table->item(kVolumeFlowRow, 0);
        return item ? item->text() : QString();
    };
    // Waits up to the connect timeout for the first record to reach the table in the chosen units.
    QTRY_VERIFY_WITH_TIMEOUT(shownFlow().endsWith(QLatin1String(" m^3/h")), WindowOnSimulator::kConnectTimeoutMs);
    // The shown text must equal the newest record formatted independently of the table.
    QCOMPARE(shownFlow(), lastLiveFlow());

    // Polled every 200 ms: a few more records arrive within two seconds.
    const int polled = int(m_run->responses.count(responseId(MSG_GET_LIVE_DATA)));
    QTRY_VERIFY_WITH_TIMEOUT(m_run->responses.count(responseId(MSG_GET_LIVE_DATA)) >= polled + 3, 5000);
    // The same button stops the run.
    button->click();
    QVERIFY(!live->isRunning());
}

QTEST_MAIN(TstSettingsE2e)
#include "tst_settings_e2e.moc"
