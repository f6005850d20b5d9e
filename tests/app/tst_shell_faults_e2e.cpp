#include "app_test_support.h"
#include "sim_bridge.h"
#include "support/window_on_simulator.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/my_main_window.h"
#include "link/frame_codec.h"
#include "link/message_catalogue.h"
#include "settings/tab_settings.h"
#include "tables/tab_calibration_data.h"
#include "tables/tab_fluid_data.h"
#include "widgets/lamp_style.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/types.h>

// The shell against the simulated target when things go wrong: the target pulled in the middle of a
// sequence, every write refused, a stale answer on the line, a port name with a typo.

namespace {

constexpr int kConnectTimeoutMs = 10000;
constexpr int kSequenceTimeoutMs = 20000;
// Longer than the link's 3 s loss limit, so a restart is always seen as a loss.
constexpr int kRestartMs = 4000;
const QString kCutOffText = QStringLiteral("Write not completed: connection to the target lost");

// What a lamp shows: 0 undefined, 1 green, 2 red, -1 anything else.
int lampLook(const QLabel *lamp)
{
    for (LampState state : {LampState::Undefined, LampState::Success, LampState::Failure}) {
        if (lamp->styleSheet() == lampStyleSheet(state))
            return int(state);
    }
    return -1;
}

// "r,e,i": what the write lamps of RAM, external and internal memory show.
QString writeLooks(const CentralWidget *central)
{
    return QStringLiteral("%1,%2,%3")
        .arg(lampLook(central->writeLamp(CentralWidget::MemoryRam)))
        .arg(lampLook(central->writeLamp(CentralWidget::MemoryExternal)))
        .arg(lampLook(central->writeLamp(CentralWidget::MemoryInternal)));
}

// How long the status bar keeps its message: 0 for a permanent one, -1 when the message timer has run out.
int messageTimeoutMs(const QStatusBar *bar)
{
    const auto *timer = bar->findChild<QTimer *>();
    if (!timer)
        return 0;
    return timer->isActive() ? timer->interval() : -1;
}

} // namespace

class TestShellFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cutOffWriteTurnsItsLampsRed_data();
    void cutOffWriteTurnsItsLampsRed();
    void plainWriteAfterCutOffStoreEnablesTheWindow();
    void lossDuringReadFreesThePages_data();
    void lossDuringReadFreesThePages();
    void lossDuringReadBackFreesTheButtons();
    void everyWriteRefusedEnablesTheWindow();
    void staleStoreAnswerLightsNothing();
    void mistypedPortIsNamed();
    void unshowableCutOffSurvivesReadAndWrite_data();
    void unshowableCutOffSurvivesReadAndWrite();
    void signalEndsTheToolAsClosingDoes_data();
    void signalEndsTheToolAsClosingDoes();

private:
    void startWindow(const QStringList &ports);
    void settle();
    // The target goes away in the middle of things: power-cycled (silent, then back) or unplugged.
    void pullTarget(bool unplug = false);

    std::unique_ptr<WindowOnSimulator> m_run;
    CentralWidget *m_central = nullptr;
};

void TestShellFaults::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("PELMAR_PORTS");
    registerRecordTypes();
}

void TestShellFaults::init()
{
    m_run = std::make_unique<WindowOnSimulator>();
    QVERIFY(m_run->simulatorOpen());
    m_run->sim().target().memoryDelays() = {200, 100, 150, 50};
    m_run->sim().target().setRestartMs(kRestartMs);
}

void TestShellFaults::cleanup()
{
    m_run.reset();
}

void TestShellFaults::startWindow(const QStringList &ports)
{
    m_run->open(ports);
    m_central = m_run->central();
}

