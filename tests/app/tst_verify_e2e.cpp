#include "support/window_on_simulator.h"

#include "app/compare_dialog.h"
#include "files/project_file.h"
#include "link/link_controller.h"
#include "link/message_catalogue.h"
#include "services/support_log.h"
#include "sim/sim_configuration.h"
#include "widgets/message_boxes.h"
#include "widgets/morvik_comm.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

// Verified writes and the comparison view of the window, against the in-process simulator: the
// lamps and messages the user sees, and what the converter holds afterwards.

namespace {

constexpr int kSequenceTimeoutMs = 20000;

TargetSet toTargetSet(const SimConfiguration &memory)
{
    TargetSet set;
    set.calibConfig = memory.calibConfig;
    set.hwConfig = memory.hwConfig;
    for (int i = 0; i < kTableSlotCount; ++i) {
        set.calibTables[i] = memory.calibTables[i];
        set.fluidTables[i] = memory.fluidTables[i];
    }
    return set;
}

const SimConfiguration kFresh = freshSimConfiguration();
const QString kAlphaBefore = ConfigDiff::floatText(kFresh.calibConfig.alpha);
const QString kAivBefore = ConfigDiff::floatText(kFresh.hwConfig.aivTable[1].temperature) + QStringLiteral(" °C");
const QString kKFactorBefore = ConfigDiff::floatText(kFresh.calibTables[0].points[2].kFactor) + QStringLiteral(" pulses/l");

// Changes a project would bring: a nine-digit float, an analog input point, a calibration point.
void changeProject(TargetSet &set)
{
    set.calibConfig.alpha = 10.1908455f;
    set.hwConfig.aivTable[1].temperature = -12.5f;
    set.calibTables[0].points[2].kFactor = 146.0625f;
}

} // namespace

class TestVerifyEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lampIsGreenOnlyWhenTheMemoryHoldsTheWrite_data();
    void lampIsGreenOnlyWhenTheMemoryHoldsTheWrite();
    void restartDuringWriteIntIsNotGreen();
    void lateStoreAnswerIsNotCounted();
    void compareListsWhatALoadedProjectChanges();

private:
    bool start();

    std::unique_ptr<WindowOnSimulator> m_fixture;
    QVector<MessageBoxes::Request> m_boxes;
    MessageBoxes::Handler m_previousHandler;
};

void TestVerifyEndToEnd::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestVerifyEndToEnd::init()
{
    m_boxes.clear();
    m_previousHandler = MessageBoxes::setHandler([this](const MessageBoxes::Request &request) {
        m_boxes.append(request);
        return QMessageBox::Ok;
    });
    m_fixture = std::make_unique<WindowOnSimulator>();
    if (!m_fixture->simulatorOpen())
        QSKIP("no pseudo-terminal available");
}

void TestVerifyEndToEnd::cleanup()
{
    m_fixture.reset();
    MessageBoxes::setHandler(m_previousHandler);
}

bool TestVerifyEndToEnd::start()
{
    SimTarget::MemoryDelays &delays = m_fixture->sim().target().memoryDelays();
    delays.eepromWriteMs = 100;
    delays.eepromReadMs = 50;
    delays.flashWriteMs = 50;
    delays.flashReadMs = 20;
    return m_fixture->start();
}

void TestVerifyEndToEnd::lampIsGreenOnlyWhenTheMemoryHoldsTheWrite_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("memory");
    QTest::addColumn<bool>("worn");

    QTest::newRow("Write EXT, sound") << "Write EXT" << int(CentralWidget::MemoryExternal) << false;
    QTest::newRow("WRITE Pickoff, worn EEPROM") << "WRITE Pickoff" << int(CentralWidget::MemoryExternal) << true;
    QTest::newRow("Write EXT, worn EEPROM") << "Write EXT" << int(CentralWidget::MemoryExternal) << true;
    QTest::newRow("Write INT, sound") << "Write INT" << int(CentralWidget::MemoryInternal) << false;
    QTest::newRow("WRITE, sound") << "WRITE" << int(CentralWidget::MemoryInternal) << false;
    QTest::newRow("Write RAM, sound") << "Write RAM" << int(CentralWidget::MemoryRam) << false;
}

