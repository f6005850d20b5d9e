/*
 * Tests the master-settings page, the CAN page and the Switch widget in isolation, with a
 * RecordingLink in place of the converter. Every queued request is recorded as an id and a body,
 * which the tests read back through ids and forceOf; the target's answers are played by emitting
 * sig_HWConfig, sig_LiveData or sig_CalibConfig directly. A TargetSet holds the host copy that
 * writes change and then send. init builds a fresh page and set for every test and resets the
 * shared link's flags, while RecordedBoxes captures each message box and answers those offering
 * Save with m_questionAnswer.
 */
#include "expert/group_adc_scaling.h"
#include "expert/group_crystal_factor.h"
#include "expert/group_led_mode.h"
#include "expert/group_master_code.h"
#include "expert/tab_can.h"
#include "expert/tab_master_settings.h"
#include "link/device_records.h"
#include "link/message_catalogue.h"
#include "link/target_set.h"
#include "support/named_child.h"
#include "support/recorded_boxes.h"
#include "support/recording_link.h"
#include "widgets/message_boxes.h"
#include "widgets/switch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Force = qv__pc_link__force_measurement_data_t;
using Hw = qv__pc_link__hardware_config_t;

// Edit styles as the tests pair them: red for rejected input, yellow for a value not yet written,
// light green for one that matches the target.
const QString kRed = QStringLiteral("QLineEdit {background-color: red;}");
const QString kYellow = QStringLiteral("QLineEdit {background-color: yellow;}");
const QString kGreen = QStringLiteral("QLineEdit {background-color: lightgreen;}");
// Box text expected whenever an action needs the link while connectedFlag is 0.
const QString kNoConnection = QStringLiteral("No connection: Connection to target failed, please reconnect and try again");

// First push button under parent with exactly this text; qFatal ends the run when none matches, so
// a renamed button fails loudly.
QPushButton *buttonWithText(QWidget *parent, const QString &text)
{
    for (auto *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    qFatal("no button %s", qPrintable(text));
}

// Decodes a recorded request body as a forcing record.
Force forceOf(const RecordingLink::Request &r)
{
    return recordFromBytes<Force>(r.body);
}

// "ids" of the queued requests, e.g. "5,14".
QString ids(const QVector<RecordingLink::Request> &requests)
{
    QStringList list;
    for (const auto &r : requests)
        list << QString::number(r.id);
    return list.join(',');
}

// Clears the edit, then types key by key, so the edit's validator judges each keystroke on its
// own.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Replaces the text in one user edit, as a paste does.
void pasteInto(QLineEdit *edit, const QString &text)
{
    // One insert hands the whole text to the edit at once, so a text such as "80" is judged as a
    // whole, not keystroke by keystroke.
    edit->selectAll();
    edit->insert(text);
}

} // namespace

class TstExpertPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void codeTyped_data();
    void codeTyped();
    void codeBoxClicked();
    void codeWritten_data();
    void codeWritten();
    void codeFromTarget();

    void dacStart_data();
    void dacStart();
    void dacSaveTwoPoints();
    void dacSaveRefused_data();
    void dacSaveRefused();
    void dacCancelAndStopWithoutStart();
    void dacSliderBurstEndsAtLastCode();
    void dacUnitsFollowWrittenCode();
    void dacValueEdits_data();
    void dacValueEdits();

    void crystal_data();
    void crystal();
    void crystalUsesOneLiveRecord();
    void crystalStoredValueUnusable_data();
    void crystalStoredValueUnusable();
    void hardwareConfigNotArrivedWritesNothing_data();
    void hardwareConfigNotArrivedWritesNothing();

    void ledMode_data();
    void ledMode();

    void canIdentifierEdits_data();
    void canIdentifierEdits();
    void canBaudRateAndSwitch();
    void canLoadAndMasterCode();
    void switchLooks_data();
    void switchLooks();

private:
    QStringList boxes() const { return m_recorded->textsWithoutEmptyTitles(); }

    // Shared by all tests; init resets its flags and recorded requests instead of rebuilding it.
    RecordingLink m_link;
    std::unique_ptr<TargetSet> m_set;
    std::unique_ptr<TabMasterSettings> m_tab;
    std::unique_ptr<RecordedBoxes> m_recorded;
    // Answer for boxes that offer Save; every other box gets Ok.
    QMessageBox::StandardButton m_questionAnswer = QMessageBox::Save;
};

void TstExpertPage::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TstExpertPage::init()
{
    // Each test starts connected, with the converter's hardware configuration marked as arrived.
    m_link.connectedFlag = 1;
    m_link.hardwareConfigFlag = true;
    m_link.requests.clear();
    // sentCount is how many recorded requests count as already sent; INT_MAX counts every request
    // as sent, so none is left waiting to be replaced.
    m_link.sentCount = std::numeric_limits<int>::max();
    m_set = std::make_unique<TargetSet>();
    // A fresh page over the shared link and a fresh host set for every test.
    m_tab = std::make_unique<TabMasterSettings>(&m_link, m_set.get());
    m_questionAnswer = QMessageBox::Save;
    m_recorded = std::make_unique<RecordedBoxes>();
    m_recorded->answer = [this](const MessageBoxes::Request &r) {
        return (r.buttons & QMessageBox::Save) ? m_questionAnswer : QMessageBox::Ok;
    };
}

void TstExpertPage::cleanup()
{
    // The page is destroyed while the box recorder still exists.
    m_tab.reset();
    m_recorded.reset();
}

// ---- master code ----

void TstExpertPage::codeTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("style");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("checked");
    // Starting from 0x15 (Smart Function, PT 100, Tellarc).
    QTest::newRow("80 is too large") << "80" << "80" << kRed << 0x15u << "Smart Function,PT 100,Tellarc";
    QTest::newRow("7f checks all") << "7f" << "7F" << kYellow << 0x7Fu
                                   << "Smart Function,5 Curves,PT 100,Analog Input,Tellarc,CAN,4-20mA";
    QTest::newRow("0 clears all") << "0" << "0" << kYellow << 0u << "";
    QTest::newRow("x is no number") << "x" << "x" << kRed << 0x15u << "Smart Function,PT 100,Tellarc";
    // 0x42 checks exactly Analog Input and 4-20mA, so each box follows one bit.
    QTest::newRow("42") << "42" << "42" << kYellow << 0x42u << "Analog Input,4-20mA";
}