void TestShellFaults::settle()
{
    QTRY_COMPARE_WITH_TIMEOUT(m_run->window()->connectionLampState(), 1, kConnectTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_run->responses.contains(responseId(MSG_HW_CONFIG_GET)), kConnectTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_run->responses.count(responseId(MSG_GET_LIVE_DATA))), 2, kConnectTimeoutMs);
    // The first live data shows no forcing on the target, and the tool says so: that echo ends the settling.
    QTRY_VERIFY_WITH_TIMEOUT(m_run->responses.contains(responseId(MSG_FORCE_MEASUREMENT_SET)), kConnectTimeoutMs);
    m_run->window()->reconnectDialog()->reject();
}

void TestShellFaults::pullTarget(bool unplug)
{
    // A store is waited for up to 30 s, so only a vanished device ends it early.
    if (unplug)
        m_run->sim().unplug();
    else
        m_run->sim().target().restart(m_run->sim().nowMs());
    QTRY_COMPARE_WITH_TIMEOUT(m_run->window()->connectionLampState(), 2, kConnectTimeoutMs);
}

void TestShellFaults::cutOffWriteTurnsItsLampsRed_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<quint32>("pullAfter");   // the target goes once it has received this request
    QTest::addColumn<bool>("unplug");
    QTest::addColumn<QString>("writeLamps");  // RAM, external, internal once the loss is shown
    // Requests are answered slowly, so the pull falls between the acknowledgements of the RAM write.
    QTest::newRow("Write RAM, among the tables") << "Write RAM" << quint32(MSG_CALIB_TABLE_SET) << false
                                                 << "2,0,0";
    QTest::newRow("Write EXT, among the tables, unplugged") << "Write EXT" << quint32(MSG_CALIB_TABLE_SET) << true
                                                            << "2,2,0";
    // RAM was written and acknowledged; only the store never finished.
    QTest::newRow("Write EXT, during the store, unplugged") << "Write EXT" << quint32(MSG_CALIB_FLUID_DATA_TO_EEPROM)
                                                            << true << "1,2,0";
    QTest::newRow("WRITE, during the store") << "WRITE" << quint32(MSG_CALIB_FLUID_DATA_TO_FLASH) << false
                                             << "1,0,2";
}

