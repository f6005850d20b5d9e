/*
 * Checks that SupportLog copies Qt log messages into a file while passing them on to the handler
 * installed before it. It also covers rotating that file into a ".1" file under a size limit,
 * failing cleanly when the folder can't be created, and the default folder taken from
 * XDG_STATE_HOME. The last test runs the built tool against its simulator and reads the log it
 * leaves. Each test installs its own log, and cleanup undoes both the log and any handler, so
 * tests can run in any order.
 */
#include "services/support_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The category name appears verbatim in the logged lines, as in " D pelmar.test: ...".
Q_LOGGING_CATEGORY(lcTestSubsystem, "pelmar.test")

namespace {

// Collects every message that reaches the handler installed before SupportLog, to show that
// messages are still passed on.
QStringList g_seenByPrevious;

void previousHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_seenByPrevious << message;
}

// A missing or unreadable file reads as empty, so a ".1" file that was never made has size 0.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSupportLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void linesLandInTheFileAndStillReachStderr();
    void rotationKeepsBothFilesUnderTheLimit_data();
    void rotationKeepsBothFilesUnderTheLimit();
    void unwritableFolderInstallsNothing();
    void folderFollowsXdgStateHome_data();
    void folderFollowsXdgStateHome();
    void toolWritesTheLog_data();
    void toolWritesTheLog();
};

void TestSupportLog::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestSupportLog::cleanup()
{
    SupportLog::uninstall();
    // The log is removed first and the default handler restored second, so a handler from one test
    // never sees the next test's messages.
    qInstallMessageHandler(nullptr);
    g_seenByPrevious.clear();
}

void TestSupportLog::linesLandInTheFileAndStillReachStderr()
{
    QTemporaryDir dir;
    // This handler is installed before SupportLog so that SupportLog has a previous handler to
    // pass messages to.
    qInstallMessageHandler(previousHandler);
    QVERIFY(SupportLog::install(dir.filePath("nested/state")));
    QCOMPARE(SupportLog::currentPath(), dir.filePath("nested/state/pelmar.log"));
    qCDebug(lcTestSubsystem) << "Read RAM pressed";
    qCWarning(lcTestSubsystem) << "Checksum of ümlaut file";
    SupportLog::uninstall();
    // This line must reach only the previous handler, which is why the file holds two lines and
    // g_seenByPrevious holds three.
    qCDebug(lcTestSubsystem) << "after uninstall";

    const QString text = QString::fromUtf8(readFile(dir.filePath("nested/state/pelmar.log")));
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // Each line starts with a local timestamp with milliseconds, followed by a one-letter level,
    // the category, and the message.
    QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} D pelmar\.test: Read RAM pressed$)")
                 .match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY(lines[1].endsWith(QStringLiteral(" W pelmar.test: Checksum of ümlaut file")));
    QCOMPARE(g_seenByPrevious, (QStringList{"Read RAM pressed", "Checksum of ümlaut file", "after uninstall"}));
}

void TestSupportLog::rotationKeepsBothFilesUnderTheLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("lines");
    QTest::newRow("never full") << 100000 << 50;
    QTest::newRow("rotated once") << 4000 << 60;
    QTest::newRow("rotated many times") << 1000 << 500;
}

void TestSupportLog::rotationKeepsBothFilesUnderTheLimit()
{
    QFETCH(int, limit);
    QFETCH(int, lines);
    QTemporaryDir dir;
    // The second argument of install sets the size limit for each file in bytes.
    QVERIFY(SupportLog::install(dir.path(), limit));
    for (int i = 0; i < lines; ++i)
        qCDebug(lcTestSubsystem, "live data %04d", i);
    SupportLog::uninstall();

    const QByteArray current = readFile(dir.filePath("pelmar.log"));
    const QByteArray older = readFile(dir.filePath("pelmar.log.1"));
    QVERIFY(current.size() <= limit);
    QVERIFY(older.size() <= limit);
    // Nothing is lost within the two files: the newest lines run on without a gap.
    const QList<QByteArray> kept = (older + current).split('\n');
    QVERIFY(kept.size() > 2);
    // For example, with 500 lines the last kept line must end with "live data 0499".
    QVERIFY(kept[kept.size() - 2].endsWith(QByteArray("live data ") + QByteArray::number(lines - 1).rightJustified(4, '0')));
    // expected starts at -1 so the first kept line is not checked, because rotation may have
    // dropped the oldest lines.
    int expected = -1;
    for (const QByteArray &line : kept) {
        if (line.isEmpty())
            continue;
        // The last four characters are the zero-padded counter written by the loop.
        const int number = line.right(4).toInt();
        if (expected >= 0)
            QCOMPARE(number, expected);
        expected = number + 1;
    }
    QCOMPARE(QFile::exists(dir.filePath("pelmar.log.1")), lines * 60 > limit);
}

