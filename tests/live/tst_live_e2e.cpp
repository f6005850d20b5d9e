/*
 * Runs the whole application against the pelmar-sim simulator. The simulator is started once and
 * prints the device path it serves as its first output line. A main window is then opened on that
 * path and waits until the link is connected and the hardware configuration has arrived. Each test
 * clicks the live-run and simulation controls on the settings page and reads the live table's
 * cells back as numbers. Message boxes go to a recording handler, and each test ends by requiring
 * that none was shown.
 */
#include "app/central_widget.h"
#include "app/my_main_window.h"
#include "live/group_live_run.h"
#include "live/group_simulation.h"
#include "live/group_simulation_element.h"
#include "settings/tab_settings.h"
#include "widgets/message_boxes.h"
#include "widgets/morvik_comm.h"

#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Bounds the wait for the simulator process to start and, separately, the wait for its first
// output line.
constexpr int kSimStartMs = 10000;
// Bounds each of the two waits in openWindow: first for the connection, then for a nonzero
// masterCode.
constexpr int kConnectMs = 15000;
constexpr int kSettleMs = 10000;
// Seconds that timeout(1) lets the simulator live; it must outlast the whole test run, or later
// tests lose their target.
constexpr int kSimLifetimeS = 600;
// The simulator's meter runs at 600 Hz with a 1 % drift.
constexpr double kSimFrequencyLow = 570;
// A ±5 % band around 600 Hz, wider than the drift, that tells the free-running meter apart from a
// forced value such as 100 Hz.
constexpr double kSimFrequencyHigh = 630;

// The number in a live cell such as "601.3 Hz"; NaN when the cell holds something else.
double numberIn(const QString &cell, const QString &unit)
{
    if (!cell.endsWith(unit))
        return qQNaN();
    bool ok = false;
    const double value = cell.left(cell.size() - unit.size()).toDouble(&ok);
    // NaN fails every >= and <= comparison, so an unreadable cell fails the range checks instead
    // of passing them.
    return ok ? value : qQNaN();
}

} // namespace

// The live run and the input simulation on the settings page, against the simulated target.
class TestLiveE2e : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void liveRunShowsSimulatorValues();
    void forcingFrequencyReachesLiveData();

    void forcingSurvivesToolRestart();

private:
    void openWindow();
    QString cell(int row) const;
    GroupSimulationElement *element(const char *name) const;

    // The simulator, started directly or under timeout; its standard output carries the device
    // path.
    QProcess m_sim;
    QString m_port;
    std::unique_ptr<myMainWindow> m_window;
    GroupLiveRun *m_live = nullptr;
    GroupSimulation *m_simulation = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_liveButton = nullptr;
    // Title and text of each message box, collected by the handler set in initTestCase and cleared
    // in init.
    QStringList m_boxes;
};

void TestLiveE2e::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The handler records each box as "title: text" and answers No, so no test waits on a dialog.
    MessageBoxes::setHandler([this](const MessageBoxes::Request &request) {
        m_boxes.append(request.title + QLatin1String(": ") + request.text);
        return QMessageBox::No; // also declines the "read out target?" question if it is a box
    });

    // The simulator is looked for beside the test binary; without it the whole case is skipped
    // rather than failed.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/pelmar-sim");
    if (!QFileInfo::exists(program))
        QSKIP("pelmar-sim is not built beside the tests");
    // Under timeout(1), so a crashed test leaves no simulator running for long.
    const QString timeoutTool = QStandardPaths::findExecutable(QStringLiteral("timeout"));
    if (timeoutTool.isEmpty()) {
        m_sim.setProgram(program);
    } else {
        // timeout gets the lifetime first and the simulator path as the command it runs.
        m_sim.setProgram(timeoutTool);
        m_sim.setArguments({QString::number(kSimLifetimeS), program});
    }
    // Separate channels keep standard error out of the stream that readLine reads, so the first
    // line holds only the port path.
    m_sim.setProcessChannelMode(QProcess::SeparateChannels);
    m_sim.start();
    QVERIFY2(m_sim.waitForStarted(kSimStartMs), qPrintable(m_sim.errorString()));
    // canReadLine turns true only once a whole line has arrived, and QTRY keeps the event loop
    // running while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.canReadLine(), kSimStartMs);
    m_port = QString::fromLocal8Bit(m_sim.readLine()).trimmed();
    // Rejects a first line that is not a device path, such as an error message.
    QVERIFY2(m_port.startsWith(QLatin1String("/dev/")), qPrintable(m_port));
    openWindow();
}

