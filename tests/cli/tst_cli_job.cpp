#include "widgets/outcome_box.h"
#include "cli/cli_job.h"
#include "cli/event_wait.h"
#include "files/outcome.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(Outcome)

namespace {

Outcome failed(const QString &text, int line, const QString &detail, const QString &reason)
{
    Outcome outcome;
    outcome.text = text;
    outcome.line = line;
    outcome.detail = detail;
    outcome.reason = reason;
    return outcome;
}

} // namespace

// What the window and pelmar-cli make of one outcome of the core, and the one wait every command uses.
class TestCliJob : public QObject
{
    Q_OBJECT
private slots:
    void outcomeWording_data();
    void outcomeWording();
    void waitEnds_data();
    void waitEnds();
};

void TestCliJob::outcomeWording_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("window"); // the text of the window's box
    QTest::addColumn<QString>("cli");    // standard error of pelmar-cli for the file f.x

    QTest::newRow("HEX record at fault") << failed("no valid firmware file", 7, "the record checksum is 00", {})
                                         << "no valid firmware file\nline 7: the record checksum is 00"
                                         << "pelmar-cli: f.x: line 7: no valid firmware file: the record checksum is 00";
    QTest::newRow("HEX file unreadable") << failed("file cannot be open", 0, "does not exist", {})
                                         << "file cannot be open\ndoes not exist"
                                         << "pelmar-cli: f.x: file cannot be open: does not exist";
    // The box keeps its fixed text; the system's words go to the command line (and the log).
    QTest::newRow("project, system's reason") << failed("cannot open File", 0, {}, "does not exist")
                                              << "cannot open File"
                                              << "pelmar-cli: f.x: cannot open File: does not exist";
    // A line is shown with what is wrong on it, never alone.
    QTest::newRow("line without a detail") << failed("File is invalid", 4, {}, "a count of 65")
                                           << "File is invalid"
                                           << "pelmar-cli: f.x: line 4: File is invalid: a count of 65";
    // A project file without a line: the window tells nobody, the command line says why.
    QTest::newRow("nothing for the window") << failed({}, 0, {}, "the file holds no project") << ""
                                            << "pelmar-cli: f.x: the file holds no project";
}

void TestCliJob::outcomeWording()
{
    QFETCH(Outcome, outcome);
    QFETCH(QString, cli);

    QTEST(OutcomeBox::text(outcome), "window");
    CliJob job(CliOptions{});
    QStringList told;
    CliJob::Hooks hooks;
    hooks.message = [&told](const QString &line) { told << line; };
    job.setHooks(hooks);
    QCOMPARE(job.failFile(ExitBadFile, QStringLiteral("f.x"), outcome), int(ExitBadFile));
    QCOMPARE(told, QStringList{cli});
    QCOMPARE(job.failure(), cli.mid(int(qstrlen("pelmar-cli: "))));
}

void TestCliJob::waitEnds_data()
{
    QTest::addColumn<int>("doneAfterMs");  // -1: never
    QTest::addColumn<bool>("quitLoop");    // the handler quits the running loop to be heard at once
    QTest::addColumn<qint64>("limitMs");
    QTest::addColumn<int>("sliceMs");
    QTest::addColumn<bool>("done");
    QTest::addColumn<qint64>("minMs");
    QTest::addColumn<qint64>("maxMs");

    QTest::newRow("done before it starts") << 0 << false << qint64(1000) << 20 << true << qint64(0) << qint64(100);
    QTest::newRow("done within the limit") << 50 << false << qint64(5000) << 20 << true << qint64(45) << qint64(2000);
    QTest::newRow("limit reached") << -1 << false << qint64(150) << 20 << false << qint64(150) << qint64(2000);
    QTest::newRow("no limit") << 100 << false << EventWait::kNoLimitMs << 20 << true << qint64(95) << qint64(2000);
    // A slice far longer than the test: only quitting the loop can end the wait in time.
    QTest::newRow("heard at once") << 50 << true << qint64(60000) << 30000 << true << qint64(45) << qint64(5000);
}

void TestCliJob::waitEnds()
{
    QFETCH(int, doneAfterMs);
    QFETCH(bool, quitLoop);
    QFETCH(qint64, limitMs);
    QFETCH(int, sliceMs);
    QFETCH(qint64, minMs);
    QFETCH(qint64, maxMs);

    bool flag = doneAfterMs == 0;
    QEventLoop *running = nullptr;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [&] {
        flag = true;
        if (quitLoop && running)
            running->quit();
    });
    if (doneAfterMs > 0)
        timer.start(doneAfterMs);
    QElapsedTimer clock;
    clock.start();
    QTEST(EventWait::until([&flag] { return flag; }, limitMs, sliceMs, &running), "done");
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= minMs && took <= maxMs, qPrintable(QString::number(took)));
    QCOMPARE(running, nullptr);
}

QTEST_GUILESS_MAIN(TestCliJob)
#include "tst_cli_job.moc"
