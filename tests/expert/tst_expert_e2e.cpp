/*
 * Drives the real main window, through its real link, against the converter simulator, and checks
 * each expert-page action by what the simulator's RAM, flash, forcing state and simulated meter
 * report. Each test gets a fresh WindowOnSimulator in init, calls startWindow to open the window
 * and its master-settings page, and usually reads the converter once before acting. Message boxes
 * never appear: a handler installed in init records their text in m_boxes and answers any box
 * offering Save with m_answer. The sim helper sends text commands to the simulator, and replyValue
 * pulls numbers out of its replies.
 */
#include "../app/app_test_support.h"
#include "support/window_on_simulator.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/my_main_window.h"
#include "calc/dac_adjustment.h"
#include "expert/group_adc_scaling.h"
#include "expert/group_crystal_factor.h"
#include "expert/group_led_mode.h"
#include "expert/group_master_code.h"
#include "expert/tab_can.h"
#include "expert/tab_master_settings.h"
#include "link/float_text.h"
#include "link/link_controller.h"
#include "link/message_catalogue.h"
#include "settings/tab_settings.h"
#include "sim/sim_control.h"
#include "widgets/morvik_comm.h"
#include "widgets/switch.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Upper bound for every QTRY wait on the link and the simulator, so a reply that never comes fails
// the test instead of hanging it.
constexpr int kReplyTimeoutMs = 10000;
// Output full scale of a 4..20 mA output, and the accuracies the factory asks for.
constexpr double kFullScaleMa = 20.0;
// 0.1 % of full scale: a forced or driven output must land within 0.02 mA of the wanted current.
constexpr double kOutputTolerance = 0.001 * kFullScaleMa;
// Relative bound for a corrected input reading, e.g. 0.05 Ω on a 100 Ω PT100 value.
constexpr double kInputTolerance = 0.0005;
// What one DAC code moves a current output by, nominally.
constexpr double kCodesPerMa = DacAdjustment::kCodesPerMilliamp;

// Looks a widget up by object name anywhere below parent; a wrong name ends the run through qFatal
// instead of failing later on a null pointer.
template <typename T>
T *child(QObject *parent, const char *name)
{
    auto *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// The key is escaped so its dots or dashes match literally, and the capture takes digits, sign,
// point and exponent after "key=". A missing key gives NaN, and because both fabs(...) < bound and
// fabs(...) > bound are false for NaN, a check on it fails instead of passing on zero.
double replyValue(const QString &reply, const QString &key)
{
    const QRegularExpression re(QRegularExpression::escape(key) + QStringLiteral("=([-0-9.e+]+)"));
    const QRegularExpressionMatch m = re.match(reply);
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

} // namespace

// Factory staff at work on the simulated converter: every adjustment is checked against what the
// simulator knows and the tool does not.
class TstExpertE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void twoPointDacAdjustment();
    void crystalFactorsAgainstReference();
    void masterCodeAndLedMode();
    void canOutputWritten();
    void dacDragAndStopThroughTheRealLink();
    void refusedRequestsAreSaid_data();
    void refusedRequestsAreSaid();

private:
    void startWindow();
    QString sim(const QString &command);
    double meterFlow();
    // Waits until the simulator drives the flow DAC with `code` (forced).
    void waitForFlowCode(quint32 code);
    void adjustPoint(const char *suffix, double wanted, QMessageBox::StandardButton answer);
    qv__pc_link__live_data_t freshLiveData();
    void pressAndWait(const QString &button, quint32 lastRequest, int lastCount = 1);
    // Takes every free slot of the window's link with identifications, as a burst of other traffic does.
    void fillLinkQueue();

    // Owns the simulator and the window for one test; init makes a new one and cleanup resets it,
    // so no target state crosses tests.
    std::unique_ptr<WindowOnSimulator> m_run;
    // Both set by startWindow from the window m_run holds.
    CentralWidget *m_central = nullptr;
    TabMasterSettings *m_expert = nullptr;
    // Every message box raised during a test, in order, as "title: text", or the text alone when
    // the title is empty.
    QStringList m_boxes;
    // Answer given to boxes that offer Save; every other box gets Ok. Tests set it just before the
    // click that asks.
    QMessageBox::StandardButton m_answer = QMessageBox::Save;
};

