/*
 * Unit tests of the settings page and its scaling, temperature and analog table groups, built
 * without a window or target. A Page holds a TargetSet and a TabSettings bound to it, optionally
 * with the signal wiring the central widget uses, so a test can edit controls, load hardware and
 * calibration records, and compare controls, records and signals. The rules checked include rate
 * limits, which items a function code offers, unit conversions into stored base values, clamping,
 * table compaction, and that loads neither rewrite nor relay what they show. Message boxes are
 * answered with Ok and collected as "title|text".
 */
#include "calc/flow_units.h"
#include "link/target_set.h"
#include "live/group_simulation.h"
#include "live/group_simulation_element.h"
#include "settings/group_analog_temp_input.h"
#include "settings/group_analog_temp_input_element.h"
#include "settings/group_flow_analog_scaling.h"
#include "settings/group_flow_freq_scaling.h"
#include "settings/group_temp_analog_scaling.h"
#include "settings/tab_settings.h"
#include "widgets/message_boxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Aborts the run and names the missing control, instead of handing a null pointer to the test.
QComboBox *combo(QWidget *parent, const char *name)
{
    auto *found = parent->findChild<QComboBox *>(QLatin1String(name));
    if (!found)
        qFatal("no combo box %s", name);
    return found;
}

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *found = parent->findChild<QLineEdit *>(QLatin1String(name));
    if (!found)
        qFatal("no line edit %s", name);
    return found;
}

// Texts of all items in list order, so whole lists can be compared.
QStringList items(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Reads the per-item enabled flag through the combo's model, which the cast expects to be a
// QStandardItemModel; disabled compensation choices show up as this flag.
bool itemEnabled(QComboBox *box, int row)
{
    return qobject_cast<QStandardItemModel *>(box->model())->item(row)->isEnabled();
}

// Types like a user and ends the edit with Return.
void typeAndEnter(QLineEdit *line, const QString &text)
{
    // Clearing with a key press, like the typing after it, passes through the edit's validator, so
    // rejected characters never reach the text.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
    // Return ends the edit, which is the point where the page applies and checks the value.
    QTest::keyClick(line, Qt::Key_Return);
}

// The settings page on a target set, wired to it the way the central widget does.
struct Page {
    // Declared before tab, so it is destroyed after the page that holds its address.
    TargetSet set;
    std::unique_ptr<TabSettings> tab;

    // Unwired, only what the page writes into the set itself reaches it; the connections add the
    // values the page otherwise only announces.
    explicit Page(bool wireLikeCentralWidget = false)
    {
        tab = std::make_unique<TabSettings>(&set, nullptr);
        if (!wireLikeCentralWidget)
            return;
        TabSettings *t = tab.get();
        TargetSet *s = &set;
        QObject::connect(t, &TabSettings::sig_selectMethod, [s](uint32_t v) { s->setMethod(v); });
        QObject::connect(t, &TabSettings::sig_minFreq, [s](float v) { s->setMinFreq(v); });
        QObject::connect(t, &TabSettings::sig_UpdateRate, [s](float v) { s->setUpdateRate(v); });
        QObject::connect(t, &TabSettings::sig_TempOffset, [s](float v) { s->setTempOffset(v); });
        QObject::connect(t, &TabSettings::sig_flowType, [s](uint32_t v) { s->setFlowtypeSelection(v); });
        QObject::connect(t, &TabSettings::sig_calibSource, [s](uint32_t v) { s->setCalibSource(v); });
        QObject::connect(t, &TabSettings::sig_alpha, [s](float v) { s->setAlpha(v); });
        QObject::connect(t, &TabSettings::sig_AIVList,
                         [s](qv__pc_link__ain_t_table_entry_t *table, uint32_t n) { s->setAIVList(table, int(n)); });
        QObject::connect(t, &TabSettings::sig_flowFreqScaling,
                         [s](float a, float b, float c, float d) { s->setFlowFreqScaling(a, b, c, d); });
        QObject::connect(t, &TabSettings::sig_flowVoltScaling,
                         [s](float a, float b, float c, float d) { s->setFlowVoltScaling(a, b, c, d); });
        QObject::connect(t, &TabSettings::sig_tempVoltScaling,
                         [s](float a, float b, float c, float d) { s->setTempVoltScaling(a, b, c, d); });
    }

    QComboBox *box(const char *name) const { return combo(tab.get(), name); }
    QLineEdit *line(const char *name) const { return edit(tab.get(), name); }

    // Loads a hardware record in which only the function code and the calibration source are set.
    void loadHw(unsigned int code, quint32 calibSource = 2)
    {
        qv__pc_link__hardware_config_t hw;
        hw.masterCode = code;
        hw.calibSource = calibSource;
        tab->setHWConfig(hw);
    }
};

// Keeps a copy of the entries behind the pointer that sig_AIVList hands over, so they can be
// checked after the signal returns.
struct AivAnnouncement {
    std::vector<qv__pc_link__ain_t_table_entry_t> entries;
};

} // namespace

// Each slot builds its own Page or group, so no state but m_boxes crosses between tests.
class TstSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void updateRateRule_data();
    void updateRateRule();
    void displayRateRule();
    void functionCodeLists_data();
    void functionCodeLists();
    void temperatureInputFromLoad_data();
    void temperatureInputFromLoad();
    void temperatureInputWithoutItem_data();
    void temperatureInputWithoutItem();
    void numberEntryIgnoresLocale_data();
    void numberEntryIgnoresLocale();
    void compensation_data();
    void compensation();
    void temperatureOffset();
    void cutOff_data();
    void cutOff();
    void cutOffLoadedBackInPounds();
    void cutOffKeptWhenItsUnitCannotBeShown_data();
    void cutOffKeptWhenItsUnitCannotBeShown();
    void displayWordAndUnitSynchronisation();
    void scalingGroupEdits_data();
    void scalingGroupEdits();
    void scalingGroupUnitChangeRederives();
    void scalingGroupLoads();
    void temperatureGroup();
    void analogTableCompaction();
    void analogTableLoad_data();
    void analogTableLoad();
    void loadsDoNotWriteBackHalfUpdatedValues();
    void hardwareLoadLeavesCalibrationRecordAlone();
    void forceSettingsFromFirstLiveDataOnly();
    void simulationResetReachesPanelOnceStarted();
    void projectFileCheck_data();
    void projectFileCheck();

private:
    QStringList m_boxes;
};

void TstSettingsPage::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // QSignalSpy can record signals with uint32_t arguments only once that type name is
    // registered.
    qRegisterMetaType<uint32_t>("uint32_t");
}

void TstSettingsPage::init()
{
    m_boxes.clear();
    // Ok for every box; projectFileCheck compares the "title|text" form exactly.
    MessageBoxes::setHandler([this](const MessageBoxes::Request &r) {
        m_boxes << r.title + "|" + r.text;
        return QMessageBox::Ok;
    });
}

void TstSettingsPage::cleanup()
{
    MessageBoxes::setHandler({});
}