void TestVerifyEndToEnd::lampIsGreenOnlyWhenTheMemoryHoldsTheWrite()
{
    QFETCH(QString, button);
    QFETCH(int, memory);
    QFETCH(bool, worn);
    QVERIFY(start());
    SimTarget &target = m_fixture->sim().target();
    target.setWornEeprom(worn);
    const SimConfiguration before = target.eeprom();
    QVERIFY(m_fixture->pressAndWait(QStringLiteral("READ"), MSG_CALIB_CONFIG_GET, 1, kSequenceTimeoutMs));
    changeProject(m_fixture->window()->targetSet());
    const TargetSet sent = m_fixture->window()->targetSet();

    QSignalSpy verified(m_fixture->central(), &CentralWidget::sig_writeVerified);
    QTemporaryDir logDir;
    QVERIFY(logDir.isValid() && SupportLog::install(logDir.path()));
    // The write, then the read-back: a second read of the calibration configuration ends it.
    const bool written = m_fixture->pressAndWait(button, MSG_CALIB_CONFIG_GET, 1, kSequenceTimeoutMs,
                                                 [&] { return verified.count() == 1; });
    const QString logPath = SupportLog::currentPath();
    SupportLog::uninstall();
    QVERIFY(written);
    QFile logFile(logPath);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    // The outcome is one line of the support log, naming the memory.
    const QString what = memory == CentralWidget::MemoryExternal ? QStringLiteral("the external memory")
        : memory == CentralWidget::MemoryInternal                ? QStringLiteral("the internal memory")
                                                                 : QStringLiteral("RAM");
    const QString line = worn ? QStringLiteral(" W pelmar.app: write not verified: %1 does not hold what was written: 3 field(s) "
                                               "differ (field: converter -> written).; ")
                                    .arg(what.at(0).toUpper() + what.mid(1))
                              : QStringLiteral(" I pelmar.app: write verified: %1 holds what was written\n").arg(what);
    QVERIFY2(log.contains(line), qPrintable(log));
    if (worn) {
        const QString rest = log.mid(log.indexOf(line));
        QVERIFY2(rest.left(rest.indexOf(QLatin1Char('\n')) + 1).endsWith(QStringLiteral("; RAM has been written again with what was sent.\n")),
                 qPrintable(rest));
    }
    const int lamp = m_fixture->central()->writeLampState(memory);
    const QList<QVariant> result = verified.takeFirst();
    QCOMPARE(result.at(0).toInt(), memory);
    if (!worn) {
        QCOMPARE(lamp, 1);
        QVERIFY(result.at(1).toBool());
        QVERIFY(m_boxes.isEmpty());
        const SimConfiguration &held = memory == CentralWidget::MemoryExternal ? target.eeprom()
            : memory == CentralWidget::MemoryInternal                          ? target.flash()
                                                                               : target.ram();
        QVERIFY(ConfigDiff::compare(toTargetSet(held), sent, ConfigDiff::Scope::Written).isEmpty());
        return;
    }
    // The worn memory kept its old content and said it stored: the lamp is red, the fields named.
    QCOMPARE(lamp, 2);
    QVERIFY(!result.at(1).toBool());
    QCOMPARE(std::memcmp(&target.eeprom(), &before, sizeof before), 0);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Verification failed"));
    const QString text = m_boxes.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("The external memory does not hold what was written: 3 field(s) differ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("calibration configuration alpha: %1 -> 10.1908455").arg(kAlphaBefore)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("hardware configuration analog input point 2 temperature:")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("calibration curve 1 point 3 kFactor:")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("restarted")));
    // The read-back loaded the worn memory into RAM; what was sent is written there again.
    QVERIFY(text.endsWith(QStringLiteral("\nRAM has been written again with what was sent.")));
    QTRY_VERIFY_WITH_TIMEOUT(ConfigDiff::compare(toTargetSet(target.ram()), sent, ConfigDiff::Scope::Written).isEmpty(),
                             kSequenceTimeoutMs);
}

void TestVerifyEndToEnd::restartDuringWriteIntIsNotGreen()
{
    QVERIFY(start());
    SimTarget &target = m_fixture->sim().target();
    target.setRestartMs(1500);
    const SimConfiguration flashBefore = target.flash();
    QVERIFY(m_fixture->pressAndWait(QStringLiteral("READ"), MSG_CALIB_CONFIG_GET, 1, kSequenceTimeoutMs));
    changeProject(m_fixture->window()->targetSet());

    QSignalSpy verified(m_fixture->central(), &CentralWidget::sig_writeVerified);
    QMetaObject::Connection reboot = QObject::connect(
        m_fixture->window()->link(), &MorvikComm::sig_DataReceived, m_fixture->window(),
        [this, &reboot](unsigned int id, unsigned char *) {
            // The power fails as the first table write arrives.
            if (id == responseId(MSG_CALIB_CONFIG_SET)) {
                m_fixture->sim().target().restart(m_fixture->sim().nowMs());
                QObject::disconnect(reboot);
            }
        });
    QVERIFY(m_fixture->pressAndWait(QStringLiteral("Write INT"), MSG_CALIB_CONFIG_GET, 1, kSequenceTimeoutMs,
                                    [&] { return verified.count() == 1; }));
    QCOMPARE(m_fixture->central()->writeLampState(CentralWidget::MemoryInternal), 2);
    QCOMPARE(m_boxes.size(), 1);
    const QString text = m_boxes.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("The converter restarted during the write.\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("calibration configuration alpha: %1 -> 10.1908455").arg(kAlphaBefore)), qPrintable(text));
    // The flash holds the old configuration the restart reloaded, not what was sent.
    QCOMPARE(target.flash().calibConfig.alpha, flashBefore.calibConfig.alpha);
}

void TestVerifyEndToEnd::lateStoreAnswerIsNotCounted()
{
    QVERIFY(start());
    SimBridge &sim = m_fixture->sim();
    // The link and the converter share one clock that the test moves on.
    QElapsedTimer real;
    real.start();
    qint64 advancedMs = 0;
    auto *link = m_fixture->window()->link()->findChild<LinkController *>();
    QVERIFY(link);
    link->setClock([&] { return real.elapsed() + advancedMs; });
    const auto advance = [&](qint64 ms) {
        advancedMs += ms;
        sim.advance(ms);
    };
    QVERIFY(m_fixture->pressAndWait(QStringLiteral("READ"), MSG_CALIB_CONFIG_GET, 1, kSequenceTimeoutMs));
    // A flash slower than the link waits: the store is resent, the connection is lost meanwhile.
    sim.target().memoryDelays().flashWriteMs = 10000;
    changeProject(m_fixture->window()->targetSet());
    QPushButton *writeInt = nullptr;
    for (QPushButton *button : m_fixture->central()->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Write INT"))
            writeInt = button;
    }
    QVERIFY(writeInt);
    writeInt->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim.countOf(MSG_CALIB_FLUID_DATA_TO_FLASH), 1, kSequenceTimeoutMs);
    const qint64 firstStoreMs = sim.nowMs();
    // Past the store's time-out and the loss limit at once: the link gives the store up with the connection.
    advance(5700);
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->window()->connectionLampState(), 2, kSequenceTimeoutMs);
    QCOMPARE(m_fixture->central()->writeLampState(CentralWidget::MemoryInternal), 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->window()->connectionLampState(), 1, kSequenceTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture->central()->isEnabled(), kSequenceTimeoutMs);
    // Connected and idle, on to where the first store's answer is at most 2 s away.
    // Steps no longer than what is left, so the second write starts 2.5 s or less before that answer
    // whatever the machine's speed (the second store's own answer is waited for 2.4 s at most).
    constexpr qint64 kSecondWriteAtMs = 7500;
    while (sim.nowMs() - firstStoreMs < kSecondWriteAtMs) {
        advance(qMin<qint64>(1500, kSecondWriteAtMs - (sim.nowMs() - firstStoreMs)));
        QTest::qWait(700);
    }
    QCOMPARE(m_fixture->window()->connectionLampState(), 1);

    // The second "Write INT": its own store is sent...
    writeInt->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim.countOf(MSG_CALIB_FLUID_DATA_TO_FLASH), 2, kSequenceTimeoutMs);
    // ...and the first store's answer falls due while the link waits for the second's.
    const qint64 toFirstAnswerMs = firstStoreMs + 10000 + 50 - sim.nowMs();
    QVERIFY2(toFirstAnswerMs >= 0 && toFirstAnswerMs < 2400, qPrintable(QString::number(toFirstAnswerMs)));
    advance(toFirstAnswerMs);
    QTest::qWait(1000);
    // The answer to the first store came, and it does not count as the answer to this one.
    QCOMPARE(m_fixture->answers(MSG_CALIB_FLUID_DATA_TO_FLASH), 0);
    QVERIFY(m_fixture->central()->writeLampState(CentralWidget::MemoryInternal) != 1);
    QVERIFY(!m_fixture->central()->readBackRunning());
    QCOMPARE(m_fixture->sim().countOf(MSG_CALIB_FLUID_DATA_FROM_FLASH), 0);
}

