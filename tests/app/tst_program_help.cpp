// Every program answers --help and --version without a display: over SSH or in a plain shell there
// is none, and a service tool that dumps core when asked for its version is no help.
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class TestProgramHelp : public QObject
{
    Q_OBJECT

private slots:
    // Test mode keeps QStandardPaths in this test process away from the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void wrongOptionWithoutDisplay();
};

namespace {

// Copies the test's own environment minus the display variables, so each program starts as it
// would over SSH or in a plain shell; dropping QT_QPA_PLATFORM also keeps a platform chosen for
// the test run from reaching the child.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// The defaults, status -1 and CrashExit, remain when the program does not finish in time, so such
// a run fails the exit-status check.
struct Run {
    int status = -1;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QString out;
    QString err;
};

// Starts the program from the test's own executable folder and waits at most 20 seconds; on a
// timeout it kills the child, waits for it to end and returns the default Run.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + program, arguments);
    Run result;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitCode();
    result.exit = process.exitStatus();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

void TestProgramHelp::answersWithoutDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    // %1 becomes the escaped program name and PELMAR_VERSION is pasted in at compile time; for
    // pelmar the output must have a line starting "pelmar (Pelmar+) " followed by the version and
    // a newline.
    const QString version = QStringLiteral("^%1 \\(Pelmar\\+\\) " PELMAR_VERSION "\\n");
    for (const char *program : {"pelmar", "pelmar-sim", "pelmar-checksum", "pelmar-cli"}) {
        const QString name = QString::fromLatin1(program);
        // Names are escaped so they match literally.
        const QString usage = QStringLiteral("^Usage: %1 ").arg(QRegularExpression::escape(name));
        QTest::addRow("%s --version", program) << name << QStringLiteral("--version") << version.arg(QRegularExpression::escape(name));
        QTest::addRow("%s --help", program) << name << QStringLiteral("--help") << usage;
        QTest::addRow("%s -h", program) << name << QStringLiteral("-h") << usage;
    }
}

void TestProgramHelp::answersWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    const Run result = run(program, {argument});
    QCOMPARE(result.exit, QProcess::NormalExit);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    // With MultilineOption, ^ matches at the start of any line, so the expected line may come
    // after other output.
    QVERIFY2(QRegularExpression(expected, QRegularExpression::MultilineOption).match(result.out).hasMatch(),
             qPrintable(result.out));
    // Any stderr output fails the case, for example a warning printed on start-up.
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
}

void TestProgramHelp::wrongOptionWithoutDisplay()
{
    const Run result = run(QStringLiteral("pelmar"), {QStringLiteral("--no-such-option")});
    QCOMPARE(result.exit, QProcess::NormalExit);
    // An unknown option must end normally with code 2, and the message on stderr must name the
    // option.
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(QStringLiteral("no-such-option")), qPrintable(result.err));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so this test needs no display either.
QTEST_GUILESS_MAIN(TestProgramHelp)
#include "tst_program_help.moc"