// By the row names, display index 5 is 500 ms, 6 is 600 ms and 0 is off. The update rate must stay
// strictly below an active display rate, so 500 against 500 is rejected and 400 is accepted.
void TstSettingsPage::updateRateRule_data()
{
    QTest::addColumn<int>("displayIndex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<uint>("stored");

    // The previous accepted update rate is 200 ms in every row.
    QTest::newRow("500 ms with 500 ms display: equal is rejected") << 5 << "500" << true << "200" << 200u;
    QTest::newRow("1000 ms with 500 ms display: rejected") << 5 << "1000" << true << "200" << 200u;
    QTest::newRow("400 ms with 500 ms display") << 5 << "400" << false << "400" << 400u;
    QTest::newRow("500 ms with 600 ms display") << 6 << "500" << false << "500" << 500u;
    QTest::newRow("display off accepts any rate") << 0 << "10000" << false << "10000" << 10000u;
}

void TstSettingsPage::updateRateRule()
{
    QFETCH(int, displayIndex);
    QFETCH(QString, typed);
    Page page;
    QLineEdit *rate = page.line("leUpdateRate");
    // The accepted baseline, typed before a display rate is chosen.
    typeAndEnter(rate, "200");
    QCOMPARE(page.set.calibConfig.updateRate, 200u);
    // Choosing the display rate after the 200 ms rate raises no box, because 200 is below both 500
    // and 600.
    page.box("cbDisplayUpdateRate")->setCurrentIndex(displayIndex);
    QVERIFY(m_boxes.isEmpty());

    // A rejected rate puts the previous 200 back into the edit and leaves the record at 200.
    typeAndEnter(rate, typed);
    QFETCH(bool, warned);
    QCOMPARE(m_boxes.size(), warned ? 1 : 0);
    if (warned)
        QVERIFY(m_boxes.first().contains("Display update rate cannot be equal or lower than update rate."));
    QTEST(rate->text(), "shownAfter");
    QTEST(uint(page.set.calibConfig.updateRate), "stored");

    // Finishing the edit again without a change checks nothing.
    emit rate->editingFinished();
    QCOMPARE(m_boxes.size(), warned ? 1 : 0);
}

void TstSettingsPage::displayRateRule()
{
    Page page;
    QComboBox *display = page.box("cbDisplayUpdateRate");
    // With an update rate of 500 ms, 500 ms is the first display rate that must be rejected.
    typeAndEnter(page.line("leUpdateRate"), "500");

    display->setCurrentIndex(display->findText("500 ms"));
    QCOMPARE(m_boxes.size(), 1);
    // Nothing had been accepted yet, so the rejection falls back to index 0, the starting choice.
    QCOMPARE(display->currentIndex(), 0);

    display->setCurrentIndex(display->findText("600 ms"));
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(displaySettingsRateMs(page.set.calibConfig.displaySettings), 600);

    // A rejected choice goes back to the last accepted one, not to "Display Off".
    display->setCurrentIndex(display->findText("300 ms"));
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(display->currentText(), QStringLiteral("600 ms"));
    QCOMPARE(displaySettingsRateMs(page.set.calibConfig.displaySettings), 600);

    // Display off stores rate 0 and is accepted whatever the update rate is.
    display->setCurrentIndex(0);
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(displaySettingsRateMs(page.set.calibConfig.displaySettings), 0);
}

// Each row gives the temperature inputs and calibration sources a code offers, whether UVC and
// Tellarc can be chosen, and the label both output groups show. Code 0 offers no input and only
// "internal", and it leaves the calibration list disabled.
void TstSettingsPage::functionCodeLists_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QStringList>("tempInputs");
    QTest::addColumn<QStringList>("calibSources");
    QTest::addColumn<bool>("calibEnabled");
    QTest::addColumn<bool>("uvc");
    QTest::addColumn<bool>("tellarc");
    QTest::addColumn<QString>("codeText");
    QTest::addColumn<QString>("outputLabel");

    QTest::newRow("0x15") << 0x15u << QStringList{"SMART Pickoff", "PT 100"}
                          << QStringList{"internal", "SMART-Mode"} << true << true << true
                          << "Electronic CODE: 15" << "V =";
    QTest::newRow("0x00") << 0x00u << QStringList{} << QStringList{"internal"} << false << false << false
                          << "Electronic CODE: 0" << "V =";
    QTest::newRow("0x42") << 0x42u << QStringList{"Analog Input"} << QStringList{"internal"} << false
                          << true << false << "Electronic CODE: 42" << "mA =";
}

void TstSettingsPage::functionCodeLists()
{
    QFETCH(uint, code);
    Page page;
    // A previous code with every function must not leave items behind.
    page.loadHw(0x7F);
    page.loadHw(code);

    QTEST(items(page.box("cbTempInput")), "tempInputs");
    QTEST(items(page.box("cbCalibData")), "calibSources");
    QTEST(page.box("cbCalibData")->isEnabled(), "calibEnabled");
    QComboBox *compensation = page.box("cbCompensation");
    // Item 0 can be chosen for every code in these rows.
    QVERIFY(itemEnabled(compensation, 0));
    QTEST(itemEnabled(compensation, 1), "uvc");
    QTEST(itemEnabled(compensation, 2), "tellarc");
    QTEST(page.tab->findChild<QLabel *>("lblCode")->text(), "codeText");

    QFETCH(QString, outputLabel);
    // Each output group labels its lower and upper output, hence two matching labels per group;
    // code 0x42 switches them to mA.
    for (QGroupBox *group : std::initializer_list<QGroupBox *>{page.tab->flowAnalogScalingGroup(),
                                                               page.tab->tempAnalogScalingGroup()}) {
        const QList<QLabel *> labels = group->findChildren<QLabel *>();
        QCOMPARE(std::count_if(labels.begin(), labels.end(),
                               [&](QLabel *l) { return l->text() == outputLabel; }),
                 2);
    }
}

void TstSettingsPage::temperatureInputFromLoad_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<uint>("temperatureInput");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<uint>("stored");
    // 1 enabled, 0 disabled, -1 left as it was (only "Analog Input" and "PT 100" decide).
    QTest::addColumn<int>("analogTableEnabled");

    // When PT 100 is loaded after Analog Input, the analog table is disabled.
    QTest::newRow("PT100 offered") << 0x17u << 2u << "PT 100" << 2u << 0;
    // A source the code does not offer shows as the empty item; the record keeps its source.
    QTest::newRow("PT100 missing from the code") << 0x11u << 2u << "" << 2u << -1;
    QTest::newRow("analog input offered") << 0x13u << 3u << "Analog Input" << 3u << 1;
    QTest::newRow("SMART missing from the code") << 0x02u << 1u << "" << 1u << -1;
    QTest::newRow("SMART offered") << 0x10u << 1u << "SMART Pickoff" << 1u << -1;
}