void TstExpertPage::codeTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, style);
    QFETCH(quint32, code);
    QFETCH(QString, checked);
    GroupMasterCode *group = m_tab->masterCodeGroup();
    Hw hw;
    hw.masterCode = 0x15;
    // Loads the target's code first, so every row starts from 0x15.
    group->setCodeFromTarget(hw);
    auto *edit = child<QLineEdit>(group, "leCode");
    pasteInto(edit, typed);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(edit->styleSheet(), style);
    QCOMPARE(group->code(), code);
    QStringList boxes;
    // The texts of the checked boxes in child order, compared as one comma-joined list.
    for (auto *box : group->findChildren<QCheckBox *>())
        if (box->isChecked())
            boxes << box->text();
    QCOMPARE(boxes.join(','), checked);
    // Typing alone never queues a request.
    QVERIFY(m_link.requests.isEmpty());
}

void TstExpertPage::codeBoxClicked()
{
    GroupMasterCode *group = m_tab->masterCodeGroup();
    Hw hw;
    hw.masterCode = 0x15;
    group->setCodeFromTarget(hw);
    child<QCheckBox>(group, "chkCan")->click();
    // 0x15 plus the CAN box gives 0x35, so CAN is bit 0x20.
    QCOMPARE(group->code(), 0x35u);
    QCOMPARE(child<QLineEdit>(group, "leCode")->text(), QStringLiteral("35"));
    // Not written yet: no longer the target's code.
    QCOMPARE(child<QLineEdit>(group, "leCode")->styleSheet(), kYellow);
}

void TstExpertPage::codeWritten_data()
{
    QTest::addColumn<int>("connected");
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<quint32>("expected");
    QTest::addColumn<QString>("requests");
    QTest::addColumn<QString>("box");
    // Typed 0x15 replaces the low byte of the stored word: 0x00012300 becomes 0x00002315, keeping
    // 0x2300 and dropping 0x10000; requests 5 and 14 go out.
    QTest::newRow("over 0x00012300") << 1 << 0x00012300u << 0x00002315u << "5,14" << "";
    // 0x17F becomes 0x115: the LED bit 0x100 survives the write.
    QTest::newRow("keeps the LED bit") << 1 << 0x0000017Fu << 0x00000115u << "5,14" << "";
    // Without a connection the set keeps its stored word, nothing is queued and the box says so.
    QTest::newRow("no connection") << 0 << 0x00012300u << 0x00012300u << "" << kNoConnection;
}

void TstExpertPage::codeWritten()
{
    QFETCH(int, connected);
    QFETCH(quint32, stored);
    QFETCH(quint32, expected);
    QFETCH(QString, requests);
    QFETCH(QString, box);
    GroupMasterCode *group = m_tab->masterCodeGroup();
    // Typing makes the edit yellow before the write.
    typeInto(child<QLineEdit>(group, "leCode"), "15");
    m_set->hwConfig.masterCode = stored;
    m_link.connectedFlag = connected;
    QSignalSpy written(m_tab.get(), &TabMasterSettings::masterSettingsChanged);
    buttonWithText(group, "Write Master-Code")->click();
    // The set changes before sending, and the first request carries exactly that word.
    QCOMPARE(m_set->hwConfig.masterCode, expected);
    QCOMPARE(ids(m_link.requests), requests);
    QCOMPARE(boxes().join('|'), box);
    if (connected) {
        QCOMPARE(recordFromBytes<Hw>(m_link.requests.at(0).body).masterCode, expected);
        // The second request carries no body.
        QCOMPARE(m_link.requests.at(1).body.size(), 0);
        QCOMPARE(child<QLineEdit>(group, "leCode")->styleSheet(), kGreen);
        QCOMPARE(written.count(), 1);
        // The signal carries the typed 0x15, not the whole stored word.
        QCOMPARE(written.at(0).at(0).toUInt(), 0x15u);
    } else {
        // Stays yellow: the value never reached the target.
        QCOMPARE(child<QLineEdit>(group, "leCode")->styleSheet(), kYellow);
        QCOMPARE(written.count(), 0);
    }
}

void TstExpertPage::codeFromTarget()
{
    GroupMasterCode *group = m_tab->masterCodeGroup();
    Hw hw;
    hw.masterCode = 0x0000015F;
    emit m_tab->sig_HWConfig(hw);
    auto *edit = child<QLineEdit>(group, "leCode");
    // Only the low byte is shown, "5F", green as the target's value, with every box except CAN
    // checked.
    QCOMPARE(edit->text(), QStringLiteral("5F"));
    QCOMPARE(edit->styleSheet(), kGreen);
    QStringList clear;
    for (auto *box : group->findChildren<QCheckBox *>())
        if (!box->isChecked())
            clear << box->text();
    QCOMPARE(clear, QStringList{"CAN"});
    // code() drops the LED bit 0x100 as well.
    QCOMPARE(group->code(), 0x5Fu);
    // The LED bit beside it reaches the LED group.
    QVERIFY(child<QRadioButton>(m_tab.get(), "rbBlackMode")->isChecked());
}

// ---- DAC adjustment ----