void TestVerifyEndToEnd::compareListsWhatALoadedProjectChanges()
{
    QVERIFY(start());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("changed.lin"));
    TargetSet project = toTargetSet(freshSimConfiguration());
    changeProject(project);
    // Six digits: the project file keeps them whatever its float text.
    project.calibConfig.alpha = 0.375f;
    project.calibTables[0].points[2].kFactor = 146.5f;
    setTextField(project.fluidTables[1].fluidName, "Light oil 2");
    QVERIFY(saveProjectFile(project, path).ok);

    QVERIFY(m_fixture->pressAndWait(QStringLiteral("READ"), MSG_CALIB_CONFIG_GET, 1, kSequenceTimeoutMs));
    m_fixture->central()->readFromProjectFile(path);
    QVERIFY(m_fixture->window()->statusBar()->currentMessage().contains(QStringLiteral("Compare (Ctrl+D)")));
    QVERIFY(SupportLog::install(dir.filePath(QStringLiteral("log"))));
    const bool compared = m_fixture->pressAndWait(QStringLiteral("Compare"), MSG_CALIB_CONFIG_GET, 1, kSequenceTimeoutMs,
                                                  [&] { return m_fixture->central()->compareDialog() != nullptr; });
    const QString logPath = SupportLog::currentPath();
    SupportLog::uninstall();
    QVERIFY(compared);
    QFile logFile(logPath);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    QVERIFY2(log.contains(QStringLiteral(" I pelmar.app: compare: 4 field(s) differ from the converter\n")), qPrintable(log));
    // Comparing reads the converter; it neither writes nor changes the working copy.
    QCOMPARE(m_fixture->sim().countOf(MSG_CALIB_CONFIG_SET), 0);
    QCOMPARE(m_fixture->window()->targetSet().calibConfig.alpha, 0.375f);

    const QStandardItemModel *model = m_fixture->central()->compareDialog()->model();
    QStringList rows;
    for (int page = 0; page < model->rowCount(); ++page) {
        const QStandardItem *item = model->item(page);
        for (int row = 0; row < item->rowCount(); ++row)
            rows.append(QStringLiteral("%1 | %2 | %3 | %4")
                            .arg(item->text(), item->child(row, 0)->text(), item->child(row, 1)->text(),
                                 item->child(row, 2)->text()));
    }
    QCOMPARE(rows, QStringList({
                       "Settings (2) | calibration configuration alpha | " + kAlphaBefore + " | 0.375",
                       "Settings (2) | hardware configuration analog input point 2 temperature | " + kAivBefore
                           + " | -12.5 °C",
                       "Calibration Data (1) | calibration curve 1 point 3 kFactor | " + kKFactorBefore
                           + " | 146.5 pulses/l",
                       "Fluid Data (1) | fluid table 2 fluidName | \"Light oil\" | \"Light oil 2\"",
                   }));
}

QTEST_MAIN(TestVerifyEndToEnd)
#include "tst_verify_e2e.moc"