void TstSettingsPage::temperatureInputFromLoad()
{
    QFETCH(uint, code);
    QFETCH(uint, temperatureInput);
    QFETCH(int, analogTableEnabled);
    Page page;
    page.loadHw(code);
    qv__pc_link__calib_config_t c;
    c.method = 3;
    // Another source first, so that the analog table's state has to change.
    c.temperatureInput = analogTableEnabled == 1 ? 2 : 3;
    // The first load uses source 2 (PT 100) when the row expects the table enabled and source 3
    // (Analog Input) otherwise.
    page.tab->setCalibConfig(c);
    c.temperatureInput = temperatureInput;
    // Only this second load is checked; the record must keep the loaded source whether or not the
    // list can show it.
    page.tab->setCalibConfig(c);

    QTEST(page.box("cbTempInput")->currentText(), "shown");
    QTEST(uint(page.set.calibConfig.temperatureInput), "stored");
    if (analogTableEnabled >= 0)
        QCOMPARE(page.tab->analogTempInputGroup()->isEnabled(), analogTableEnabled == 1);
}

void TstSettingsPage::temperatureInputWithoutItem_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<uint>("method");
    QTest::addColumn<uint>("earlierInput"); // loaded first; 0 for no earlier load
    QTest::addColumn<uint>("temperatureInput");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<uint>("stored");

    // A value that names no source at all: there is no empty item to show for it.
    QTest::newRow("UVC, 0: the offered input is shown, the record kept") << 0x10u << 3u << 0u << 0u
                                                                         << "SMART Pickoff" << 0u;
    QTest::newRow("Basic, 0: selection and record stay") << 0x10u << 1u << 0u << 0u
                                                         << "SMART Pickoff" << 0u;
    QTest::newRow("Basic, 7: selection and record stay") << 0x14u << 1u << 0u << 7u
                                                         << "SMART Pickoff" << 7u;
    // An empty item left by an earlier load is selected for it.
    QTest::newRow("UVC, 5 after a missing source: the empty item") << 0x10u << 3u << 2u << 5u << ""
                                                                   << 5u;
}

void TstSettingsPage::temperatureInputWithoutItem()
{
    QFETCH(uint, code);
    QFETCH(uint, method);
    QFETCH(uint, earlierInput);
    QFETCH(uint, temperatureInput);
    Page page;
    qv__pc_link__hardware_config_t h;
    h.masterCode = code;
    // As after a read: the records are in the target set before they are broadcast.
    page.set.setTargetHwConfig(h);
    page.tab->setHWConfig(h);
    qv__pc_link__calib_config_t c;
    c.method = method;
    // Loading source 2, which code 0x10 does not offer, leaves the empty item that the last row
    // expects to see selected for 5.
    if (earlierInput != 0) {
        c.temperatureInput = earlierInput;
        page.set.setTargetCalibConfig(c);
        page.tab->setCalibConfig(c);
    }
    c.temperatureInput = temperatureInput;
    page.set.setTargetCalibConfig(c);
    page.tab->setCalibConfig(c);

    QTEST(page.box("cbTempInput")->currentText(), "shown");
    QTEST(uint(page.set.calibConfig.temperatureInput), "stored");
}

void TstSettingsPage::numberEntryIgnoresLocale_data()
{
    QTest::addColumn<QString>("locale"); // the application's locale when the page is built
    QTest::addColumn<QString>("editName");
    QTest::addColumn<bool>("inFreqGroup");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");

    // A group separator must not reach the edit: the page reads numbers in the C locale without
    // them, so an accepted "1,000" would show a number the record never gets.
    QTest::newRow("min freq, 1,000") << "C" << "leMinFreq" << false << "1,000" << 1000.0;
    QTest::newRow("min freq, German 1.000") << "de_DE" << "leMinFreq" << false << "1.000" << 1000.0;
    QTest::newRow("update rate, German 1.000") << "de_DE" << "leUpdateRate" << false << "1.000" << 1000.0;
    QTest::newRow("update rate, 1,000") << "C" << "leUpdateRate" << false << "1,000" << 1000.0;
    QTest::newRow("FRC factor, 1,000") << "C" << "leFrcFactor" << false << "1,000" << 1000.0;
    QTest::newRow("alpha, 1,000") << "C" << "leAlpha" << false << "1,000" << 1000.0;
    // The comma is dropped rather than read as a decimal mark, so "0,5" becomes 5.
    QTest::newRow("alpha, German 0,5 is not a half") << "de_DE" << "leAlpha" << false << "0,5" << 5.0;
    QTest::newRow("output frequency, German 1.000") << "de_DE" << "leMinFreq" << true << "1.000" << 1000.0;
}

void TstSettingsPage::numberEntryIgnoresLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, editName);
    QFETCH(bool, inFreqGroup);
    QFETCH(QString, typed);
    QFETCH(double, stored);

    // The page is built under the row's locale, and the default is then restored so no other test
    // runs under it.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    Page page;
    QLocale::setDefault(previous);

    QLineEdit *line = nullptr;
    // leMinFreq exists both on the page and in the frequency scaling group; ancestry picks the one
    // the row means, and the last match wins.
    for (QLineEdit *candidate : page.tab->findChildren<QLineEdit *>(editName)) {
        if (page.tab->flowFreqScalingGroup()->isAncestorOf(candidate) == inFreqGroup)
            line = candidate;
    }
    QVERIFY(line);
    typeAndEnter(line, typed);

    // Neither separator may remain in the text, so "1,000" and "1.000" must both end up as 1000.
    QVERIFY2(!line->text().contains(QLatin1Char(',')) && !line->text().contains(QLatin1Char('.')),
             qPrintable(line->text()));
    const qv__pc_link__calib_config_t &c = page.set.calibConfig;
    double value = -1;
    // Each edit is checked against the record field or group value it feeds.
    if (inFreqGroup)
        value = page.tab->flowFreqScalingGroup()->minFreq();
    else if (editName == "leMinFreq")
        value = c.minFrequency;
    else if (editName == "leUpdateRate")
        value = c.updateRate;
    else if (editName == "leFrcFactor")
        value = c.averageFreqPeriods;
    else if (editName == "leAlpha")
        value = c.alpha;
    QCOMPARE(value, stored);
    QVERIFY(m_boxes.isEmpty());
}

// Methods come in pairs. The index is (method - 1) / 2, giving Basic, UVC or Tellarc, and an even
// method adds the cubic spline, so method 4 is UVC with spline.
void TstSettingsPage::compensation_data()
{
    QTest::addColumn<uint>("method");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("spline");
    QTest::addColumn<bool>("hybrid");
    QTest::addColumn<bool>("basic");

    QTest::newRow("1 Basic") << 1u << 0 << false << false << true;
    QTest::newRow("2 Basic, spline") << 2u << 0 << true << false << true;
    QTest::newRow("3 UVC") << 3u << 1 << false << false << false;
    QTest::newRow("4 UVC, spline") << 4u << 1 << true << false << false;
    QTest::newRow("5 Tellarc") << 5u << 2 << false << true << false;
    QTest::newRow("6 Tellarc, spline") << 6u << 2 << true << true << false;
}