void TstExpertPage::dacStart_data()
{
    QTest::addColumn<bool>("flow");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<quint32>("masterCode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    // The start code is proportional to the value's share of full scale: 10 V of 10 and 20 mA of
    // 20 give 62455, while 2 V and 4 mA, a fifth, give 12491, a fifth of it. The slider spans the
    // start ±15000 codes clamped to 0..65535, so 62455 allows 47455..65535.
    QTest::newRow("flow 10 V upper") << true << true << 0x3Fu << "10" << 62455 << 47455 << 65535;
    // Codes 0x3F and 0x00 lack the 0x40 bit and give volts; 0x7F gives milliamps, for both
    // outputs.
    QTest::newRow("flow 4 mA lower") << true << false << 0x7Fu << "4" << 12491 << 0 << 27491;
    QTest::newRow("temp 20 mA upper") << false << true << 0x7Fu << "20" << 62455 << 47455 << 65535;
    QTest::newRow("temp 2 V lower") << false << false << 0x00u << "2" << 12491 << 0 << 27491;
    // An empty value starts nothing.
    QTest::newRow("empty value") << true << true << 0x7Fu << "" << -1 << 0 << 0;
}

void TstExpertPage::dacStart()
{
    QFETCH(bool, flow);
    QFETCH(bool, upper);
    QFETCH(quint32, masterCode);
    QFETCH(QString, value);
    QFETCH(int, code);
    QFETCH(int, low);
    QFETCH(int, high);
    Hw hw;
    hw.masterCode = masterCode;
    // Loads the master code that picks the units of both outputs.
    emit m_tab->sig_HWConfig(hw);
    GroupADCScaling *group = flow ? m_tab->flowScalingGroup() : m_tab->tempScalingGroup();
    GroupADCScaling *other = flow ? m_tab->tempScalingGroup() : m_tab->flowScalingGroup();
    const char *suffix = upper ? "Up" : "Low";
    const char *otherSuffix = upper ? "Low" : "Up";
    child<QLineEdit>(group, qPrintable(QStringLiteral("leValue") + suffix))->setText(value);
    auto *button = child<QPushButton>(group, qPrintable(QStringLiteral("btnStart") + suffix));
    button->click();

    auto *slider = child<QSlider>(group, qPrintable(QStringLiteral("sliderCode") + suffix));
    auto *spin = child<QSpinBox>(group, qPrintable(QStringLiteral("spinCode") + suffix));
    if (code < 0) {
        QCOMPARE(boxes(), QStringList{"Wrong Value: please insert a valid value "});
        QCOMPARE(button->text(), QStringLiteral("Start"));
        QVERIFY(!button->isChecked());
        QVERIFY(!slider->isEnabled());
        // Only the record that ends forcing goes out.
        QCOMPARE(ids(m_link.requests), QStringLiteral("2"));
        // The ending record is 48 zero bytes: every force enable and value cleared.
        QCOMPARE(m_link.requests.at(0).body, QByteArray(48, '\0'));
        QVERIFY(m_tab->crystalFactorGroup()->isEnabled());
        QVERIFY(m_tab->masterCodeGroup()->isEnabled());
        QVERIFY(other->isEnabled());
        QVERIFY(!m_tab->adjustmentActive());
        return;
    }
    QVERIFY(boxes().isEmpty());
    QCOMPARE(ids(m_link.requests), QStringLiteral("2"));
    const Force force = forceOf(m_link.requests.at(0));
    // Exactly this output is forced, at the start code; every other force in the record stays off.
    QCOMPARE(flow ? force.flowDacForceEnable : force.tempDacForceEnable, 1u);
    QCOMPARE(int(flow ? force.flowDacForceValue : force.tempDacForceValue), code);
    QCOMPARE(flow ? force.tempDacForceEnable : force.flowDacForceEnable, 0u);
    QCOMPARE(force.freqForceEnable + force.tempForceEnable + force.viscForceEnable + force.densForceEnable, 0u);
    QCOMPARE(button->text(), QStringLiteral("Stop"));
    QCOMPARE(slider->value(), code);
    QCOMPARE(spin->value(), code);
    // The spin box shares the slider's upper bound.
    QCOMPARE(slider->minimum(), low);
    QCOMPARE(slider->maximum(), high);
    QCOMPARE(spin->maximum(), high);
    QVERIFY(slider->isEnabled() && spin->isEnabled());
    // While adjusting, the other point of this group, the other group, the crystal factors and the
    // master code are locked.
    QVERIFY(!child<QPushButton>(group, qPrintable(QStringLiteral("btnStart") + otherSuffix))->isEnabled());
    QVERIFY(!child<QLineEdit>(group, qPrintable(QStringLiteral("leValue") + otherSuffix))->isEnabled());
    QVERIFY(!m_tab->crystalFactorGroup()->isEnabled());
    QVERIFY(!m_tab->masterCodeGroup()->isEnabled());
    QVERIFY(!other->isEnabled());

    // Moving the slider forces the new code on this output.
    slider->setValue(code - 7);
    // A slider move queues one more forcing record with the new code, and the spin box follows.
    QCOMPARE(ids(m_link.requests), QStringLiteral("2,2"));
    const Force moved = forceOf(m_link.requests.at(1));
    QCOMPARE(int(flow ? moved.flowDacForceValue : moved.tempDacForceValue), code - 7);
    QCOMPARE(spin->value(), code - 7);
}

void TstExpertPage::dacSaveTwoPoints()
{
    Hw hw;
    hw.masterCode = 0x3F; // volts
    emit m_tab->sig_HWConfig(hw);
    GroupADCScaling *group = m_tab->flowScalingGroup();
    child<QLineEdit>(group, "leValueLow")->setText("2");
    child<QPushButton>(group, "btnStartLow")->click();
    // The low point is stopped with Cancel: the question comes, the zero record ends forcing, and
    // nothing is saved yet.
    m_questionAnswer = QMessageBox::Cancel;
    child<QPushButton>(group, "btnStartLow")->click();
    QCOMPARE(boxes(), QStringList{"want to save? "});
    QCOMPARE(ids(m_link.requests), QStringLiteral("2,2"));
    QCOMPARE(m_link.requests.at(1).body, QByteArray(48, '\0'));
    // Stopping unlocks the crystal factors and the other group again.
    QVERIFY(m_tab->crystalFactorGroup()->isEnabled() && m_tab->tempScalingGroup()->isEnabled());

    child<QLineEdit>(group, "leValueUp")->setText("10");
    child<QPushButton>(group, "btnStartUp")->click();
    m_questionAnswer = QMessageBox::Save;
    child<QPushButton>(group, "btnStartUp")->click();
    // Four forcing records, two starts and two stops, then one hardware-configuration write, id 5,
    // at the Save.
    QCOMPARE(ids(m_link.requests), QStringLiteral("2,2,2,2,5"));
    QCOMPARE(boxes().size(), 2);
    // Both points left at their start codes give gain 0.238251 and almost no offset; the label
    // prints more digits, 0.23825055, than this check needs.
    QVERIFY(std::fabs(m_set->hwConfig.flowDacGain - 0.238251f) < 1e-6f);
    QVERIFY(std::fabs(m_set->hwConfig.flowDacOffset) < 1e-5f);
    // The temperature output keeps its own.
    QCOMPARE(m_set->hwConfig.tempDacGain, 0.2325017f);
    // The last request carries the very gain and offset now in the set.
    const Hw sent = recordFromBytes<Hw>(m_link.requests.last().body);
    QCOMPARE(sent.flowDacGain, m_set->hwConfig.flowDacGain);
    QCOMPARE(sent.flowDacOffset, m_set->hwConfig.flowDacOffset);
    QCOMPARE(child<QLabel>(group, "lblGain")->text(), QStringLiteral("Gain: 0.23825055"));
    QVERIFY(child<QLabel>(group, "lblOffset")->text().startsWith("Offset: "));
    QVERIFY(!m_tab->adjustmentActive());
}

void TstExpertPage::dacSaveRefused_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<int>("lowerShift");
    // Equal values at both points are refused even with the codes kept 100 apart.
    QTest::newRow("equal values") << "5" << "5" << 100;
    // Both points on one code: no gain.
    QTest::newRow("equal codes") << "4" << "5" << 3122;
}