void TestSupportLog::unwritableFolderInstallsNothing()
{
    QTemporaryDir dir;
    // A plain file named "file" blocks creating "file/state", so install must fail and leave no
    // log path behind.
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!SupportLog::install(dir.filePath("file/state")));
    QVERIFY(SupportLog::currentPath().isEmpty());
}

void TestSupportLog::folderFollowsXdgStateHome_data()
{
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QString>("folder");
    QTest::newRow("set") << QByteArray("/srv/state") << "/srv/state/pelmar";
    QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.local/state/pelmar";
    // A relative value falls back to the same home folder as an unset variable.
    QTest::newRow("relative is ignored") << QByteArray("state") << QDir::homePath() + "/.local/state/pelmar";
}

void TestSupportLog::folderFollowsXdgStateHome()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QString, folder);
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", xdg);
    const QString got = SupportLog::defaultDirectory();
    // The variable is restored before the comparison, so a failing QCOMPARE cannot leave it
    // changed for later tests.
    qputenv("XDG_STATE_HOME", before);
    QCOMPARE(got, folder);
}

void TestSupportLog::toolWritesTheLog_data()
{
    QTest::addColumn<bool>("trace");
    QTest::addColumn<bool>("watchdog");
    QTest::newRow("plain") << false << false;
    QTest::newRow("--trace") << true << false;
    QTest::newRow("--watchdog") << false << true;
}

// The real tool against the simulator: the connection, the window and the identity show in the log,
// the frames only with --trace, the longest stall of the window's thread only with --watchdog.
void TestSupportLog::toolWritesTheLog()
{
    QFETCH(bool, trace);
    QFETCH(bool, watchdog);
    QTemporaryDir state;
    QTemporaryDir tmp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_STATE_HOME puts the tool's log under a temporary folder, where it is read at
    // state/pelmar/pelmar.log. The offscreen platform lets the window open without a display.
    env.insert("XDG_STATE_HOME", state.path());
    env.insert("TMPDIR", tmp.path());
    env.insert("XDG_RUNTIME_DIR", tmp.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("PELMAR_PORTS");
    QProcess tool;
    tool.setProcessEnvironment(env);
    // Only stderr is forwarded; stdout stays with the QProcess and is not read.
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{"--simulate"};
    if (trace)
        arguments << "--trace";
    if (watchdog)
        arguments << "--watchdog";
    tool.start(QCoreApplication::applicationDirPath() + "/pelmar", arguments);
    QVERIFY(tool.waitForStarted(10000));

    const QString log = state.filePath("pelmar/pelmar.log");
    QElapsedTimer waited;
    waited.start();
    QByteArray text;
    // With a trace, the keep-alive's identification answer follows the target's discovery.
    const auto done = [&] { return text.contains("identity shown") && (!trace || text.contains("RX 2a 83")); };
    // The log is polled every 100 ms for up to 30 s until the identity line, and with --trace the
    // identification answer, have been written.
    while (waited.elapsed() < 30000 && !done()) {
        QTest::qWait(100);
        text = readFile(log);
    }
    tool.terminate();
    // If terminate does not end the tool within 10 s, it is killed.
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(5000);
    }
    // The summary is written as the tool ends.
    text = readFile(log);
    QVERIFY2(text.contains(" I pelmar.link: target found on"), text.left(2000).constData());
    // The first line says what ran, how, and where its log is.
    const QByteArray start = " I pelmar.log: pelmar " PELMAR_VERSION " started; arguments: " + arguments.join(' ').toUtf8()
        + "; Qt " + qVersion();
    QVERIFY2(text.left(text.indexOf('\n')).contains(start), text.left(500).constData());
    QVERIFY(text.contains("; log " + QFile::encodeName(log) + '\n'));
    QVERIFY(text.contains(" I pelmar.app: window shown"));
    QVERIFY(text.contains(" I pelmar.app: identity shown: 4711 ( @ /dev/pts/"));
    // Each QCOMPARE against a flag requires the line to be present with that option and absent
    // without it.
    QCOMPARE(text.contains(" I pelmar.watchdog: longest stall: "), watchdog);
    QCOMPARE(text.contains(" D pelmar.link.frames: TX 2a 03 00 00 00 a2 fb 47 ca 23"), trace);
    QCOMPARE(text.contains(" D pelmar.link.frames: RX 2a 83"), trace);
    // Catalogue names are for the trace; the lines a user reads use words.
    if (!trace)
        QVERIFY2(!text.contains("QV__PC_LINK__MSG__CMD__"), text.constData());
}

QTEST_GUILESS_MAIN(TestSupportLog)
#include "tst_support_log.moc"