void TestLiveE2e::openWindow()
{
    // Destroys any previous window before the new one is built; on the first call the pointer is
    // empty and reset does nothing.
    m_window.reset();
    m_window = std::make_unique<myMainWindow>(nullptr, QStringList{m_port});
    QTRY_COMPARE_WITH_TIMEOUT(m_window->link()->connected(), 1, kConnectMs);
    // The new-target read of the hardware configuration brings the function code.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->targetSet().hwConfig.masterCode != 0, kConnectMs);

    // These pointers lead into the current window, so openWindow fetches them again each time it
    // builds a window.
    TabSettings *page = m_window->centralPanel()->settingsPage();
    QVERIFY(page);
    m_live = page->liveRunGroup();
    m_simulation = page->simulationGroup();
    QVERIFY(m_live && m_simulation);
    m_table = m_live->findChild<QTableWidget *>(QStringLiteral("liveRunTable"));
    m_liveButton = m_live->findChild<QPushButton *>(QStringLiteral("liveRunButton"));
    QVERIFY(m_table && m_liveButton);
}

void TestLiveE2e::init()
{
    // A test that failed mid-run can leave the live run on; clicking its button stops it, so the
    // next test starts from a stopped table.
    if (m_live->isRunning())
        QTest::mouseClick(m_liveButton, Qt::LeftButton);
    m_boxes.clear();
}

void TestLiveE2e::cleanupTestCase()
{
    m_window.reset();
    if (m_sim.state() != QProcess::NotRunning) {
        // terminate is tried first; kill follows only if the process has not finished within five
        // seconds, and the last wait collects it either way.
        m_sim.terminate();
        if (!m_sim.waitForFinished(5000))
            m_sim.kill();
        m_sim.waitForFinished(5000);
    }
    // Clears the handler from initTestCase, which captures this.
    MessageBoxes::setHandler({});
}

QString TestLiveE2e::cell(int row) const
{
    const QTableWidgetItem *item = m_table->item(row, 0);
    // A cell with no item reads as empty, the same as a cleared one.
    return item ? item->text() : QString();
}

GroupSimulationElement *TestLiveE2e::element(const char *name) const
{
    return m_simulation->findChild<GroupSimulationElement *>(QString::fromLatin1(name));
}

void TestLiveE2e::liveRunShowsSimulatorValues()
{
    int records = 0;
    // The counting connection is tied to this local object, so it ends when the test returns and
    // records goes out of scope.
    QObject counting; // ends the count with this test
    connect(m_window.get(), &myMainWindow::sig_LiveData, &counting, [&records] { ++records; });

    // The first click starts the run; the lamp state is read from the main window, not from the
    // group.
    QTest::mouseClick(m_liveButton, Qt::LeftButton);
    QVERIFY(m_live->isRunning());
    QCOMPARE(m_window->liveRunLampState(), 1);

    // The poll keeps the records coming, one per period while the link keeps up.
    QTRY_VERIFY_WITH_TIMEOUT(records >= 5, kSettleMs);
    // Row 0 is the input frequency, and the simulator's free-running meter must lie within the 570
    // to 630 Hz band.
    const double frequency = numberIn(cell(0), QStringLiteral(" Hz"));
    QVERIFY2(frequency >= kSimFrequencyLow && frequency <= kSimFrequencyHigh, qPrintable(cell(0)));
    QVERIFY2(!qIsNaN(numberIn(cell(1), QStringLiteral(" °C"))), qPrintable(cell(1)));
    // The rows checked are 2 viscosity, 3 density, 5 volume flow, 11 calibration source, and 12
    // and 13 the analog outputs.
    QVERIFY2(numberIn(cell(2), QStringLiteral(" mm²/s")) > 0, qPrintable(cell(2)));
    QVERIFY2(numberIn(cell(3), QStringLiteral(" kg/dm³")) > 0, qPrintable(cell(3)));
    // The simulator's display settings select l/min; its function code has the current output.
    QVERIFY2(numberIn(cell(5), QStringLiteral(" l/min")) > 0, qPrintable(cell(5)));
    QVERIFY2(!qIsNaN(numberIn(cell(12), QStringLiteral(" mA"))), qPrintable(cell(12)));
    QVERIFY2(!qIsNaN(numberIn(cell(13), QStringLiteral(" mA"))), qPrintable(cell(13)));
    QVERIFY2(cell(11) == QLatin1String("Internal") || cell(11) == QLatin1String("External"), qPrintable(cell(11)));

    // The second click stops the run, after which every cell must be blank.
    QTest::mouseClick(m_liveButton, Qt::LeftButton);
    QVERIFY(!m_live->isRunning());
    QCOMPARE(m_window->liveRunLampState(), 0);
    for (int row = 0; row < m_table->rowCount(); ++row)
        QCOMPARE(cell(row), QString());
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
}