void TstExpertPage::dacSaveRefused()
{
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(int, lowerShift);
    GroupADCScaling *group = m_tab->tempScalingGroup();
    Hw hw = m_set->hwConfig;
    hw.masterCode = 0x7F;
    emit m_tab->sig_HWConfig(hw);
    // Snapshot after loading, compared byte for byte at the end.
    const Hw before = m_set->hwConfig;
    child<QLineEdit>(group, "leValueLow")->setText(lower);
    child<QPushButton>(group, "btnStartLow")->click();
    auto *lowSlider = child<QSlider>(group, "sliderCodeLow");
    // Moves the low point's code by lowerShift before its Cancel stop.
    lowSlider->setValue(lowSlider->value() + lowerShift);
    m_questionAnswer = QMessageBox::Cancel;
    child<QPushButton>(group, "btnStartLow")->click();
    child<QLineEdit>(group, "leValueUp")->setText(upper);
    child<QPushButton>(group, "btnStartUp")->click();
    m_questionAnswer = QMessageBox::Save;
    // Only the boxes of the final Stop remain: the save question, then the refusal.
    m_recorded->boxes.clear();
    child<QPushButton>(group, "btnStartUp")->click();
    QCOMPARE(boxes().size(), 2);
    QVERIFY(boxes().at(1).startsWith("Wrong Value: please insert a valid value "));
    // No field of the set changed, no write (id 5) went out, and the gain label still shows the
    // old gain.
    QCOMPARE(std::memcmp(&before, &m_set->hwConfig, sizeof(Hw)), 0);
    QVERIFY(!ids(m_link.requests).contains('5'));
    QCOMPARE(child<QLabel>(group, "lblGain")->text(), QStringLiteral("Gain: 0.2325017"));
}

void TstExpertPage::dacCancelAndStopWithoutStart()
{
    GroupADCScaling *group = m_tab->flowScalingGroup();
    // A stop with nothing started ends forcing and asks nothing.
    m_tab->FlowAnalogScalingStopClicked();
    QCOMPARE(ids(m_link.requests), QStringLiteral("2"));
    QCOMPARE(m_link.requests.at(0).body, QByteArray(48, '\0'));
    QVERIFY(boxes().isEmpty());

    // Starting without a connection forces nothing.
    m_link.requests.clear();
    m_link.connectedFlag = 0;
    child<QLineEdit>(group, "leValueUp")->setText("10");
    child<QPushButton>(group, "btnStartUp")->click();
    QCOMPARE(boxes(), QStringList{kNoConnection});
    QVERIFY(m_link.requests.isEmpty());
    QCOMPARE(child<QPushButton>(group, "btnStartUp")->text(), QStringLiteral("Start"));
    QVERIFY(m_tab->masterCodeGroup()->isEnabled());

    // Closing the window in the middle of an adjustment releases the output.
    m_link.connectedFlag = 1;
    m_recorded->boxes.clear();
    child<QPushButton>(group, "btnStartUp")->click();
    m_questionAnswer = QMessageBox::Cancel;
    // Closing with Cancel still sends the ending record.
    m_tab->close();
    QCOMPARE(ids(m_link.requests), QStringLiteral("2,2"));
    QCOMPARE(m_link.requests.at(1).body, QByteArray(48, '\0'));
    QCOMPARE(boxes(), QStringList{"want to save? "});
}

void TstExpertPage::dacSliderBurstEndsAtLastCode()
{
    GroupADCScaling *group = m_tab->flowScalingGroup();
    child<QLineEdit>(group, "leValueUp")->setText("10");
    child<QPushButton>(group, "btnStartUp")->click();
    auto *slider = child<QSlider>(group, "sliderCodeUp");
    const int start = slider->value();
    // The start's record is on the wire; nothing else has left the queue while the slider moves.
    m_link.sentCount = int(m_link.requests.size());
    for (int i = 1; i <= 200; ++i)
        slider->setValue(start - i);
    // A drag must not flood the link: only the newest code waits, and it is the last one.
    QCOMPARE(ids(m_link.requests), QStringLiteral("2,2"));
    QCOMPARE(forceOf(m_link.requests.last()).flowDacForceValue, quint32(start - 200));
    // Once that one is sent, the next move queues one more.
    m_link.sentCount = int(m_link.requests.size());
    slider->setValue(start - 300);
    slider->setValue(start - 301);
    // With both records marked sent, the two moves share one new record holding the later code.
    QCOMPARE(m_link.requests.size(), 3);
    QCOMPARE(forceOf(m_link.requests.last()).flowDacForceValue, quint32(start - 301));
    // Stop takes the place of the code still waiting: nothing follows the record that ends forcing.
    m_questionAnswer = QMessageBox::Cancel;
    child<QPushButton>(group, "btnStartUp")->click();
    QCOMPARE(m_link.requests.size(), 3);
    // Stop overwrote the waiting code with the zero record instead of adding a fourth.
    QCOMPARE(m_link.requests.last().body, QByteArray(48, '\0'));
    QCOMPARE(boxes(), QStringList{"want to save? "});
}

void TstExpertPage::dacValueEdits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("20") << "20" << "20";
    // Keystrokes that would pass 20 are dropped: "21" keeps "2", "99" keeps "9", and "100" stops
    // at "10".
    QTest::newRow("21 keeps 2") << "21" << "2";
    QTest::newRow("99 keeps 9") << "99" << "9";
    QTest::newRow("0") << "0" << "0";
    QTest::newRow("15") << "15" << "15";
    // Sign and decimal point are refused keystroke by keystroke, leaving the digits 1 and 5.
    QTest::newRow("no sign, no point") << "-1.5" << "15";
    QTest::newRow("three digits") << "100" << "10";
}

