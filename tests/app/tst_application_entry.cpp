/*
 * Tests the program's entry: command-line parsing, the single-instance lock under a private
 * runtime folder, the exit codes and messages of the built tool run as a child process, and the
 * simulator process that --simulate starts. In-process tests call runPelmar, whose event loop a
 * single-shot timer inspects and then quits. The process tests read /proc to follow the tool and
 * its children.
 */
#include "app_test_support.h"

#include "app/application_entry.h"
#include "app/launch_options.h"
#include "app/my_main_window.h"
#include "services/instance_lock.h"
#include "services/simulator_process.h"

#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The tool binary is expected in the same folder as this test.
QString toolPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pelmar");
}

// State letter of a process from /proc ('Z' for a zombie), or 0 when it is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    // The state letter follows ") " after the command name, so the last ')' is used in case the
    // name holds one; for "42 (sh) S ...", close is 6 and the letter is 'S' at 8.
    return close > 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

} // namespace

class TestApplicationEntry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void options_data();
    void options();
    void firstInstanceShowsTheWindow();
    void secondInstanceIsRefused();
    void lockOfADeadProcessIsTakenOver();
    void badCommandLineExits2_data();
    void badCommandLineExits2();
    void helpExits0();
    void simulatorAnnouncesItsPort();
    void missingSimulatorIsReported();
    void simulatorDiesWithTheTool();

private:
    QTemporaryDir m_tmp;
};

void TestApplicationEntry::initTestCase()
{
    // Test mode keeps the standard paths away from the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    // Cleared so that no inherited port list reaches the code under test.
    qunsetenv("PELMAR_PORTS");
    // A private runtime folder (the user's own, mode 0700), so the lock never meets a real instance's.
    QVERIFY(m_tmp.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_tmp.path()));
    // Confirms that the lock path lives in the temporary folder before any test takes the lock.
    QCOMPARE(QFileInfo(pelmarLockPath()).absolutePath(), QFileInfo(m_tmp.path()).absoluteFilePath());
}

void TestApplicationEntry::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("error");

    QTest::newRow("nothing") << QStringList{} << QStringList{} << false << false << false;
    QTest::newRow("two ports in order") << QStringList{"--port", "/dev/ttyACM1", "--port=/dev/ttyUSB0"}
                                        << QStringList{"/dev/ttyACM1", "/dev/ttyUSB0"} << false << false << false;
    QTest::newRow("simulate with a port") << QStringList{"--simulate", "--port", "/tmp/x"} << QStringList{"/tmp/x"}
                                          << true << false << false;
    QTest::newRow("help") << QStringList{"--help"} << QStringList{} << false << true << false;
    QTest::newRow("short help") << QStringList{"-h"} << QStringList{} << false << true << false;
    QTest::newRow("unknown option") << QStringList{"--bogus"} << QStringList{} << false << false << true;
    QTest::newRow("port without path") << QStringList{"--port"} << QStringList{} << false << false << true;
    QTest::newRow("empty port path") << QStringList{"--port", ""} << QStringList{""} << false << false << true;
    QTest::newRow("stray argument") << QStringList{"/dev/ttyACM0"} << QStringList{} << false << false << true;
    QTest::newRow("value for a flag") << QStringList{"--simulate=yes"} << QStringList{} << false << false << true;
}

void TestApplicationEntry::options()
{
    QFETCH(QStringList, arguments);
    // The program name goes first, as argv[0] would.
    const LaunchOptions options = LaunchOptions::parse(QStringList{"pelmar"} + arguments);
    QTEST(!options.error.isEmpty(), "error");
    // For error rows only the error flag is checked; the other columns are not compared.
    if (!options.error.isEmpty())
        return;
    QTEST(options.ports, "ports");
    QTEST(options.simulate, "simulate");
    QTEST(options.showHelp, "help");
}

void TestApplicationEntry::firstInstanceShowsTheWindow()
{
    QString title;
    bool maximised = false;
    bool lockedMeanwhile = false;
    // Fires once runPelmar's event loop runs: it records the shown main window, probes the lock
    // and quits, which makes runPelmar return.
    QTimer::singleShot(300, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<myMainWindow *>(widget); window && window->isVisible()) {
                title = window->windowTitle();
                maximised = window->isMaximized();
            }
        }
        QLockFile other(pelmarLockPath());
        // A failed zero-wait tryLock shows that the running instance holds the lock.
        lockedMeanwhile = !other.tryLock(0);
        QApplication::quit();
    });
    QCOMPARE(runPelmar(LaunchOptions{}), 0);
    // The title ends with a space.
    QCOMPARE(title, QStringLiteral("Pelmar+ "));
    QVERIFY(maximised);
    QVERIFY(lockedMeanwhile);
    // Released at exit.
    QLockFile after(pelmarLockPath());
    QVERIFY(after.tryLock(0));
}

void TestApplicationEntry::secondInstanceIsRefused()
{
    // The test takes the lock itself, so runPelmar meets a live holder whose process id is this
    // test's.
    QLockFile firstInstance(pelmarLockPath());
    QVERIFY(firstInstance.tryLock(0));

    RecordedBoxes boxes;
    QCOMPARE(runPelmar(LaunchOptions{}), 1);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Warning);
    QVERIFY(boxes.boxes[0].title.isEmpty());
    // The running instance is named by its process id (here: this test holds the lock).
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("You already have this app running.\r\nOnly one instance is allowed."
                                                 "\r\nThe running instance is process %1.")
                                      .arg(QCoreApplication::applicationPid()));
    // The refusal happens before any main window exists.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<myMainWindow *>(widget), "a main window was built for the second instance");
    // The first instance keeps its lock.
    QVERIFY(firstInstance.isLocked());
    QVERIFY(QFile::exists(pelmarLockPath()));
}