void TstSettingsPage::compensation()
{
    QFETCH(uint, method);
    QFETCH(bool, spline);
    QFETCH(bool, hybrid);
    QFETCH(bool, basic);
    Page page;
    page.loadHw(0x17);
    // Start from the opposite state, so every control has to move.
    qv__pc_link__calib_config_t other;
    // Basic rows start from 6 (Tellarc with spline), the others from 2 (Basic with spline).
    other.method = basic ? 6 : 2;
    page.tab->setCalibConfig(other);

    // The spies attach after the first load, so they see only the second load's signals; the last
    // emission is the state that counts.
    QSignalSpy hybridSpy(page.tab.get(), &TabSettings::sig_hybridActive);
    QSignalSpy basicSpy(page.tab.get(), &TabSettings::CompLineSelect);
    qv__pc_link__calib_config_t c;
    c.method = method;
    page.tab->setCalibConfig(c);

    QTEST(page.box("cbCompensation")->currentIndex(), "index");
    QCOMPARE(page.tab->findChild<QCheckBox *>("chkCubicSpline")->isChecked(), spline);
    QCOMPARE(!page.tab->findChild<QWidget *>("wSplineWarning")->isHidden(), spline);
    QCOMPARE(page.set.calibConfig.method, quint32(method));
    QVERIFY(!hybridSpy.isEmpty() && !basicSpy.isEmpty());
    QCOMPARE(hybridSpy.last().at(0).toBool(), hybrid);
    QCOMPARE(basicSpy.last().at(0).toBool(), basic);
    // Basic disables the temperature output group, the offset edit and the temperature input list.
    QCOMPARE(page.tab->tempAnalogScalingGroup()->isEnabled(), !basic);
    QCOMPARE(page.line("leTempOffset")->isEnabled(), !basic);
    QCOMPARE(page.box("cbTempInput")->isEnabled(), !basic);

    // Switching the spline box by hand rewrites the method and the warning row.
    page.tab->findChild<QCheckBox *>("chkCubicSpline")->setChecked(!spline);
    // Checking the spline adds 1 to an odd method and unchecking it subtracts 1 from an even one,
    // so 3 becomes 4 and 6 becomes 5.
    QCOMPARE(page.set.calibConfig.method, quint32(spline ? method - 1 : method + 1));
    QCOMPARE(page.tab->findChild<QWidget *>("wSplineWarning")->isHidden(), spline);
}

void TstSettingsPage::temperatureOffset()
{
    Page page;
    page.box("cbTempOffsetUnit")->setCurrentIndex(1);
    // As an offset, 9 in the second unit is 5 in the first: a degree difference scales by 5/9,
    // with no 32 shift.
    page.line("leTempOffset")->setText("9");
    QCOMPARE(page.set.calibConfig.temperatureOffset, 5.0f);
    QCOMPARE(page.set.calibConfig.temperatureUnit, 1u);

    // Back in C the shown number stays and is now taken as C.
    page.box("cbTempOffsetUnit")->setCurrentIndex(0);
    QCOMPARE(page.set.calibConfig.temperatureOffset, 9.0f);
    QCOMPARE(page.set.calibConfig.temperatureUnit, 0u);

    // The temperature output group's unit drives the offset unit.
    combo(page.tab->tempAnalogScalingGroup(), "cbTempUnit")->setCurrentIndex(1);
    // The shown 9 is again read in the second unit, so 5 is stored.
    QCOMPARE(page.box("cbTempOffsetUnit")->currentIndex(), 1);
    QCOMPARE(page.set.calibConfig.temperatureOffset, 5.0f);

    qv__pc_link__calib_config_t c;
    c.temperatureOffset = 5;
    c.temperatureUnit = 1;
    page.box("cbTempOffsetUnit")->setCurrentIndex(0);
    // The offset list is at index 0 before the load, so the load itself must select unit 1 and
    // show 5 as 9.
    page.tab->setCalibConfig(c);
    QCOMPARE(page.line("leTempOffset")->text(), QStringLiteral("9"));
    QCOMPARE(page.set.calibConfig.temperatureOffset, 5.0f);
    QCOMPARE(page.set.calibConfig.temperatureUnit, 1u);

    // Text that does not parse keeps the stored offset.
    page.line("leTempOffset")->setText("-");
    QCOMPARE(page.set.calibConfig.temperatureOffset, 5.0f);
}

// Base values are per minute, in litres or kilograms. By the row names, volume indexes are 0 l, 1
// kg, 2 m³, 3 gal and 5 lb, and time indexes are 0 s, 1 min and 2 h. So 2 gal/s is 2 × 3.78541 ×
// 60 = 454.2492, and 1 lb/h is 1 / 2.20462 / 60.
void TstSettingsPage::cutOff_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("time");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("base");

    QTest::newRow("1 lb/h") << 5 << 2 << "1" << 1.0 / 2.20462 / 60.0;
    QTest::newRow("2 gal/s") << 3 << 0 << "2" << 454.2492;
    QTest::newRow("3 m3/h") << 2 << 2 << "3" << 50.0;
    QTest::newRow("0.25 kg/min") << 1 << 1 << "0.25" << 0.25;
}

void TstSettingsPage::cutOff()
{
    QFETCH(int, volume);
    QFETCH(int, time);
    QFETCH(QString, text);
    QFETCH(double, base);
    Page page;
    page.box("cbCutOffVolume")->setCurrentIndex(volume);
    page.box("cbCutOffTime")->setCurrentIndex(time);
    page.line("leCutOff")->setText(text);
    QCOMPARE(page.set.calibConfig.cutOffFlow, float(base));

    // Another time unit keeps the number and re-derives the stored flow.
    const int otherTime = (time + 1) % kTimeUnitCount;
    page.box("cbCutOffTime")->setCurrentIndex(otherTime);
    QCOMPARE(page.line("leCutOff")->text(), text);
    // flowEntryToBase gives the expected stored value for the new unit.
    QCOMPARE(page.set.calibConfig.cutOffFlow, flowEntryToBase(text.toDouble(), volume, otherTime));
}

void TstSettingsPage::cutOffLoadedBackInPounds()
{
    Page page;
    qv__pc_link__calib_config_t c;
    // 1 lb/h in base units, loaded with time 2 and volume 5 in the display word.
    c.cutOffFlow = flowEntryToBase(1, 5, 2);
    c.displaySettings = composeDisplaySettings(2, 5, 0, 0);
    page.tab->setCalibConfig(c);
    QCOMPARE(page.box("cbCutOffVolume")->currentText(), QStringLiteral("lb"));
    QCOMPARE(page.box("cbCutOffTime")->currentText(), QStringLiteral("h"));
    // The text is converted back from the stored float, so it carries the float's rounding instead
    // of showing 1.
    QCOMPARE(page.line("leCutOff")->text(), QStringLiteral("1.0001724"));
    // Shown in other units, loaded exactly: nothing is re-derived from the text.
    QCOMPARE(page.set.calibConfig.cutOffFlow, c.cutOffFlow);
}