void TstExpertPage::dacValueEdits()
{
    QFETCH(QString, typed);
    auto *edit = child<QLineEdit>(m_tab->flowScalingGroup(), "leValueUp");
    // Cleared first, so every row types into an empty edit.
    edit->clear();
    QTest::keyClicks(edit, typed);
    QTEST(edit->text(), "shown");
    // The code can reach the DAC's last code and no further.
    QCOMPARE(child<QSlider>(m_tab->flowScalingGroup(), "sliderCodeUp")->maximum(), 65535);
    QCOMPARE(child<QSpinBox>(m_tab->flowScalingGroup(), "spinCodeUp")->maximum(), 65535);
}

void TstExpertPage::dacUnitsFollowWrittenCode()
{
    Hw hw;
    hw.masterCode = 0x3F;
    emit m_tab->sig_HWConfig(hw);
    QCOMPARE(child<QLabel>(m_tab->flowScalingGroup(), "lblUnitLow")->text(), QStringLiteral("V"));
    // Clicking the 4-20mA box on 0x3F and writing the code switches both groups from V to mA.
    child<QCheckBox>(m_tab->masterCodeGroup(), "chkCurrentOutput")->click();
    buttonWithText(m_tab->masterCodeGroup(), "Write Master-Code")->click();
    for (GroupADCScaling *g : {m_tab->flowScalingGroup(), m_tab->tempScalingGroup()}) {
        QCOMPARE(child<QLabel>(g, "lblUnitLow")->text(), QStringLiteral("mA"));
        QCOMPARE(child<QLabel>(g, "lblUnitUp")->text(), QStringLiteral("mA"));
    }
}

// ---- crystal factors ----

void TstExpertPage::crystal_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("nominal");
    QTest::addColumn<float>("measured");
    QTest::addColumn<float>("current");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<float>("stored");
    QTest::addColumn<QString>("label");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int save = QMessageBox::Save;
    const int cancel = QMessageBox::Cancel;
    // 100 Ω expected and 100.5 Ω measured with factor 1: 100 / 100.5 gives the new factor
    // 0.99502486.
    QTest::newRow("PT100 saved") << "Ohm" << "100" << 100.5f << 1.0f << save
                                 << "Crystal Factor for PT100 measurement is 0.99502486 \nwant to write to target?"
                                 << 0.995025f << "Crystal factor: 0.99502486";
    // Cancel keeps factor 1 and sends nothing beyond the live-data request.
    QTest::newRow("PT100 cancelled") << "Ohm" << "100" << 100.5f << 1.0f << cancel
                                     << "Crystal Factor for PT100 measurement is 0.99502486 \nwant to write to target?"
                                     << 1.0f << "Crystal factor: 1";
    // Measured equals nominal, so the 50 ppm offset stays; a Save still writes it.
    QTest::newRow("frequency keeps 50 ppm") << "Frequency" << "1000" << 1000.0f << 50.0f << save
                                            << "Crystal-Factor for frequency input measurement is 50 \nwant to write to target?"
                                            << 50.0f << "Offset ppm: 50";
    // 5 / 4.9 = 1.0204082, computed in double from the float 4.9.
    QTest::newRow("analog saved") << "Analog" << "5" << 4.9f << 1.0f << save
                                  << "Crystal Factor for Analog Temp Input measurement is 1.0204082 \nwant to write to target?"
                                  << float(5.0 / double(4.9f)) << "Crystal factor: 1.0204082";
    // A NaN or zero reading raises a failure box worded per input and leaves the stored value.
    QTest::newRow("PT100 NaN") << "Ohm" << "100" << nan << 1.0f << save
                               << "Failed: measured value is not a number. \nIs PT100 input active?)" << 1.0f
                               << "Crystal factor: 1";
    QTest::newRow("analog NaN") << "Analog" << "5" << nan << 1.0f << save
                                << "Failed: measured value is not a number. \nIs analog temp input active?" << 1.0f
                                << "Crystal factor: 1";
    QTest::newRow("frequency NaN") << "Frequency" << "1000" << nan << 0.0f << save
                                   << "Failed: input value from target is not a number" << 0.0f << "Offset ppm: 0";
    QTest::newRow("frequency measured 0") << "Frequency" << "1000" << 0.0f << 0.0f << save
                                          << "Failed: input value from target is not a number" << 0.0f
                                          << "Offset ppm: 0";
    QTest::newRow("PT100 measured 0") << "Ohm" << "100" << 0.0f << 1.0f << save
                                      << "Failed: measured value is not a number. \nIs PT100 input active?)" << 1.0f
                                      << "Crystal factor: 1";
    // An empty or zero nominal value is refused with its own message.
    QTest::newRow("empty nominal") << "Ohm" << "" << 100.5f << 1.0f << save
                                   << "Failed: input value is not a valid number" << 1.0f << "Crystal factor: 1";
    QTest::newRow("nominal 0") << "Analog" << "0" << 4.9f << 1.0f << save
                               << "Failed: input value is not a valid number" << 1.0f << "Crystal factor: 1";
}