void TestLiveE2e::forcingFrequencyReachesLiveData()
{
    QTest::mouseClick(m_liveButton, Qt::LeftButton);
    QVERIFY(m_live->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!cell(0).isEmpty(), kSettleMs);

    GroupSimulationElement *frequency = element("frequencyElement");
    // Typing the value and clicking the row's button takes the same path a user does.
    frequency->setText(QStringLiteral("100"));
    QTest::mouseClick(frequency->findChild<QPushButton *>(), Qt::LeftButton);
    // The forced value returns from the target in live data and is shown as "100 Hz".
    QTRY_COMPARE_WITH_TIMEOUT(cell(0), QStringLiteral("100 Hz"), kSettleMs);
    QCOMPARE(m_window->simulationLampState(), 1);
    auto *stopButton = m_simulation->findChild<QPushButton *>(QStringLiteral("stopSimulationButton"));
    QVERIFY(!stopButton->isHidden());

    // "Stop simulation": the target's all-clear echo resets the panel and the meter runs free again.
    QTest::mouseClick(stopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(stopButton->isHidden(), kSettleMs);
    QCOMPARE(frequency->text(), QString());
    QCOMPARE(m_window->simulationLampState(), 0);
    // Waits until the free meter is back above the lower bound, then checks the upper bound once.
    QTRY_VERIFY_WITH_TIMEOUT(numberIn(cell(0), QStringLiteral(" Hz")) >= kSimFrequencyLow, kSettleMs);
    QVERIFY2(numberIn(cell(0), QStringLiteral(" Hz")) <= kSimFrequencyHigh, qPrintable(cell(0)));

    QTest::mouseClick(m_liveButton, Qt::LeftButton);
    QVERIFY(!m_live->isRunning());
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
}

void TestLiveE2e::forcingSurvivesToolRestart()
{
    int echoes = 0;
    QObject counting;
    connect(m_window.get(), &myMainWindow::sig_forceDataAck, &counting, [&echoes] { ++echoes; });
    // Forcing is set directly, and the two echoes counted on sig_forceDataAck confirm that the
    // target took both records before the window is replaced.
    m_simulation->FreqSimulation(QStringLiteral("123.5"));
    m_simulation->TempSimulation(QStringLiteral("30"));
    QTRY_COMPARE_WITH_TIMEOUT(echoes, 2, kSettleMs);

    // A new tool (without the stop a closing window sends) finds the forcing on the target.
    openWindow();
    // The stop button is looked up again, in the new window's group.
    auto *stopButton = m_simulation->findChild<QPushButton *>(QStringLiteral("stopSimulationButton"));
    // The new window fills the fields from the target's forcing; viscosity stays empty and
    // disabled because temperature is forced.
    QTRY_COMPARE_WITH_TIMEOUT(element("frequencyElement")->text(), QStringLiteral("123.5"), kSettleMs);
    QCOMPARE(element("temperatureElement")->text(), QStringLiteral("30"));
    QCOMPARE(element("viscosityElement")->text(), QString());
    QVERIFY(!stopButton->isHidden());
    QVERIFY(!element("viscosityElement")->isEnabled());
    QCOMPARE(m_window->simulationLampState(), 1);
    QCOMPARE(m_simulation->forceRecord().freqForceEnable, 1u);
    QCOMPARE(m_simulation->forceRecord().tempForceEnable, 1u);

    QTest::mouseClick(m_liveButton, Qt::LeftButton);
    // The forcing still holds on the target, so the live frequency shows the forced value.
    QTRY_COMPARE_WITH_TIMEOUT(cell(0), QStringLiteral("123.5 Hz"), kSettleMs);
    // Stopping here also leaves the simulator unforced for any later test.
    QTest::mouseClick(stopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(stopButton->isHidden(), kSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(numberIn(cell(0), QStringLiteral(" Hz")) >= kSimFrequencyLow, kSettleMs);
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestLiveE2e)
#include "tst_live_e2e.moc"