void TstSettingsPage::cutOffKeptWhenItsUnitCannotBeShown_data()
{
    QTest::addColumn<uint>("word");
    QTest::addColumn<float>("cutOff");
    QTest::addColumn<QString>("shown");  // in the units the lists keep showing: m³/min before
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("time");
    // 0x71 carries volume 7 with time 1; 0x03 carries volume 0 (l) with time 3; 0xF9 carries
    // volume 15 with time 9. An index a list cannot show leaves that list as it was, while a valid
    // one is still applied, so 42 l/min shows as 42 with l selected and 5 l/min shows as 0.005
    // m³/min.
    QTest::newRow("volume index 7") << 0x71u << 5.0f << "0.005" << "m³" << "min";
    QTest::newRow("time index 3") << 0x03u << 42.0f << "42" << "l" << "min";
    QTest::newRow("both beyond their lists") << 0xF9u << 7.5f << "0.0075" << "m³" << "min";
}

void TstSettingsPage::cutOffKeptWhenItsUnitCannotBeShown()
{
    QFETCH(uint, word);
    QFETCH(float, cutOff);
    Page page;
    // An earlier load left m³/min and 3 m³/min in the controls.
    qv__pc_link__calib_config_t before;
    // 3000 in base units is 3 m³/min, the starting text.
    before.cutOffFlow = 3000;
    before.displaySettings = composeDisplaySettings(1, 2, 0, 0);
    page.tab->setCalibConfig(before);
    QCOMPARE(page.line("leCutOff")->text(), QStringLiteral("3"));

    qv__pc_link__calib_config_t c;
    c.cutOffFlow = cutOff;
    c.displaySettings = word;
    // Written into the set first, so the checks below show the load left the record as it was.
    page.set.calibConfig = c;
    page.tab->setCalibConfig(c);
    QCOMPARE(page.set.calibConfig.cutOffFlow, cutOff);
    QCOMPARE(page.set.calibConfig.displaySettings, quint32(word));
    QTEST(page.line("leCutOff")->text(), "shown");
    QTEST(page.box("cbCutOffVolume")->currentText(), "volume");
    QTEST(page.box("cbCutOffTime")->currentText(), "time");
}

void TstSettingsPage::displayWordAndUnitSynchronisation()
{
    Page page;
    QSignalSpy flowType(page.tab.get(), &TabSettings::sig_flowType);
    page.box("cbCutOffTime")->setCurrentIndex(2);
    page.box("cbCutOffVolume")->setCurrentIndex(4);
    page.box("cbSignificantDigits")->setCurrentIndex(3);
    QComboBox *display = page.box("cbDisplayUpdateRate");
    display->setCurrentIndex(display->findText("1500 ms"));
    // 0xF342 holds time 2 in the low nibble, volume 4 in the next, 3 digits in the third and the
    // 1500 ms rate in the top nibble.
    QCOMPARE(page.set.calibConfig.displaySettings, 0xF342u);

    GroupFlowFreqScaling *freq = page.tab->flowFreqScalingGroup();
    GroupFlowAnalogScaling *analog = page.tab->flowAnalogScalingGroup();
    QCOMPARE(freq->volumeIndex(), 4);
    QCOMPARE(freq->timeIndex(), 2);
    QCOMPARE(analog->volumeIndex(), 4);
    QCOMPARE(analog->timeIndex(), 2);
    // Volume index 4 gives flow type 1; the volume 5 chosen below gives 2.
    QVERIFY(!flowType.isEmpty());
    QCOMPARE(flowType.last().at(0).toUInt(), 1u);

    // A unit chosen in a group moves the page and the other group, and the flow type follows.
    combo(freq, "cbVolume")->setCurrentIndex(5);
    combo(analog, "cbTime")->setCurrentIndex(0);
    QCOMPARE(page.box("cbCutOffVolume")->currentIndex(), 5);
    QCOMPARE(page.box("cbCutOffTime")->currentIndex(), 0);
    QCOMPARE(analog->volumeIndex(), 5);
    QCOMPARE(freq->timeIndex(), 0);
    QCOMPARE(flowType.last().at(0).toUInt(), 2u);
    // Volume 5 and time 0 change only the two low nibbles, giving 0xF350.
    QCOMPARE(page.set.calibConfig.displaySettings, 0xF350u);
}

// The rows clamp frequencies to 0 to 5000 Hz, voltages to 0 to 20 V and flows to at most
// 100000000, and the analog group's flows to no less than 0. Flows are stored per minute in
// litres, so 10 l/s becomes 600.
void TstSettingsPage::scalingGroupEdits_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("time");
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("field"); // 0 lower output, 1 upper output, 2 lower point, 3 upper point
    QTest::addColumn<double>("stored");

    QTest::newRow("freq 6000 Hz clamps to 5000") << "freq" << 0 << 1 << "leMaxFreq" << "6000" << "5000" << 1 << 5000.0;
    QTest::newRow("freq -5 Hz clamps to 0") << "freq" << 0 << 1 << "leMinFreq" << "-5" << "0" << 0 << 0.0;
    QTest::newRow("freq 3 m3/h is 50 l/min") << "freq" << 2 << 2 << "leMaxFlow" << "3" << "3" << 3 << 50.0;
    QTest::newRow("freq flow above the limit") << "freq" << 0 << 1 << "leMinFlow" << "200000000" << "100000000" << 2 << 1e8;
    QTest::newRow("analog 25 V clamps to 20") << "analog" << 0 << 1 << "leMaxVolt" << "25" << "20" << 1 << 20.0;
    QTest::newRow("analog -1 V clamps to 0") << "analog" << 0 << 1 << "leMinVolt" << "-1" << "0" << 0 << 0.0;
    QTest::newRow("analog 10 l/s is 600 l/min") << "analog" << 0 << 0 << "leMaxFlow" << "10" << "10" << 3 << 600.0;
    QTest::newRow("analog negative flow clamps to 0") << "analog" << 0 << 1 << "leMinFlow" << "-3" << "0" << 2 << 0.0;
}

void TstSettingsPage::scalingGroupEdits()
{
    QFETCH(QString, group);
    QFETCH(int, volume);
    QFETCH(int, time);
    QFETCH(QString, editName);
    QFETCH(QString, text);
    QFETCH(int, field);
    QFETCH(double, stored);

    QList<QVariant> announced;
    // Owns the group, which is created without a parent.
    std::unique_ptr<QGroupBox> box;
    float values[4] = {};
    if (group == "freq") {
        auto *freq = new GroupFlowFreqScaling("Flow Freq Scaling");
        box.reset(freq);
        freq->setVolumeScaler(volume, time);
        // The spy lives only inside this branch, so its last emission is copied out before the spy
        // is destroyed.
        QSignalSpy spy(freq, &GroupFlowFreqScaling::sig_FlowFreqScaling);
        edit(freq, qPrintable(editName))->setText(text);
        QVERIFY(!spy.isEmpty());
        announced = spy.last();
        values[0] = freq->minFreq(); values[1] = freq->maxFreq();
        values[2] = freq->minFlow(); values[3] = freq->maxFlow();
    } else {
        auto *analog = new GroupFlowAnalogScaling("Flow Analog Scaling");
        box.reset(analog);
        analog->setVolumeScaler(volume, time);
        QSignalSpy spy(analog, &GroupFlowAnalogScaling::sig_FlowVoltScaling);
        edit(analog, qPrintable(editName))->setText(text);
        QVERIFY(!spy.isEmpty());
        announced = spy.last();
        values[0] = analog->minVolt(); values[1] = analog->maxVolt();
        values[2] = analog->minFlow(); values[3] = analog->maxFlow();
    }
    // The edit shows the clamped number, and both the getter and the announcement carry it at the
    // field's position, so the signal's arguments follow the order of the field column.
    QTEST(edit(box.get(), qPrintable(editName))->text(), "shown");
    QCOMPARE(values[field], float(stored));
    QCOMPARE(announced.at(field).toFloat(), float(stored));
}