void TstExpertPage::crystal()
{
    QFETCH(QString, row);
    QFETCH(QString, nominal);
    QFETCH(float, measured);
    QFETCH(float, current);
    QFETCH(int, answer);
    QFETCH(QString, boxes);
    QFETCH(float, stored);
    QFETCH(QString, label);
    Hw hw;
    // The row's stored value is set to current, the other factors to 1.
    hw.crystalFactorPt100 = hw.crystalFactorAnalogTemp = 1.0f;
    if (row == "Frequency")
        hw.freqOffsetPpm = current;
    else
        (row == "Ohm" ? hw.crystalFactorPt100 : hw.crystalFactorAnalogTemp) = current;
    m_set->hwConfig = hw;
    emit m_tab->sig_HWConfig(hw);
    GroupCrystalFactor *group = m_tab->crystalFactorGroup();
    child<QLineEdit>(group, qPrintable("leNominal" + row))->setText(nominal);
    m_questionAnswer = QMessageBox::StandardButton(answer);
    child<QPushButton>(group, qPrintable("btnCalculate" + row))->click();
    // Calculate only queues a live-data request, id 1; the result waits for the live record.
    QCOMPARE(ids(m_link.requests), QStringLiteral("1"));
    QVERIFY(this->boxes().isEmpty());

    qv__pc_link__live_data_t live;
    // Inputs other than the row's read 123, so a calculation from the wrong input would show.
    live.pt100Resistance = live.analogTempIn = live.frequencyIn = 123.0f;
    (row == "Ohm" ? live.pt100Resistance : row == "Analog" ? live.analogTempIn : live.frequencyIn) = measured;
    emit m_tab->sig_LiveData(live);
    QCOMPARE(this->boxes().join('|'), boxes);
    const float now = row == "Ohm" ? m_set->hwConfig.crystalFactorPt100
        : row == "Analog" ? m_set->hwConfig.crystalFactorAnalogTemp : m_set->hwConfig.freqOffsetPpm;
    QCOMPARE(now, stored);
    const bool written = now != current;
    // A write, id 5, follows when the value changed, or when Save answered a result box with the
    // value unchanged, as in the 50 ppm row.
    QCOMPARE(ids(m_link.requests), written || (answer == QMessageBox::Save && boxes.startsWith("Crystal"))
                 ? QStringLiteral("1,5") : QStringLiteral("1"));
    if (m_link.requests.size() == 2)
        QCOMPARE(std::memcmp(m_link.requests.at(1).body.constData(), &m_set->hwConfig, sizeof(Hw)), 0);
    const char *labelName = row == "Ohm" ? "lblFactorOhm" : row == "Analog" ? "lblFactorAnalog" : "lblOffsetPpm";
    QCOMPARE(child<QLabel>(group, labelName)->text(), label);
}

void TstExpertPage::crystalStoredValueUnusable_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<float>("current");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QString>("firstBox");
    QTest::addColumn<float>("stored");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With Reset the calculation starts from factor 1: 100 / 100.5 = 0.99502486 is stored and
    // written.
    QTest::newRow("PT100 factor 0 reset") << "Ohm" << 0.0f << true
        << "Failure: The converter holds a crystal factor of 0; no correction can be calculated from it.\n"
           "Reset: calculate from 1 instead." << float(100.0 / double(100.5f));
    // Cancel leaves the stored 0 and sends nothing but the live-data request.
    QTest::newRow("PT100 factor 0 left") << "Ohm" << 0.0f << false
        << "Failure: The converter holds a crystal factor of 0; no correction can be calculated from it.\n"
           "Reset: calculate from 1 instead." << 0.0f;
    QTest::newRow("analog factor NaN reset") << "Analog" << nan << true
        << "Failure: The converter holds a crystal factor of nan; no correction can be calculated from it.\n"
           "Reset: calculate from 1 instead." << float(100.0 / double(100.5f));
    // For the frequency the reset start is 0 ppm: (100 / 100.5 − 1) × 10^6 ≈ −4975 ppm.
    QTest::newRow("frequency offset infinite reset") << "Frequency" << inf << true
        << "Failure: The converter holds a frequency offset of inf ppm; no correction can be calculated from it.\n"
           "Reset: calculate from 0 ppm instead." << float((100.0 / double(100.5f) - 1) * 1e6);
}

void TstExpertPage::crystalStoredValueUnusable()
{
    // The stored value is named and offered a reset; the nominal input is not blamed.
    QFETCH(QString, row);
    QFETCH(float, current);
    QFETCH(bool, reset);
    QFETCH(QString, firstBox);
    QFETCH(float, stored);
    // Boxes offering Reset get Reset or Cancel as the row says; the save question after a reset
    // gets Save.
    m_recorded->answer = [reset](const MessageBoxes::Request &r) {
        if (r.buttons & QMessageBox::Reset)
            return reset ? QMessageBox::Reset : QMessageBox::Cancel;
        return (r.buttons & QMessageBox::Save) ? QMessageBox::Save : QMessageBox::Ok;
    };
    Hw hw;
    hw.crystalFactorPt100 = hw.crystalFactorAnalogTemp = 1.0f;
    (row == "Ohm" ? hw.crystalFactorPt100 : row == "Analog" ? hw.crystalFactorAnalogTemp : hw.freqOffsetPpm) = current;
    m_set->hwConfig = hw;
    emit m_tab->sig_HWConfig(hw);
    GroupCrystalFactor *group = m_tab->crystalFactorGroup();
    child<QLineEdit>(group, qPrintable("leNominal" + row))->setText("100");
    child<QPushButton>(group, qPrintable("btnCalculate" + row))->click();
    qv__pc_link__live_data_t live;
    live.pt100Resistance = live.analogTempIn = live.frequencyIn = 100.5f;
    emit m_tab->sig_LiveData(live);
    const QStringList titled = m_recorded->texts();
    QVERIFY(!titled.isEmpty());
    QCOMPARE(titled.first(), firstBox);
    // One box without reset; with it, the failure and then the save question.
    QCOMPARE(titled.size(), reset ? 2 : 1);
    const float now = row == "Ohm" ? m_set->hwConfig.crystalFactorPt100
        : row == "Analog" ? m_set->hwConfig.crystalFactorAnalogTemp : m_set->hwConfig.freqOffsetPpm;
    QCOMPARE(now, stored);
    QCOMPARE(ids(m_link.requests), reset ? QStringLiteral("1,5") : QStringLiteral("1"));
}

void TstExpertPage::hardwareConfigNotArrivedWritesNothing_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("master code") << "Write Master-Code";
    QTest::newRow("LED mode") << "Write LED mode";
    QTest::newRow("crystal factor") << "btnCalculateOhm";
}