void TestShellFaults::cutOffWriteTurnsItsLampsRed()
{
    QFETCH(QString, button);
    QFETCH(quint32, pullAfter);
    QFETCH(bool, unplug);
    startWindow({m_run->sim().portPath()});
    settle();
    m_run->sim().target().faults().setDelayMs(150);
    // Stores that outlast the loss limit, so the pull always falls into them.
    m_run->sim().target().memoryDelays() = {8000, 100, 8000, 50};
    const int sentBefore = m_run->sim().countOf(pullAfter);

    findButton(m_central, button)->click();
    QVERIFY(!m_central->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(m_run->sim().countOf(pullAfter) > sentBefore, kSequenceTimeoutMs);
    pullTarget(unplug);

    QTEST(writeLooks(m_central), "writeLamps");
    QCOMPARE(m_run->window()->statusBar()->currentMessage(), kCutOffText);
    QCOMPARE(messageTimeoutMs(m_run->window()->statusBar()), 3000);
    QVERIFY(m_central->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestShellFaults::plainWriteAfterCutOffStoreEnablesTheWindow()
{
    startWindow({m_run->sim().portPath()});
    settle();
    m_run->sim().target().memoryDelays().eepromWriteMs = 8000;
    findButton(m_central, QStringLiteral("Write EXT"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_run->sim().countOf(MSG_CALIB_FLUID_DATA_TO_EEPROM), 1, kSequenceTimeoutMs);
    pullTarget(true);
    // Plugged in again, on another device node.
    QVERIFY(m_run->replaceSimulator().isOpen());
    m_run->window()->link()->setExtraPorts({m_run->sim().portPath()});
    QTRY_COMPARE_WITH_TIMEOUT(m_run->window()->connectionLampState(), 1, kConnectTimeoutMs);

    const int acksBefore = int(m_run->responses.count(responseId(MSG_FLUID_TABLE_SET)));
    findButton(m_central, QStringLiteral("Write RAM"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(int(m_run->responses.count(responseId(MSG_FLUID_TABLE_SET))), acksBefore + 5,
                              kSequenceTimeoutMs);
    // The read-back of RAM follows the last acknowledgement; then the window is free again.
    QTRY_VERIFY_WITH_TIMEOUT(m_central->isEnabled(), kSequenceTimeoutMs);
    QCOMPARE(writeLooks(m_central), QStringLiteral("1,0,0"));
    QCOMPARE(m_run->window()->statusBar()->currentMessage(), QStringLiteral("Verified: RAM holds what was written"));
}

void TestShellFaults::lossDuringReadFreesThePages_data()
{
    QTest::addColumn<quint32>("method");
    QTest::addColumn<bool>("fluidPage");  // enabled after the loss
    QTest::newRow("UVC frees the fluid page") << 3u << true;
    // Without temperature compensation the fluid tables stay locked, loss or not.
    QTest::newRow("Basic keeps it locked") << 1u << false;
}

void TestShellFaults::lossDuringReadFreesThePages()
{
    QFETCH(quint32, method);
    m_run->sim().target().ram().calibConfig.method = method;
    startWindow({m_run->sim().portPath()});
    settle();
    // A first whole read loads the compensation method, which decides about the fluid page.
    findButton(m_central, QStringLiteral("READ"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_run->responses.contains(responseId(MSG_CALIB_CONFIG_GET)), kSequenceTimeoutMs);
    QTEST(m_central->fluidPage()->isEnabled(), "fluidPage");

    m_run->sim().target().faults().setDelayMs(150);
    const int fluidReadsBefore = m_run->sim().countOf(MSG_FLUID_TABLE_GET);
    findButton(m_central, QStringLiteral("Read RAM"))->click();
    QVERIFY(!m_central->settingsPage()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(m_run->sim().countOf(MSG_FLUID_TABLE_GET) > fluidReadsBefore, kSequenceTimeoutMs);
    pullTarget();

    QVERIFY(m_central->isEnabled());
    QVERIFY(m_central->settingsPage()->isEnabled());
    QVERIFY(m_central->calibrationPage()->isEnabled());
    QTEST(m_central->fluidPage()->isEnabled(), "fluidPage");
    for (const QString &caption : {QStringLiteral("Load *.LIN Project"), QStringLiteral("Save *.LIN Project")}) {
        QPushButton *projectButton = findButton(m_central->settingsPage(), caption);
        QVERIFY2(projectButton && projectButton->isEnabled(), qPrintable(caption));
    }
    QVERIFY(!QApplication::overrideCursor());
    // Nothing was written, so no write lamp claims anything.
    QCOMPARE(writeLooks(m_central), QStringLiteral("0,0,0"));
    // The lost target's identity is gone; the bar says where the search looks again.
    const QString shown = m_run->window()->statusBar()->currentMessage();
    QVERIFY2(shown.isEmpty() || shown == QStringLiteral("Searching %1 …").arg(m_run->sim().portPath()), qPrintable(shown));
}

void TestShellFaults::lossDuringReadBackFreesTheButtons()
{
    startWindow({m_run->sim().portPath()});
    settle();
    m_run->sim().target().faults().setDelayMs(150);
    const int tableReadsBefore = m_run->sim().countOf(MSG_CALIB_TABLE_GET);
    findButton(m_central, QStringLiteral("Write RAM"))->click();
    // The read-back of RAM follows the last acknowledgement.
    QTRY_VERIFY_WITH_TIMEOUT(m_run->sim().countOf(MSG_CALIB_TABLE_GET) > tableReadsBefore, kSequenceTimeoutMs);
    QVERIFY(!findButton(m_central, QStringLiteral("Write RAM"))->isEnabled());
    // Unplugged, nothing is heard any more: the loss alone has to hand the buttons back.
    pullTarget(true);

    for (const QString &caption : {QStringLiteral("READ"), QStringLiteral("WRITE"), QStringLiteral("Write RAM"),
                                   QStringLiteral("Read EXT")})
        QVERIFY2(findButton(m_central, caption)->isEnabled(), qPrintable(caption));
    QVERIFY(m_central->isEnabled());
    QCOMPARE(writeLooks(m_central), QStringLiteral("2,0,0"));
}

void TestShellFaults::everyWriteRefusedEnablesTheWindow()
{
    startWindow({m_run->sim().portPath()});
    settle();
    for (quint32 id : {MSG_HW_CONFIG_SET, MSG_CALIB_CONFIG_SET, MSG_CALIB_TABLE_SET, MSG_FLUID_TABLE_SET})
        m_run->sim().target().faults().setFailure(id, 1);
    findButton(m_central, QStringLiteral("Write RAM"))->click();
    QVERIFY(!m_central->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(int(m_run->responses.count(responseId(MSG_FLUID_TABLE_SET))), 5, kSequenceTimeoutMs);
    QVERIFY(m_central->isEnabled());
    QCOMPARE(writeLooks(m_central), QStringLiteral("2,0,0"));
    QCOMPARE(m_run->window()->statusBar()->currentMessage(), QStringLiteral("Write Failed FLUID_TABLE_SET"));
    QCOMPARE(messageTimeoutMs(m_run->window()->statusBar()), 3000);
    QCOMPARE(m_run->window()->connectionLampState(), 1);
}

void TestShellFaults::staleStoreAnswerLightsNothing()
{
    startWindow({m_run->sim().portPath()});
    settle();
    m_run->sim().target().faults().setDelayMs(300);
    findButton(m_central, QStringLiteral("Read RAM"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_run->sim().countOf(MSG_CALIB_TABLE_GET) >= 2, kSequenceTimeoutMs);
    // A "stored in the external memory" left on the line by another program, while a read is waited for.
    const qv__pc_link__result_t ok{0};
    m_run->sim().inject(buildFrame(responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM), &ok));
    QTRY_VERIFY_WITH_TIMEOUT(m_run->responses.contains(responseId(MSG_CALIB_CONFIG_GET)), kSequenceTimeoutMs);
    QCOMPARE(writeLooks(m_central), QStringLiteral("0,0,0"));
    QVERIFY(!m_run->responses.contains(responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM)));
    // Every read was answered by its own response.
    QCOMPARE(int(m_run->responses.count(responseId(MSG_CALIB_TABLE_GET))), 5);
    QCOMPARE(int(m_run->responses.count(responseId(MSG_FLUID_TABLE_GET))), 5);
}

void TestShellFaults::mistypedPortIsNamed()
{
    const QString typo = QStringLiteral("/dev/ttyUSB9-pelmar-no-such-port");
    startWindow({typo});
    QTRY_VERIFY_WITH_TIMEOUT(!m_run->window()->statusBar()->currentMessage().isEmpty(), kConnectTimeoutMs);
    const QString message = m_run->window()->statusBar()->currentMessage();
    QVERIFY2(message.contains(typo) && message.contains(QStringLiteral("no such device")), qPrintable(message));
    // It stays until something changes.
    QCOMPARE(messageTimeoutMs(m_run->window()->statusBar()), 0);
    QTest::qWait(500);
    QCOMPARE(m_run->window()->statusBar()->currentMessage(), message);
}

void TestShellFaults::unshowableCutOffSurvivesReadAndWrite_data()
{
    QTest::addColumn<uint>("word");
    QTest::addColumn<float>("cutOff");
    QTest::newRow("volume index 7") << 0x71u << 5.0f;
    QTest::newRow("time index 3") << 0x03u << 42.0f;
}

void TestShellFaults::unshowableCutOffSurvivesReadAndWrite()
{
    QFETCH(uint, word);
    QFETCH(float, cutOff);
    startWindow({m_run->sim().portPath()});
    settle();
    // The converter's display units as the lists of this tool cannot show them.
    m_run->sim().target().ram().calibConfig.displaySettings = word;
    m_run->sim().target().ram().calibConfig.cutOffFlow = cutOff;
    const QByteArray onTarget = bytesOf(m_run->sim().target().ram().calibConfig);
    findButton(m_central, QStringLiteral("READ"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_run->responses.contains(responseId(MSG_CALIB_CONFIG_GET)), kSequenceTimeoutMs);
    QCOMPARE(bytesOf(m_run->window()->targetSet().calibConfig), onTarget);

    const int acksBefore = int(m_run->responses.count(responseId(MSG_FLUID_TABLE_SET)));
    findButton(m_central, QStringLiteral("Write RAM"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(int(m_run->responses.count(responseId(MSG_FLUID_TABLE_SET))), acksBefore + 5,
                              kSequenceTimeoutMs);
    QCOMPARE(m_run->sim().target().ram().calibConfig.cutOffFlow, cutOff);
    QCOMPARE(m_run->sim().target().ram().calibConfig.displaySettings, quint32(word));
    QCOMPARE(bytesOf(m_run->sim().target().ram().calibConfig), onTarget);
}

void TestShellFaults::signalEndsTheToolAsClosingDoes_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestShellFaults::signalEndsTheToolAsClosingDoes()
{
    QFETCH(int, signalNumber);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/pelmar");
    if (!QFileInfo(program).isExecutable())
        QSKIP("pelmar is not built beside the test");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // A forcing still running on the target when the tool is told to end.
    qv__pc_link__force_measurement_data_t force;
    force.freqForceEnable = 1;
    force.freqForceValue = 250;
    m_run->sim().target().feed(buildFrame(MSG_FORCE_MEASUREMENT_SET, &force), m_run->sim().nowMs());
    QCOMPARE(m_run->sim().target().forcing().freqForceEnable, 1u);

    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tmp.path());
    // The instance lock lives in the user's runtime folder: a private one here.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("PELMAR_PORTS"));
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, {QStringLiteral("--port"), m_run->sim().portPath()});
    QVERIFY(tool.waitForStarted(10000));
    // Connected: the tool asks the new target for its live data.
    QTRY_VERIFY_WITH_TIMEOUT(m_run->sim().countOf(MSG_GET_LIVE_DATA) >= 1, kConnectTimeoutMs);
    const QString instanceLock = QDir(tmp.path()).absoluteFilePath(QStringLiteral("880415.lock"));
    QVERIFY(QFileInfo::exists(instanceLock));
    // The serial port's own lock, where this system keeps it.
    const QString lockName = QStringLiteral("LCK..") + m_run->sim().portPath().mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
    QString portLock;
    for (const QString &dir : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/tmp"), tmp.path()}) {
        if (QFileInfo::exists(QDir(dir).absoluteFilePath(lockName)))
            portLock = QDir(dir).absoluteFilePath(lockName);
    }

    QCOMPARE(::kill(pid_t(tool.processId()), signalNumber), 0);
    // The event loop keeps serving the target meanwhile, so the tool's last request is answered.
    QTRY_COMPARE_WITH_TIMEOUT(tool.state(), QProcess::NotRunning, kConnectTimeoutMs);
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(m_run->sim().target().forcing().freqForceEnable, 0u);
    const SimBridge::Request last = m_run->sim().withoutKeepAlive().last();
    QCOMPARE(last.id, quint32(MSG_FORCE_MEASUREMENT_SET));
    QCOMPARE(last.body, QByteArray(48, '\0'));
    QVERIFY(!QFileInfo::exists(instanceLock));
    if (portLock.isEmpty())
        qInfo("no serial port lock file on this system");
    else
        QVERIFY2(!QFileInfo::exists(portLock), qPrintable(portLock));
}

QTEST_MAIN(TestShellFaults)
#include "tst_shell_faults_e2e.moc"