void TstSettingsPage::scalingGroupUnitChangeRederives()
{
    GroupFlowFreqScaling freq("Flow Freq Scaling");
    freq.setVolumeScaler(2, 2);
    edit(&freq, "leMaxFlow")->setText("3");
    QCOMPARE(freq.maxFlow(), 50.0f);
    // Attached after the first edit, so only the unit change is counted.
    QSignalSpy units(&freq, &GroupFlowFreqScaling::sig_FlowScalerChanged);
    // Time index 1 turns the same text 3 into 3 m³/min, stored as 3000, and announces the new pair
    // (2, 1) once.
    combo(&freq, "cbTime")->setCurrentIndex(1);
    QCOMPARE(edit(&freq, "leMaxFlow")->text(), QStringLiteral("3"));
    QCOMPARE(freq.maxFlow(), 3000.0f);
    QCOMPARE(units.size(), 1);
    QCOMPARE(units.last().at(0).toInt(), 2);
    QCOMPARE(units.last().at(1).toInt(), 1);

    // Text that does not parse leaves the stored value alone.
    edit(&freq, "leMaxFlow")->setText("");
    QCOMPARE(freq.maxFlow(), 3000.0f);

    GroupFlowAnalogScaling analog("Flow Analog Scaling");
    edit(&analog, "leMinFlow")->setText("1");
    // Volume index 3 re-reads the 1 as one gallon, 3.78541.
    combo(&analog, "cbVolume")->setCurrentIndex(3);
    QCOMPARE(analog.minFlow(), 3.78541f);
}

void TstSettingsPage::scalingGroupLoads()
{
    GroupFlowFreqScaling freq("Flow Freq Scaling");
    QSignalSpy announced(&freq, &GroupFlowFreqScaling::sig_FlowFreqScaling);
    QSignalSpy units(&freq, &GroupFlowFreqScaling::sig_FlowScalerChanged);
    // A load announces nothing. The arguments are lower and upper frequency, lower and upper flow
    // in base units, then volume 5 and time 1. The stored 12.6 Hz shows rounded to 13, and 100
    // shows as 220.5.
    freq.setFlowFreqScalingFromTarget(12.6f, 1000, 10, 100, 5, 1);
    QCOMPARE(edit(&freq, "leMinFreq")->text(), QStringLiteral("13"));
    QCOMPARE(freq.minFreq(), 12.6f);
    QCOMPARE(edit(&freq, "leMaxFlow")->text(), QStringLiteral("220.5"));
    QCOMPARE(freq.maxFlow(), 100.0f);
    QCOMPARE(freq.volumeIndex(), 5);
    QCOMPARE(announced.size(), 0);
    QCOMPARE(units.size(), 0);

    // Volume 7 is past the list, so volume 5 stays selected while time 2 is applied.
    freq.setFlowFreqScalingFromTarget(0, 0, 1, 2, 7, 2);
    QCOMPARE(freq.volumeIndex(), 5);
    QCOMPARE(freq.timeIndex(), 2);
    QCOMPARE(edit(&freq, "leMaxFlow")->text(), QStringLiteral("120"));

    GroupFlowAnalogScaling analog("Flow Analog Scaling");
    // Volume 2 and time 2 show the base values 50 and 500 as 3 and 30 m³/h, and 0.5 V keeps its
    // decimal digit.
    analog.setFlowVoltScalingFromTarget(0.5f, 10, 50, 500, 2, 2);
    QCOMPARE(edit(&analog, "leMinFlow")->text(), QStringLiteral("3"));
    QCOMPARE(edit(&analog, "leMaxFlow")->text(), QStringLiteral("30"));
    QCOMPARE(edit(&analog, "leMinVolt")->text(), QStringLiteral("0.5"));
    QCOMPARE(analog.maxFlow(), 500.0f);
    // Selection 2 switches the first label to mA.
    analog.changeLabelVolt(2);
    QCOMPARE(analog.findChildren<QLabel *>().first()->text(), QStringLiteral("mA ="));
}

void TstSettingsPage::temperatureGroup()
{
    GroupTempAnalogScaling group("Temp Analog Output Scaling");
    QSignalSpy announced(&group, &GroupTempAnalogScaling::sig_TempVoltScaling);
    QSignalSpy unit(&group, &GroupTempAnalogScaling::sig_temperatureScalingChanged);
    // Index 1 is Fahrenheit here: 212 typed is stored as 100, and the lower temperature is the
    // announcement's third argument.
    combo(&group, "cbTempUnit")->setCurrentIndex(1);
    QCOMPARE(unit.size(), 1);
    QCOMPARE(unit.last().at(0).toInt(), 1);
    edit(&group, "leMinTemp")->setText("212");
    QCOMPARE(group.minTemp(), 100.0f);
    QCOMPARE(announced.last().at(2).toFloat(), 100.0f);

    // The last argument picks the unit. Here 1.0 selects index 1 and shows the stored 0 and 100 as
    // 32 and 212, while the 0.5 below selects index 0.
    group.setTempVoltScalingFromTarget(4, 20, 0, 100, 1.0f);
    QCOMPARE(group.temperatureUnitIndex(), 1);
    QCOMPARE(edit(&group, "leMinTemp")->text(), QStringLiteral("32"));
    QCOMPARE(edit(&group, "leMaxTemp")->text(), QStringLiteral("212"));
    QCOMPARE(edit(&group, "leMaxVolt")->text(), QStringLiteral("20"));
    const QList<QVariant> last = announced.last();
    QCOMPARE(last.at(0).toFloat(), 4.0f);
    QCOMPARE(last.at(1).toFloat(), 20.0f);
    QCOMPARE(last.at(2).toFloat(), 0.0f);
    QCOMPARE(last.at(3).toFloat(), 100.0f);

    // An emptied edit keeps the last value instead of announcing a 0 nobody entered.
    const int before = announced.size();
    edit(&group, "leMaxTemp")->clear();
    edit(&group, "leMaxVolt")->clear();
    QCOMPARE(group.maxTemp(), 100.0f);
    QCOMPARE(group.maxVolt(), 20.0f);
    QCOMPARE(announced.size(), before);

    group.setTempVoltScalingFromTarget(4, 20, 0, 100, 0.5f);
    QCOMPARE(group.temperatureUnitIndex(), 0);
    QCOMPARE(edit(&group, "leMaxTemp")->text(), QStringLiteral("100"));
    QCOMPARE(group.maxTemp(), 100.0f);
}