void TstExpertPage::hardwareConfigNotArrivedWritesNothing()
{
    // Before the converter's own hardware configuration is in, its device fields in the set are
    // zeros (or another converter's): no write may send them.
    QFETCH(QString, write);
    Hw hw;
    hw.masterCode = 0x7F;
    hw.crystalFactorPt100 = 1.0f;
    m_set->hwConfig = hw;
    emit m_tab->sig_HWConfig(hw);
    // Cleared only after the page has loaded a configuration, so the flag alone stands between the
    // write and the link.
    m_link.hardwareConfigFlag = false;
    if (write.startsWith("btn")) {
        GroupCrystalFactor *group = m_tab->crystalFactorGroup();
        child<QLineEdit>(group, "leNominalOhm")->setText("100");
        child<QPushButton>(group, qPrintable(write))->click();
        qv__pc_link__live_data_t live;
        live.pt100Resistance = 100.5f;
        emit m_tab->sig_LiveData(live);
    } else {
        QWidget *group = write.contains("LED") ? static_cast<QWidget *>(m_tab->ledModeGroup())
                                               : static_cast<QWidget *>(m_tab->masterCodeGroup());
        buttonWithText(group, write)->click();
    }
    QVERIFY(!ids(m_link.requests).contains("5"));
    QCOMPARE(boxes(), QStringList{"Failure: The converter's hardware configuration has not arrived yet, so nothing "
                                  "was written. Try again in a moment."});
    // The crystal factor in the set stays 1, even though a live record arrived.
    QCOMPARE(m_set->hwConfig.crystalFactorPt100, 1.0f);
}

void TstExpertPage::crystalUsesOneLiveRecord()
{
    GroupCrystalFactor *group = m_tab->crystalFactorGroup();
    // Without a connection Calculate queues nothing, and a later live record is not taken as its
    // answer.
    m_link.connectedFlag = 0;
    child<QPushButton>(group, "btnCalculateOhm")->click();
    QCOMPARE(boxes(), QStringList{kNoConnection});
    QVERIFY(m_link.requests.isEmpty());
    qv__pc_link__live_data_t live;
    live.pt100Resistance = 100.5f;
    emit m_tab->sig_LiveData(live);
    QCOMPARE(boxes().size(), 1);

    m_link.connectedFlag = 1;
    m_recorded->boxes.clear();
    child<QLineEdit>(group, "leNominalOhm")->setText("100");
    // Two clicks queue two live-data requests, yet the two records give one result box and one
    // write.
    child<QPushButton>(group, "btnCalculateOhm")->click();
    child<QPushButton>(group, "btnCalculateOhm")->click();
    emit m_tab->sig_LiveData(live);
    emit m_tab->sig_LiveData(live);
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(ids(m_link.requests), QStringLiteral("1,1,5"));
}

// ---- LED mode ----

void TstExpertPage::ledMode_data()
{
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<bool>("black");
    QTest::addColumn<int>("connected");
    QTest::addColumn<quint32>("expected");
    QTest::addColumn<QString>("requests");
    // Black sets bit 0x100 over 0x35, normal clears it again; other bits stay.
    QTest::newRow("black over 0x35") << 0x35u << true << 1 << 0x135u << "5,14";
    QTest::newRow("normal over 0x135") << 0x135u << false << 1 << 0x35u << "5,14";
    QTest::newRow("no connection") << 0x35u << true << 0 << 0x35u << "";
}

void TstExpertPage::ledMode()
{
    QFETCH(quint32, stored);
    QFETCH(bool, black);
    QFETCH(int, connected);
    QFETCH(quint32, expected);
    QFETCH(QString, requests);
    Hw hw;
    hw.masterCode = stored;
    m_set->hwConfig = hw;
    emit m_tab->sig_HWConfig(hw);
    GroupLEDMode *group = m_tab->ledModeGroup();
    // The radio button mirrors bit 0x100 of the loaded code.
    QCOMPARE(child<QRadioButton>(group, "rbBlackMode")->isChecked(), (stored & 0x100) != 0);
    QTest::mouseClick(child<QRadioButton>(group, black ? "rbBlackMode" : "rbNormalMode"), Qt::LeftButton);
    m_link.connectedFlag = connected;
    buttonWithText(group, "Write LED mode")->click();
    QCOMPARE(m_set->hwConfig.masterCode, expected);
    QCOMPARE(ids(m_link.requests), requests);
    if (connected)
        QCOMPARE(recordFromBytes<Hw>(m_link.requests.at(0).body).masterCode, expected);
    else
        QCOMPARE(boxes(), QStringList{kNoConnection});
}

// ---- CAN page ----

void TstExpertPage::canIdentifierEdits_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("otherShows");
    QTest::addColumn<QString>("style");
    QTest::addColumn<quint32>("settings");
    QTest::addColumn<quint32>("afterBaud"); // once "1 MBd" is chosen
    // The page starts from identifier 0x100 at 500 kBd, loaded from the target.
    QTest::newRow("decimal 2048") << false << "2048" << "800" << kRed << 0x100u << 0x100u;
    // Accepted identifiers land in the low bits; choosing 1 MBd then puts 0x1 in the top nibble,
    // where 500 kBd left 0.
    QTest::newRow("hex 7ff") << true << "7ff" << "2047" << kYellow << 0x7FFu << 0x100007FFu;
    QTest::newRow("decimal 291") << false << "291" << "123" << kYellow << 0x123u << 0x10000123u;
    QTest::newRow("hex 800") << true << "800" << "2048" << kRed << 0x100u << 0x100u;
    // Hex is shown with three digits, 5 as "005".
    QTest::newRow("decimal 5") << false << "5" << "005" << kYellow << 0x5u << 0x10000005u;
    QTest::newRow("decimal 9999") << false << "9999" << "270F" << kRed << 0x100u << 0x100u;
    // An emptied hex edit leaves the decimal edit at 256, both red.
    QTest::newRow("hex emptied") << true << "" << "256" << kRed << 0x100u << 0x100u;
}

void TstExpertPage::canIdentifierEdits()
{
    QFETCH(bool, hex);
    QFETCH(QString, typed);
    QFETCH(QString, otherShows);
    QFETCH(QString, style);
    QFETCH(quint32, settings);
    // A separate CAN page on the same link and set.
    TabCAN page(&m_link, m_set.get());
    qv__pc_link__calib_config_t cc;
    cc.canEnable = 1;
    cc.canSettings = 0x100;
    m_set->calibConfig = cc;
    // Loads identifier 0x100 at 500 kBd, enabled; both edits show it in green.
    emit page.sig_CalibConfig(cc);
    auto *decimal = child<QLineEdit>(&page, "leCanIdDec");
    auto *hexEdit = child<QLineEdit>(&page, "leCanIdHex");
    QCOMPARE(decimal->text(), QStringLiteral("256"));
    QCOMPARE(hexEdit->text(), QStringLiteral("100"));
    QCOMPARE(decimal->styleSheet(), kGreen);
    pasteInto(hex ? hexEdit : decimal, typed);
    QCOMPARE((hex ? decimal : hexEdit)->text(), otherShows);
    QCOMPARE(decimal->styleSheet(), style);
    QCOMPARE(hexEdit->styleSheet(), style);
    QCOMPARE(m_set->calibConfig.canSettings, settings);
    auto *baud = child<QComboBox>(&page, "cbBaudrate");
    baud->setCurrentIndex(baud->findText("1 MBd"));
    QTEST(m_set->calibConfig.canSettings, "afterBaud");
    // Editing the CAN page never queues a request.
    QVERIFY(m_link.requests.isEmpty());
}