void TestApplicationEntry::lockOfADeadProcessIsTakenOver()
{
    // The lock a crashed instance left: its process has ended, the file stays.
    QProcess gone;
    // The shell prints its own pid and exits, so the pid names a process that has ended, which the
    // /proc check confirms.
    gone.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    QVERIFY(gone.waitForFinished(10000));
    const qint64 pid = gone.readAllStandardOutput().trimmed().toLongLong();
    QVERIFY(pid > 0);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    {
        QFile stale(pelmarLockPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // Writes the pid, the application name and this host's name, one per line, as a lock whose
        // holder is dead.
        stale.write(QStringLiteral("%1\npelmar\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8());
    }
    RecordedBoxes boxes;
    bool lockedMeanwhile = false;
    QTimer::singleShot(300, this, [&] {
        QLockFile other(pelmarLockPath());
        lockedMeanwhile = !other.tryLock(0);
        QApplication::quit();
    });
    QCOMPARE(runPelmar(LaunchOptions{}), 0);
    // The stale lock is taken over without any box.
    QCOMPARE(boxes.boxes.size(), 0);
    QVERIFY(lockedMeanwhile);
}

void TestApplicationEntry::badCommandLineExits2_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The message column is a word the error output must contain besides "--help".
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "bogus";
    QTest::newRow("port without path") << QStringList{"--port"} << "port";
}

void TestApplicationEntry::badCommandLineExits2()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Runs the real binary, so the process's own exit code and stderr are checked.
    QProcess tool;
    tool.start(toolPath(), arguments);
    QVERIFY(tool.waitForFinished(20000));
    // A crash would give CrashExit instead of a normal exit with code 2.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 2);
    const QString error = QString::fromLocal8Bit(tool.readAllStandardError());
    QVERIFY2(error.contains(message) && error.contains(QStringLiteral("--help")), qPrintable(error));
}

void TestApplicationEntry::helpExits0()
{
    QProcess tool;
    tool.start(toolPath(), {QStringLiteral("--help")});
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(tool.readAllStandardOutput());
    // The help text must name both options and the environment variable.
    for (const char *word : {"--port", "--simulate", "PELMAR_PORTS"})
        QVERIFY2(help.contains(QLatin1String(word)), word);
}

void TestApplicationEntry::simulatorAnnouncesItsPort()
{
    if (!QFileInfo(SimulatorProcess::defaultProgram()).isExecutable())
        QSKIP("pelmar-sim is not built beside the test");
    SimulatorProcess simulator;
    QSignalSpy ready(&simulator, &SimulatorProcess::portReady);
    QSignalSpy failed(&simulator, &SimulatorProcess::failed);
    QVERIFY(simulator.start());
    // The portReady argument is the path of the simulator's port, which must exist under /dev.
    QVERIFY(ready.wait(10000));
    const QString path = ready.at(0).at(0).toString();
    QVERIFY2(path.startsWith(QStringLiteral("/dev/")) && QFile::exists(path), qPrintable(path));
    QCOMPARE(simulator.portPath(), path);
    simulator.stop();
    QVERIFY(!simulator.isRunning());
    QCOMPARE(failed.count(), 0);
}

void TestApplicationEntry::missingSimulatorIsReported()
{
    SimulatorProcess simulator;
    QSignalSpy failed(&simulator, &SimulatorProcess::failed);
    // A missing program makes start return false and emit failed exactly once, with the path in
    // its message.
    QVERIFY(!simulator.start(m_tmp.filePath(QStringLiteral("no-such-sim"))));
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("no-such-sim")));
}

void TestApplicationEntry::simulatorDiesWithTheTool()
{
    if (!QFileInfo(SimulatorProcess::defaultProgram()).isExecutable())
        QSKIP("pelmar-sim is not built beside the test");
    QProcess tool;
    tool.start(toolPath(), {QStringLiteral("--simulate")});
    QVERIFY(tool.waitForStarted(10000));
    const qint64 pid = tool.processId();
    QString children;
    // Polls the children list of the tool's main thread until the forked simulator shows up; the
    // assignment inside the condition keeps the last text read.
    QTRY_VERIFY_WITH_TIMEOUT(
        !(children = QString::fromLatin1([&] {
              QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
              return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
          }())).isEmpty(),
        10000);
    // The first pid in the space-separated list is taken.
    const qint64 simulatorPid = children.section(QLatin1Char(' '), 0, 0).toLongLong();
    // Right after the fork the child still bears the tool's name, until it runs the simulator.
    const auto commandName = [simulatorPid] {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(simulatorPid));
        return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(commandName(), QByteArray("pelmar-sim"), 10000);
    QVERIFY(tool.state() == QProcess::Running);

    // QProcess::kill sends SIGKILL on Unix, so the tool runs none of its own shutdown code.
    tool.kill();
    QVERIFY(tool.waitForFinished(10000));
    // Gone or a zombie both mean the simulator ended; a zombie only waits to be reaped.
    QTRY_VERIFY_WITH_TIMEOUT(processState(simulatorPid) == 0 || processState(simulatorPid) == 'Z', 10000);
}

QTEST_MAIN(TestApplicationEntry)
#include "tst_application_entry.moc"