void TstSettingsPage::analogTableCompaction()
{
    GroupAnalogTempInput group("Analog Temp Input");
    AivAnnouncement last;
    int announcements = 0;
    connect(&group, &GroupAnalogTempInput::sig_AIVList,
            [&](qv__pc_link__ain_t_table_entry_t *table, uint32_t count) {
                last.entries.assign(table, table + count);
                ++announcements;
            });
    const auto fill = [&](int row, const QString &volt, const QString &temp) {
        GroupAnalogTempInputElement *element = group.findChild<GroupAnalogTempInputElement *>(
            QStringLiteral("element%1").arg(row));
        element->getLineEditVolt()->setText(volt);
        element->getLineEditTemp()->setText(temp);
    };
    // A row with an empty voltage or temperature is left out and later rows move up, so rows 1, 3
    // and 4 become the three entries.
    fill(1, "0.5", "10");
    fill(2, "0.7", "");
    fill(3, "1", "20");
    fill(4, "2.5", "-5");
    QVERIFY(announcements > 0);
    QCOMPARE(int(last.entries.size()), 3);
    QCOMPARE(last.entries[0].voltage, 0.5f);
    QCOMPARE(last.entries[0].temperature, 10.0f);
    QCOMPARE(last.entries[1].voltage, 1.0f);
    QCOMPARE(last.entries[1].temperature, 20.0f);
    QCOMPARE(last.entries[2].voltage, 2.5f);
    QCOMPARE(last.entries[2].temperature, -5.0f);

    // Filling the gap moves the later rows down one slot.
    fill(2, "0.7", "15");
    QCOMPARE(int(last.entries.size()), 4);
    QCOMPARE(last.entries[1].temperature, 15.0f);
    QCOMPARE(last.entries[2].voltage, 1.0f);

    // In Fahrenheit every row is converted on the next announcement: 212 becomes 100, and row 2's
    // unchanged 15 becomes (15 - 32) × 5 / 9.
    combo(&group, "cbTempUnit")->setCurrentIndex(1);
    fill(1, "0.5", "212");
    QCOMPARE(last.entries[0].temperature, 100.0f);
    QCOMPARE(last.entries[1].temperature, float((15.0 - 32.0) * 5.0 / 9.0));
}

void TstSettingsPage::analogTableLoad_data()
{
    QTest::addColumn<uint>("count");
    QTest::addColumn<int>("filled");
    QTest::newRow("nine entries") << 9u << 9;
    QTest::newRow("none") << 0u << 0;
    QTest::newRow("ten entries") << 10u << 10;
    // A count beyond the ten rows fills only the ten rows.
    QTest::newRow("corrupt count 11 fills ten") << 11u << 10;
}

void TstSettingsPage::analogTableLoad()
{
    QFETCH(uint, count);
    QFETCH(int, filled);
    GroupAnalogTempInput group("Analog Temp Input");
    // Leftovers of an earlier edit in F must not survive the load.
    combo(&group, "cbTempUnit")->setCurrentIndex(1);
    for (GroupAnalogTempInputElement *element : group.findChildren<GroupAnalogTempInputElement *>()) {
        element->getLineEditVolt()->setText("9");
        element->getLineEditTemp()->setText("99");
    }
    qv__pc_link__ain_t_table_entry_t table[11];
    // Temperatures carry more digits than an edit shows, so the announced entries must be the
    // loaded values, not numbers parsed back from the text.
    for (int i = 0; i < 11; ++i)
        table[i] = {0.25f * float(i + 1), 10.0f * float(i) + 0.123456789f};

    AivAnnouncement last;
    connect(&group, &GroupAnalogTempInput::sig_AIVList,
            [&](qv__pc_link__ain_t_table_entry_t *t, uint32_t n) { last.entries.assign(t, t + n); });
    // The load itself announces the table, which the comparisons below check for each loaded row.
    group.setAnalogTempList(table, count);

    // The load resets the unit list to index 0 and empties every row past the count.
    QCOMPARE(combo(&group, "cbTempUnit")->currentIndex(), 0);
    QCOMPARE(int(last.entries.size()), filled);
    for (int i = 0; i < filled; ++i) {
        QCOMPARE(last.entries[size_t(i)].voltage, table[i].voltage);
        QCOMPARE(last.entries[size_t(i)].temperature, table[i].temperature);
        GroupAnalogTempInputElement *element = group.findChild<GroupAnalogTempInputElement *>(
            QStringLiteral("element%1").arg(i + 1));
        QCOMPARE(element->getLineEditVolt()->text(), formatNumber(table[i].voltage));
    }
    for (int i = filled; i < kAivEntryCount; ++i) {
        GroupAnalogTempInputElement *element = group.findChild<GroupAnalogTempInputElement *>(
            QStringLiteral("element%1").arg(i + 1));
        QVERIFY(element->getLineEditVolt()->text().isEmpty());
        QVERIFY(element->getLineEditTemp()->text().isEmpty());
    }
}

namespace {

// A record the page must convert to show: cut-off 50 appears as 3 in m³/h, offset 5 in the second
// unit as 9, and the display word selects 500 ms.
qv__pc_link__calib_config_t loadedCalibConfig()
{
    qv__pc_link__calib_config_t c;
    c.method = 4;
    c.activeFluidIndex = 2;
    c.activeCalibIndex = 3;
    c.alpha = 0.25f;
    c.flowType = 1;
    c.temperatureInput = 3;
    c.temperatureOffset = 5;
    c.updateRate = 200;
    c.averageFreqPeriods = 24;
    c.minFrequency = 12.5f;
    c.cutOffFlow = 50;
    c.displaySettings = composeDisplaySettings(2, 2, 3, 500);
    c.analogFlowMin = 50;
    c.analogFlowMax = 500;
    c.analogFlowOutMin = 0;
    c.analogFlowOutMax = 10;
    c.freqOutFlowMin = 10.1234567f; // more digits than an edit shows
    c.freqOutFlowMax = 500;
    c.freqOutFreqMin = 0.4f;
    c.freqOutFreqMax = 1000;
    c.temperatureUnit = 1;
    c.analogTempMin = 0;
    c.analogTempMax = 100;
    c.analogTempOutMin = 4;
    c.analogTempOutMax = 20;
    c.canEnable = 1;
    c.canSettings = 0x300007FF;
    return c;
}

// Code 0x53 with source 3, shown as SMART-Mode, and three table entries.
qv__pc_link__hardware_config_t loadedHwConfig()
{
    qv__pc_link__hardware_config_t h;
    h.calibSource = 3;
    h.masterCode = 0x53;
    h.aivCount = 3;
    h.aivTable[0] = {0.5f, 10};
    h.aivTable[1] = {1.25f, 20.5f};
    h.aivTable[2] = {2, 100.123456f};
    h.flowDacGain = 0.2325017f;
    return h;
}

} // namespace