void TstExpertPage::canBaudRateAndSwitch()
{
    TabCAN page(&m_link, m_set.get());
    page.show();
    auto *decimal = child<QLineEdit>(&page, "leCanIdDec");
    auto *baud = child<QComboBox>(&page, "cbBaudrate");
    // Off at first: nothing to edit.
    QVERIFY(!decimal->isEnabled() && !baud->isEnabled());
    QTest::mouseClick(page.canSwitch(), Qt::LeftButton);
    QCOMPARE(m_set->calibConfig.canEnable, 1u);
    QVERIFY(decimal->isEnabled() && baud->isEnabled());
    typeInto(decimal, "2047");
    baud->setCurrentIndex(baud->findText("125 kBd"));
    // 2047 at 125 kBd: 0x7FF with 0x3 in the top nibble.
    QCOMPARE(m_set->calibConfig.canSettings, 0x300007FFu);
    typeInto(child<QLineEdit>(&page, "leCanIdHex"), "123");
    baud->setCurrentIndex(baud->findText("1 MBd"));
    // Hex 123 at 1 MBd: 0x123 with 0x1 in the top nibble.
    QCOMPARE(m_set->calibConfig.canSettings, 0x10000123u);
    QTest::mouseClick(page.canSwitch(), Qt::LeftButton);
    QCOMPARE(m_set->calibConfig.canEnable, 0u);
    QVERIFY(!decimal->isEnabled());
}

void TstExpertPage::canLoadAndMasterCode()
{
    TabCAN page(&m_link, m_set.get());
    qv__pc_link__calib_config_t cc;
    cc.canEnable = 1;
    cc.canSettings = 0x300007FF;
    // Loading 0x300007FF reverses the packing: 2047, hex "7ff", 125 kBd.
    emit page.sig_CalibConfig(cc);
    QVERIFY(page.canSwitch()->isChecked());
    QCOMPARE(child<QLineEdit>(&page, "leCanIdDec")->text(), QStringLiteral("2047"));
    QCOMPARE(child<QLineEdit>(&page, "leCanIdHex")->text(), QStringLiteral("7ff"));
    QCOMPARE(child<QComboBox>(&page, "cbBaudrate")->currentText(), QStringLiteral("125 kBd"));
    QVERIFY(child<QLineEdit>(&page, "leCanIdDec")->isEnabled());
    QCOMPARE(m_set->calibConfig.canEnable, 1u);

    Hw hw;
    hw.masterCode = 0x5F;
    // 0x5F lacks the CAN bit 0x20 and disables the page; 0x20 alone enables it.
    emit page.sig_HWConfig(hw);
    QVERIFY(!page.isEnabled());
    hw.masterCode = 0x20;
    emit page.sig_HWConfig(hw);
    QVERIFY(page.isEnabled());

    cc.canEnable = 0;
    // canEnable 0 from the target turns the switch off, locks the edits and reaches the set.
    emit page.sig_CalibConfig(cc);
    QVERIFY(!page.canSwitch()->isChecked());
    QVERIFY(!child<QLineEdit>(&page, "leCanIdDec")->isEnabled());
    QCOMPARE(m_set->calibConfig.canEnable, 0u);
}

void TstExpertPage::switchLooks_data()
{
    QTest::addColumn<bool>("custom");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("thumb");
    // Expected colour at the thumb's centre per state, for the default look and for a custom blue
    // brush.
    QTest::newRow("off") << false << false << true << "#d5d5d5";
    QTest::newRow("on") << false << true << true << "#cd5533";
    QTest::newRow("disabled") << false << true << false << "#bdbdbd";
    QTest::newRow("custom off") << true << false << true << "#a1a1a1";
    QTest::newRow("custom on") << true << true << true << "#0000ff";
}

void TstExpertPage::switchLooks()
{
    QFETCH(bool, custom);
    QFETCH(bool, on);
    QFETCH(bool, enabled);
    QFETCH(QString, thumb);
    std::unique_ptr<Switch> s = custom ? std::make_unique<Switch>(QBrush(Qt::blue)) : std::make_unique<Switch>();
    // On a 38 × 22 switch the thumb centre sits at x 8 + 3 = 11 when off and 38 − 8 − 3 = 27 when
    // on, y 11.
    QCOMPARE(s->sizeHint(), QSize(38, 22));
    s->resize(s->sizeHint());
    QSignalSpy clicked(s.get(), &Switch::clicked);
    s->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.get()));
    if (on)
        QTest::mouseClick(s.get(), Qt::LeftButton, {}, QPoint(19, 11));
    QCOMPARE(s->isChecked(), on);
    QCOMPARE(clicked.count(), on ? 1 : 0);
    s->setEnabled(enabled);
    // The thumb slides in 120 ms; then its centre shows its colour.
    const int centreX = on ? 38 - 8 - 3 : 8 + 3;
    // Waits for the slide to end before sampling.
    QTRY_COMPARE(s->offset(), centreX);
    const QImage image = s->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // Logical coordinates are scaled by the device pixel ratio to find the right pixel in the
    // grabbed image.
    QCOMPARE(image.pixelColor(int(centreX * ratio), int(11 * ratio)).name(), thumb);
    // Setting the state from code slides the same way and is announced too.
    s->setChecked(!on);
    QCOMPARE(clicked.count(), on ? 2 : 1);
    QTRY_COMPARE(s->offset(), on ? 8 + 3 : 38 - 8 - 3);
}

// Creates the application object the widgets need and runs the slots in declaration order.
QTEST_MAIN(TstExpertPage)
#include "tst_expert_page.moc"