void TstExpertE2e::initTestCase()
{
    // Keeps every path resolved through QStandardPaths in Qt's test locations instead of the
    // user's own.
    QStandardPaths::setTestModeEnabled(true);
    // Removes PELMAR_PORTS from the environment before any window starts in this process.
    qunsetenv("PELMAR_PORTS");
    registerRecordTypes();
}

void TstExpertE2e::init()
{
    // Each test starts from a new simulator; one that failed to open stops the test here.
    m_run = std::make_unique<WindowOnSimulator>();
    QVERIFY(m_run->simulatorOpen());
    m_boxes.clear();
    m_answer = QMessageBox::Save;
    // Replaces the dialogs for the whole test, so a Stop of an adjustment can be answered Save or
    // Cancel without a visible box.
    MessageBoxes::setHandler([this](const MessageBoxes::Request &r) {
        m_boxes << (r.title.isEmpty() ? r.text : r.title + ": " + r.text);
        return (r.buttons & QMessageBox::Save) ? m_answer : QMessageBox::Ok;
    });
}

void TstExpertE2e::cleanup()
{
    // The window and simulator go before the handler is cleared, so a box raised while the window
    // closes still meets the recording handler.
    m_run.reset();
    MessageBoxes::setHandler({});
    // restoreOverrideCursor pops one level per call, so the loop empties whatever busy cursors a
    // test left stacked.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TstExpertE2e::startWindow()
{
    // The expert page must come up as its own visible top-level window once opened.
    QVERIFY(m_run->start());
    m_central = m_run->central();
    m_expert = m_central->masterSettingsPage();
    QVERIFY(m_expert);
    m_central->openMasterSettingsPage();
    QVERIFY(m_expert->isWindow() && m_expert->isVisible());
}

QString TstExpertE2e::sim(const QString &command)
{
    // Runs one command at the simulator's current time; a refused command is logged, but its reply
    // text is still returned, so a parse of it finds no value and yields NaN.
    const SimControl::Reply reply = SimControl::execute(m_run->sim().target(), command, m_run->sim().nowMs());
    if (!reply.ok)
        qWarning() << command << reply.text;
    return reply.text;
}

double TstExpertE2e::meterFlow()
{
    // The simulated meter on the flow output, from the "flow-out" field of the meter reply.
    return replyValue(sim(QStringLiteral("meter")), QStringLiteral("flow-out"));
}

void TstExpertE2e::waitForFlowCode(quint32 code)
{
    // Bound by reference, so each QTRY poll sees the simulator's current forcing state.
    const auto &forcing = m_run->sim().target().forcing();
    QTRY_VERIFY_WITH_TIMEOUT(forcing.flowDacForceEnable == 1 && forcing.flowDacForceValue == code, kReplyTimeoutMs);
}

// One point as staff adjust it: type the wanted value, Start, move the code until the meter on the
// output shows the wanted value, Stop.
void TstExpertE2e::adjustPoint(const char *suffix, double wanted, QMessageBox::StandardButton answer)
{
    GroupADCScaling *group = m_expert->flowScalingGroup();
    child<QLineEdit>(group, qPrintable(QStringLiteral("leValue") + suffix))->setText(QString::number(wanted));
    auto *button = child<QPushButton>(group, qPrintable(QStringLiteral("btnStart") + suffix));
    auto *slider = child<QSlider>(group, qPrintable(QStringLiteral("sliderCode") + suffix));
    button->click();
    QVERIFY(slider->isEnabled());
    // The meter is read only once the simulator holds the slider's code, so the first reading
    // belongs to the start code.
    waitForFlowCode(quint32(slider->value()));
    for (int step = 0; step < 8; ++step) {
        const double shown = meterFlow();
        // Turns the meter error into codes: a reading 0.1 mA short moves the slider up by 0.1 ×
        // kCodesPerMa, rounded. A zero move means the output is within half a code and the loop
        // stops early; otherwise it gives up after 8 moves and the check below decides.
        const int move = int(std::lround((wanted - shown) * kCodesPerMa));
        if (move == 0)
            break;
        slider->setValue(slider->value() + move);
        waitForFlowCode(quint32(slider->value()));
    }
    // Within one code's worth of current, 1 / kCodesPerMa mA, however many moves it took.
    QVERIFY2(std::fabs(meterFlow() - wanted) < 1.0 / kCodesPerMa, qPrintable(sim("meter")));
    m_answer = answer;
    const int boxes = int(m_boxes.size());
    button->click();
    // The Stop asks exactly one question, answered by the m_answer set just before.
    QCOMPARE(m_boxes.mid(boxes), QStringList{"want to save? "});
    // Stop also releases the output on the target; waiting for it lets the next point start from a
    // released output.
    QTRY_VERIFY_WITH_TIMEOUT(m_run->sim().target().forcing().flowDacForceEnable == 0, kReplyTimeoutMs);
}

void TstExpertE2e::twoPointDacAdjustment()
{
    // This unit's flow output stage, unknown to the tool.
    sim(QStringLiteral("flow-dac-gain-error-ppm 7300"));
    sim(QStringLiteral("flow-dac-offset-error-codes 140"));
    // Both errors are set before the window opens, so the first read already meets this unit.
    startWindow();
    pressAndWait("READ", MSG_CALIB_CONFIG_GET);
    GroupADCScaling *group = m_expert->flowScalingGroup();
    QCOMPARE(child<QLabel>(group, "lblUnitLow")->text(), QStringLiteral("mA"));

    // With the factory defaults a forced 20 mA is far off on this unit.
    const auto &ramHw = m_run->sim().target().ram().hwConfig;
    // Converts 20 mA through the gain and offset the simulator holds at this point, the factory
    // defaults, and forces that code.
    m_expert->FlowAnalogForce(DacAdjustment::codeForOutput(20.0, ramHw.flowDacGain, ramHw.flowDacOffset), true);
    QTRY_VERIFY_WITH_TIMEOUT(m_run->sim().target().forcing().flowDacForceEnable == 1, kReplyTimeoutMs);
    // The programmed errors must push the output more than 1 mA off, or the adjustment below would
    // prove nothing.
    QVERIFY2(std::fabs(meterFlow() - 20.0) > 1.0, qPrintable(sim("meter")));

    // The low point is answered Cancel and the upper one Save: the save at the upper point works
    // out gain and offset from both points.
    adjustPoint("Low", 4.0, QMessageBox::Cancel);
    adjustPoint("Up", 20.0, QMessageBox::Save);
    // The gain the window computed into its target set must reach the simulator's RAM, with the
    // offset alongside.
    const float gain = m_run->window()->targetSet().hwConfig.flowDacGain;
    QTRY_COMPARE_WITH_TIMEOUT(m_run->sim().target().ram().hwConfig.flowDacGain, gain, kReplyTimeoutMs);
    QCOMPARE(m_run->sim().target().ram().hwConfig.flowDacOffset, m_run->window()->targetSet().hwConfig.flowDacOffset);
    QCOMPARE(child<QLabel>(group, "lblGain")->text(), "Gain: " + floatText(gain));
    // After the save the window and the master-code group are usable again.
    QVERIFY(m_central->isEnabled() && m_expert->masterCodeGroup()->isEnabled());

    // What the target now drives for 4 mA and 20 mA, through the gain and offset it holds.
    for (const double wanted : {4.0, 20.0, 12.0}) {
        // Each code comes from the adjusted gain and offset now in the simulator's RAM; 12 mA,
        // between the two points, checks the line and not only its ends.
        const quint32 code = DacAdjustment::codeForOutput(wanted, ramHw.flowDacGain, ramHw.flowDacOffset);
        m_expert->FlowAnalogForce(code, true);
        waitForFlowCode(code);
        QVERIFY2(std::fabs(meterFlow() - wanted) < kOutputTolerance, qPrintable(sim("meter")));
    }
    // In normal operation too: no flow below the minimum frequency, so the converter drives 4 mA.
    qv__pc_link__force_measurement_data_t stillMeter;
    // Forces the measured frequency to 1.0 through the window's own link, outside the expert page.
    stillMeter.freqForceEnable = 1;
    stillMeter.freqForceValue = 1.0f;
    m_run->window()->link()->queueRequest(MSG_FORCE_MEASUREMENT_SET, &stillMeter);
    QTRY_VERIFY_WITH_TIMEOUT(m_run->sim().target().forcing().freqForceEnable == 1, kReplyTimeoutMs);
    QVERIFY2(std::fabs(meterFlow() - 4.0) < kOutputTolerance, qPrintable(sim("meter")));
    // Exactly the two save questions from the two Stops; the forcings raised none.
    QCOMPARE(m_boxes.size(), 2);
}

qv__pc_link__live_data_t TstExpertE2e::freshLiveData()
{
    // Live-data responses are counted before asking, so an answer received earlier cannot pass for
    // the new one.
    const int before = int(m_run->responses.count(responseId(MSG_GET_LIVE_DATA)));
    m_run->window()->link()->queueRequest(MSG_GET_LIVE_DATA, nullptr);
    // QTRY_VERIFY returns from the enclosing function on failure, and this function returns a
    // value, so the wait sits in a void lambda that is called at once.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(m_run->responses.count(responseId(MSG_GET_LIVE_DATA)) > before, kReplyTimeoutMs); }();
    // The newest live-data response is decoded from the body stored at the same index.
    const int i = int(m_run->responses.lastIndexOf(responseId(MSG_GET_LIVE_DATA)));
    return recordFromBytes<qv__pc_link__live_data_t>(m_run->bodies.value(i));
}

void TstExpertE2e::crystalFactorsAgainstReference()
{
    // Fixes the simulated inputs and their per-input errors before the window opens.
    sim(QStringLiteral("drift 0"));
    sim(QStringLiteral("frequency 1000"));
    sim(QStringLiteral("frequency-error-ppm 180"));
    sim(QStringLiteral("pt100-error-ppm -2500"));
    sim(QStringLiteral("analog-error-ppm 1800"));
    startWindow();
    // Staff read the converter first: the page writes the whole hardware configuration.
    pressAndWait("READ", MSG_CALIB_CONFIG_GET);
    // The simulator's true input values, unknown to the tool; they serve as the nominal values
    // staff would type.
    const QString reference = sim(QStringLiteral("reference"));
    const double frequency = replyValue(reference, "frequency");
    const double ohm = replyValue(reference, "pt100");
    const double volts = replyValue(reference, "analog-in");

    const auto before = freshLiveData();
    // Before correction the PT100 reading must be off by more than 0.2 %, so the check after
    // correction means something.
    QVERIFY(std::fabs(before.pt100Resistance / ohm - 1) > 0.002);

    GroupCrystalFactor *group = m_expert->crystalFactorGroup();
    const auto &ramHw = m_run->sim().target().ram().hwConfig;
    // One calibration row per input: the suffix of its edit and button names, the nominal value to
    // type, and a getter reading the stored factor from the simulator's RAM at call time.
    struct Row {
        const char *name;
        double nominal;
        std::function<float()> stored;
    } rows[] = {
        {"Ohm", ohm, [&] { return ramHw.crystalFactorPt100; }},
        {"Frequency", frequency, [&] { return ramHw.freqOffsetPpm; }},
        {"Analog", volts, [&] { return ramHw.crystalFactorAnalogTemp; }},
    };
    // For each row the nominal goes in with four decimals, Calculate is pressed, and the test
    // waits until the stored value changes; a timeout prints the boxes seen so far.
    for (const Row &row : rows) {
        const float old = row.stored();
        child<QLineEdit>(group, qPrintable(QStringLiteral("leNominal") + row.name))
            ->setText(QString::number(row.nominal, 'f', 4));
        child<QPushButton>(group, qPrintable(QStringLiteral("btnCalculate") + row.name))->click();
        QTRY_VERIFY2_WITH_TIMEOUT(row.stored() != old, qPrintable(m_boxes.join('|')), kReplyTimeoutMs);
    }
    // One result box per calculation, each answered Save by the handler.
    QCOMPARE(m_boxes.size(), 3);
    // The PT100 input reads 0.25 % low, so its factor rises by about as much.
    QVERIFY(m_boxes.at(0).startsWith("Crystal Factor for PT100 measurement is 1.0025"));

    // A live record taken after all three factors are written must match the reference within
    // kInputTolerance on every input.
    const auto after = freshLiveData();
    QVERIFY2(std::fabs(after.pt100Resistance / ohm - 1) < kInputTolerance, qPrintable(QString::number(after.pt100Resistance)));
    QVERIFY2(std::fabs(after.frequencyIn / frequency - 1) < kInputTolerance, qPrintable(QString::number(after.frequencyIn)));
    QVERIFY2(std::fabs(after.analogTempIn / volts - 1) < kInputTolerance, qPrintable(QString::number(after.analogTempIn)));
    QCOMPARE(child<QLabel>(group, "lblFactorOhm")->text(),
             "Crystal factor: " + floatText(ramHw.crystalFactorPt100));
}

// Hands the button text, the request to wait for and how many of it to the runner, with the shared
// timeout.
void TstExpertE2e::pressAndWait(const QString &button, quint32 lastRequest, int lastCount)
{
    QVERIFY(m_run->pressAndWait(button, lastRequest, lastCount, kReplyTimeoutMs));
}

void TstExpertE2e::masterCodeAndLedMode()
{
    startWindow();
    pressAndWait("READ", MSG_CALIB_CONFIG_GET);
    // The 0x7F read back includes the CAN bit, so the CAN page is enabled.
    QVERIFY(m_central->canPage()->isEnabled());
    auto *code = child<QLineEdit>(m_expert->masterCodeGroup(), "leCode");
    QCOMPARE(code->text(), QStringLiteral("7F"));

    // Counts verified writes; each write below must add exactly one.
    QSignalSpy verified(m_central, &CentralWidget::sig_writeVerified);
    // Without CAN and Tellarc.
    code->selectAll();
    code->insert(QStringLiteral("5e"));
    findButton(m_expert->masterCodeGroup(), "Write Master-Code")->click();
    // Both flash and RAM take the new code.
    QTRY_COMPARE_WITH_TIMEOUT(m_run->sim().target().flash().hwConfig.masterCode, 0x5Eu, kReplyTimeoutMs);
    QCOMPARE(m_run->sim().target().ram().hwConfig.masterCode, 0x5Eu);
    // The store is read back (the window busy meanwhile) before its lamp turns green.
    QTRY_COMPARE_WITH_TIMEOUT(verified.count(), 1, kReplyTimeoutMs);
    // Internal memory's lamp is in state 1 after the verified write.
    QCOMPARE(m_central->writeLampState(CentralWidget::MemoryInternal), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_central->isEnabled(), kReplyTimeoutMs);

    QTest::mouseClick(child<QRadioButton>(m_expert->ledModeGroup(), "rbBlackMode"), Qt::LeftButton);
    findButton(m_expert->ledModeGroup(), "Write LED mode")->click();
    // The LED mode adds bit 0x100 to the stored master code: 0x5E becomes 0x15E.
    QTRY_COMPARE_WITH_TIMEOUT(m_run->sim().target().flash().hwConfig.masterCode, 0x15Eu, kReplyTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(verified.count(), 2, kReplyTimeoutMs);
    QCOMPARE(m_central->writeLampState(CentralWidget::MemoryInternal), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_central->isEnabled(), kReplyTimeoutMs);

    // The settings page and the CAN page follow at the next read.
    auto *codeLabel = m_central->settingsPage()->findChild<QLabel *>("lblCode");
    QVERIFY(codeLabel);
    // A write from the expert page leaves the settings page untouched until the next read.
    QCOMPARE(codeLabel->text(), QStringLiteral("Electronic CODE: 7F"));
    pressAndWait("READ", MSG_CALIB_CONFIG_GET);
    QCOMPARE(codeLabel->text(), QStringLiteral("Electronic CODE: 5E"));
    // 0x5E lacks the CAN bit, so after the read the CAN page is disabled.
    QVERIFY(!m_central->canPage()->isEnabled());
    QCOMPARE(code->text(), QStringLiteral("5E"));
    QVERIFY(child<QRadioButton>(m_expert->ledModeGroup(), "rbBlackMode")->isChecked());
    // A successful run raises no box at all.
    QVERIFY(m_boxes.isEmpty());
}

void TstExpertE2e::fillLinkQueue()
{
    // The one refusal that ends the filling is the link's own warning, expected here.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("transmit queue full, request 3 refused"));
    // Queues identification requests until queueRequest returns a negative value, which it does
    // for the first request it refuses for want of a slot.
    while (m_run->window()->link()->queueRequest(MSG_GET_ID, nullptr) >= 0) {
    }
}

namespace {

// Counts the link's refusals of forcing records while it lives.
class ForceRefusals
{
public:
    // Resets the shared count and installs itself in front of whatever handler was active.
    ForceRefusals()
    {
        s_count = 0;
        s_previous = qInstallMessageHandler(&ForceRefusals::handle);
    }
    // Puts the previous handler back, so counting ends with the object.
    ~ForceRefusals() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    // Qt takes a plain function pointer, so the count and the previous handler are static; every
    // message, counted or not, still reaches the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.contains(QLatin1String("request 2 refused")))
            ++s_count;
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

void TstExpertE2e::dacDragAndStopThroughTheRealLink()
{
    startWindow();
    pressAndWait("READ", MSG_CALIB_CONFIG_GET);
    ForceRefusals refusals;
    GroupADCScaling *group = m_expert->flowScalingGroup();
    child<QLineEdit>(group, "leValueUp")->setText("10");
    auto *button = child<QPushButton>(group, "btnStartUp");
    auto *slider = child<QSlider>(group, "sliderCodeUp");
    button->click();
    // The code the upper point starts from for 10 mA, forced once the start goes out.
    const int start = slider->value();
    waitForFlowCode(quint32(start));

    // A drag much faster than the link: 600 codes, events served as a mouse drag leaves room for.
    QElapsedTimer drag;
    drag.start();
    // 600 setValue calls with a 5 ms pause after every 20 give the event loop 30 short turns,
    // about 150 ms of waiting in all.
    for (int i = 1; i <= 600; ++i) {
        slider->setValue(start - i);
        if (i % 20 == 0)
            QTest::qWait(5);
    }
    // The target is at the slider's code soon after the drag, not seconds later.
    waitForFlowCode(quint32(start - 600));
    // The whole drag plus the catch-up must stay under 1.5 s, and no forcing record may have been
    // refused for a full queue.
    QVERIFY2(drag.elapsed() < 1500, qPrintable(QString::number(drag.elapsed())));
    QCOMPARE(refusals.count(), 0);

    // "Stop" right after a drag, with the link's queue full of other traffic: it waits for room.
    for (int i = 1; i <= 50; ++i)
        slider->setValue(start - 600 - i);
    // The 50 quick moves leave a code still waiting when the queue fills with other traffic.
    fillLinkQueue();
    m_answer = QMessageBox::Cancel;
    // Stop is answered Cancel; its text turns back to Start at once, though the end of forcing
    // still waits for a slot.
    button->click();
    QCOMPARE(button->text(), QStringLiteral("Start"));
    QTRY_VERIFY_WITH_TIMEOUT(m_run->sim().target().forcing().flowDacForceEnable == 0, kReplyTimeoutMs);
    // Nothing that was waiting follows the end of the forcing.
    QTest::qWait(500);
    // Half a second later forcing is still off: no code that was waiting went out after the stop.
    QCOMPARE(m_run->sim().target().forcing().flowDacForceEnable, 0u);
    QCOMPARE(refusals.count(), 0);
    QCOMPARE(m_boxes, QStringList{"want to save? "});
}

void TstExpertE2e::refusedRequestsAreSaid_data()
{
    // One row per write that a full link queue can refuse.
    QTest::addColumn<QString>("action");
    QTest::newRow("master code") << "code";
    QTest::newRow("LED mode") << "led";
    QTest::newRow("crystal factor calculation") << "crystal";
    QTest::newRow("DAC save") << "dac";
}

void TstExpertE2e::refusedRequestsAreSaid()
{
    QFETCH(QString, action);
    startWindow();
    pressAndWait("READ", MSG_CALIB_CONFIG_GET);
    // The converter's flash configuration before anything is tried, for the comparison at the end.
    const qv__pc_link__hardware_config_t before = m_run->sim().target().flash().hwConfig;
    const QString refused = QStringLiteral("Failure: The link to the converter is busy: nothing was sent. Please try again.");
    QStringList expected{refused};
    GroupADCScaling *group = m_expert->flowScalingGroup();
    // The DAC row starts an adjustment while the queue still has room; its Stop comes later, into
    // a full queue.
    if (action == "dac") {
        child<QLineEdit>(group, "leValueUp")->setText("10");
        child<QPushButton>(group, "btnStartUp")->click();
        waitForFlowCode(quint32(child<QSlider>(group, "sliderCodeUp")->value()));
        // The Stop asks whether to save before the save is refused, so its question comes first.
        expected.prepend("want to save? ");
    }
    // From here every new request is refused until the queue drains.
    fillLinkQueue();
    if (action == "code") {
        auto *code = child<QLineEdit>(m_expert->masterCodeGroup(), "leCode");
        code->selectAll();
        code->insert(QStringLiteral("5e"));
        findButton(m_expert->masterCodeGroup(), "Write Master-Code")->click();
        // Not written, so not shown as the target's.
        QVERIFY(code->styleSheet() != QLatin1String("QLineEdit {background-color: lightgreen;}"));
    } else if (action == "led") {
        QTest::mouseClick(child<QRadioButton>(m_expert->ledModeGroup(), "rbBlackMode"), Qt::LeftButton);
        findButton(m_expert->ledModeGroup(), "Write LED mode")->click();
    } else if (action == "crystal") {
        findButton(m_expert->crystalFactorGroup(), "Calculate")->click();
    } else {
        child<QPushButton>(group, "btnStartUp")->click();
        // The end of the forcing waits for room and gets there.
        QTRY_VERIFY_WITH_TIMEOUT(m_run->sim().target().forcing().flowDacForceEnable == 0, kReplyTimeoutMs);
    }
    QCOMPARE(m_boxes, expected);
    // The queue drains; what was refused never reaches the converter.
    QTRY_VERIFY_WITH_TIMEOUT(m_run->answers(MSG_GET_ID) >= LinkController::kQueueSlots - 2, kReplyTimeoutMs);
    QTest::qWait(300);
    // Master code in flash and flow gain in RAM are what they were before the refused action.
    QCOMPARE(m_run->sim().target().flash().hwConfig.masterCode, before.masterCode);
    QCOMPARE(m_run->sim().target().ram().hwConfig.flowDacGain, before.flowDacGain);
    // Draining the queue raised no further box.
    QCOMPARE(m_boxes, expected);
}

void TstExpertE2e::canOutputWritten()
{
    startWindow();
    pressAndWait("READ", MSG_CALIB_CONFIG_GET);
    TabCAN *can = m_central->canPage();
    m_central->tabWidget()->setCurrentWidget(can);
    // The read 0x7F carries the CAN bit, so the page is enabled, and the switch is on.
    QVERIFY(can->isEnabled());
    QVERIFY(can->canSwitch()->isChecked());
    auto *decimal = child<QLineEdit>(can, "leCanIdDec");
    QCOMPARE(decimal->text(), QStringLiteral("256"));
    decimal->selectAll();
    decimal->insert(QStringLiteral("2047"));
    auto *baud = child<QComboBox>(can, "cbBaudrate");
    baud->setCurrentIndex(baud->findText("125 kBd"));
    // Write RAM ends with kTableSlotCount fluid-table writes, which the wait counts.
    pressAndWait("Write RAM", MSG_FLUID_TABLE_SET, kTableSlotCount);
    // Identifier 2047, 0x7FF, in the low bits and 125 kBd as 0x3 in the top nibble.
    QCOMPARE(m_run->sim().target().ram().calibConfig.canSettings, 0x300007FFu);
    QCOMPARE(m_run->sim().target().ram().calibConfig.canEnable, 1u);

    // Switched off, written, read back.
    QTest::mouseClick(can->canSwitch(), Qt::LeftButton);
    QVERIFY(!can->canSwitch()->isChecked());
    pressAndWait("Write RAM", MSG_FLUID_TABLE_SET, kTableSlotCount);
    QCOMPARE(m_run->sim().target().ram().calibConfig.canEnable, 0u);
    // Read RAM reloads the page from the converter: switch still off, identifier shown in hex as
    // "7ff", baud rate kept.
    pressAndWait("Read RAM", MSG_CALIB_CONFIG_GET);
    QVERIFY(!can->canSwitch()->isChecked());
    QCOMPARE(child<QLineEdit>(can, "leCanIdHex")->text(), QStringLiteral("7ff"));
    QCOMPARE(baud->currentText(), QStringLiteral("125 kBd"));
    QVERIFY(m_boxes.isEmpty());
}

// Creates the QApplication and runs every private slot in declaration order.
QTEST_MAIN(TstExpertE2e)
#include "tst_expert_e2e.moc"