void TstSettingsPage::loadsDoNotWriteBackHalfUpdatedValues()
{
    // Wired, so any value the load relayed would change the set and fail the byte compare below.
    Page page(true);
    // The page shows other units, codes and numbers before the load.
    page.loadHw(0x00);
    page.box("cbCutOffVolume")->setCurrentIndex(5);
    page.box("cbCutOffTime")->setCurrentIndex(0);
    page.line("leCutOff")->setText("7");
    page.line("leTempOffset")->setText("3");
    edit(page.tab->flowFreqScalingGroup(), "leMaxFlow")->setText("77");
    edit(page.tab->flowAnalogScalingGroup(), "leMinFlow")->setText("11");

    const qv__pc_link__calib_config_t c = loadedCalibConfig();
    const qv__pc_link__hardware_config_t h = loadedHwConfig();
    // As after a read: the records are in the target set before they are broadcast.
    page.set.setTargetHwConfig(h);
    page.set.setTargetCalibConfig(c);

    QSignalSpy freqRelay(page.tab.get(), &TabSettings::sig_flowFreqScaling);
    QSignalSpy voltRelay(page.tab.get(), &TabSettings::sig_flowVoltScaling);
    QSignalSpy units(page.tab.get(), &TabSettings::sig_FlowScalerChanged);
    // The records arrive through the page's own signals, hardware before calibration, as after a
    // read.
    emit page.tab->sig_HWConfig(h);
    emit page.tab->sig_CalibConfig(c);
    // None of the relays or unit announcements may fire while the page is being loaded.
    QCOMPARE(freqRelay.size(), 0);
    QCOMPARE(voltRelay.size(), 0);
    QCOMPARE(units.size(), 0);
    QCOMPARE(m_boxes.size(), 0);

    // Comparing bytes catches any field the load rewrote, even one only rounded through a shown
    // text.
    QVERIFY2(std::memcmp(&page.set.calibConfig, &c, sizeof c) == 0, "calibration configuration changed");
    QVERIFY2(std::memcmp(&page.set.hwConfig, &h, sizeof h) == 0, "hardware configuration changed");

    QCOMPARE(page.box("cbCompensation")->currentText(), QStringLiteral("UVC"));
    QCOMPARE(page.box("cbTempInput")->currentText(), QStringLiteral("Analog Input"));
    QCOMPARE(page.box("cbCalibData")->currentText(), QStringLiteral("SMART-Mode"));
    QCOMPARE(page.line("leCutOff")->text(), QStringLiteral("3"));
    QCOMPARE(page.line("leTempOffset")->text(), QStringLiteral("9"));
    QCOMPARE(page.box("cbDisplayUpdateRate")->currentText(), QStringLiteral("500 ms"));
    QVERIFY(page.tab->isEnabled());

    // After the load the relays work again and carry the exact loaded values.
    edit(page.tab->flowFreqScalingGroup(), "leMaxFreq")->setText("2000");
    QCOMPARE(freqRelay.size(), 1);
    QCOMPARE(page.set.calibConfig.freqOutFreqMax, 2000.0f);
    QCOMPARE(page.set.calibConfig.freqOutFlowMin, c.freqOutFlowMin);
    QCOMPARE(page.set.calibConfig.freqOutFreqMin, c.freqOutFreqMin);
}

void TstSettingsPage::hardwareLoadLeavesCalibrationRecordAlone()
{
    Page page(true);
    // PT 100 is in the record before any code is loaded.
    page.set.calibConfig.temperatureInput = 2;
    const qv__pc_link__calib_config_t before = page.set.calibConfig;
    // A code without PT100 and then one with it: neither rebuild may rewrite the record.
    page.loadHw(0x11);
    page.loadHw(0x15, 3);
    QVERIFY(std::memcmp(&page.set.calibConfig, &before, sizeof before) == 0);
    QCOMPARE(page.box("cbTempInput")->currentText(), QStringLiteral("PT 100"));
    QCOMPARE(page.box("cbCalibData")->currentText(), QStringLiteral("SMART-Mode"));

    // A source the list has no item for shows as empty and is not rewritten.
    page.set.hwConfig.calibSource = 1;
    // Source 1 has no item, so an empty item is added at index 2 and selected.
    page.loadHw(0x15, 1);
    QCOMPARE(page.box("cbCalibData")->currentIndex(), 2);
    QCOMPARE(page.box("cbCalibData")->currentText(), QString());
    QCOMPARE(page.set.hwConfig.calibSource, 1u);
    // Choosing the first item, "internal", writes source 2.
    page.box("cbCalibData")->setCurrentIndex(0);
    QCOMPARE(page.set.hwConfig.calibSource, 2u);
}

void TstSettingsPage::forceSettingsFromFirstLiveDataOnly()
{
    Page page;
    QSignalSpy stops(page.tab.get(), &TabSettings::sig_StopSimulation);
    connect(page.tab.get(), &TabSettings::sig_LiveData, page.tab.get(),
            &TabSettings::setForceSettingsFromTarget);
    // Nothing forced on the target: the panel sends its stop, once.
    emit page.tab->sig_LiveData(qv__pc_link__live_data_t{});
    emit page.tab->sig_LiveData(qv__pc_link__live_data_t{});
    // Only the first record leads to a stop; the second is ignored.
    QCOMPARE(stops.size(), 1);
}

void TstSettingsPage::simulationResetReachesPanelOnceStarted()
{
    Page page;
    GroupSimulation *simulation = page.tab->simulationGroup();
    GroupSimulationElement *frequency = simulation->findChild<GroupSimulationElement *>("frequencyElement");
    QVERIFY(frequency);
    frequency->setText("12");
    // Before any simulation the all-clear leaves what the engineer typed.
    emit page.tab->sig_simulationStoppedOnTarget(qv__pc_link__force_measurement_data_t{});
    QCOMPARE(frequency->text(), QStringLiteral("12"));

    QSignalSpy started(page.tab.get(), &TabSettings::sig_StartSimulation);
    // Started from the panel twice, and the page relays each start.
    emit simulation->sig_StartSimulation();
    emit simulation->sig_StartSimulation();
    QCOMPARE(started.size(), 2);
    // Once a simulation has been started, the all-clear empties the panel's fields.
    emit page.tab->sig_simulationStoppedOnTarget(qv__pc_link__force_measurement_data_t{});
    QVERIFY(frequency->text().isEmpty());
}

void TstSettingsPage::projectFileCheck_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opened");
    // Only the lower-case .lin extension counts, and a space in the name is kept as is.
    QTest::newRow("project") << "/data/pump 7.lin" << true;
    QTest::newRow("calibration file") << "/data/pump.sav" << false;
    QTest::newRow("upper case") << "/data/pump.LIN" << false;
}

void TstSettingsPage::projectFileCheck()
{
    QFETCH(QString, path);
    QFETCH(bool, opened);
    Page page;
    QSignalSpy open(page.tab.get(), &TabSettings::sig_OpenProjectFile);
    page.tab->openProjectFileNamed(path);
    QCOMPARE(open.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(open.first().at(0).toString(), path);
    // A rejected path raises exactly this one box and an accepted one raises none.
    QCOMPARE(m_boxes, opened ? QStringList{} : QStringList{"Error|File is not a project File"});
}

QTEST_MAIN(TstSettingsPage)
#include "tst_settings_page.moc"
