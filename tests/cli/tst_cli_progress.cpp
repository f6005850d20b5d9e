/*
 * Tests the command-line progress output and the live-data CSV and JSON formatting. A helper binds
 * a CliProgress to a temporary file, runs a sequence of calls on it, destroys it and reads the
 * bytes back. One test checks the plain log form (terminal false), one the redrawn bar (terminal
 * true). A third checks that a live sample with a NaN field still yields one CSV cell and one JSON
 * key per header column.
 */
#include "cli/cli_progress.h"
#include "cli/live_csv.h"

#include <QtTest>

#include <cmath>
#include <cstdio>

namespace {

// Everything a progress writes into a scratch stream.
QByteArray captured(bool terminal, const std::function<void(CliProgress &)> &steps)
{
    std::FILE *stream = std::tmpfile();
    if (!stream)
        return "no scratch file";
    {
        // The inner scope destroys the progress before the stream is flushed and rewound, so
        // anything it writes on destruction is captured too.
        CliProgress progress(stream, terminal);
        steps(progress);
    }
    std::fflush(stream);
    std::rewind(stream);
    QByteArray text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        text.append(buffer, int(got));
    std::fclose(stream);
    return text;
}

void thirteenSteps(CliProgress &progress)
{
    for (int done = 0; done <= 13; ++done)
        progress.step(QStringLiteral("write ext"), done, 13);
    progress.message(QStringLiteral("written"));
}

} // namespace

class TestCliProgress : public QObject
{
    Q_OBJECT
private slots:
    void plainLinesForALog();
    void barOnATerminal();
    void liveCsvKeepsColumnsForMissingValues();
};

void TestCliProgress::plainLinesForALog()
{
    // Only five of the fourteen step calls appear as lines, and the message gets its own line.
    QCOMPARE(captured(false, thirteenSteps),
             QByteArray("write ext: 0/13\nwrite ext: 4/13\nwrite ext: 7/13\nwrite ext: 10/13\n"
                        "write ext: 13/13\nwritten\n"));
}

void TestCliProgress::barOnATerminal()
{
    const QByteArray text = captured(true, thirteenSteps);
    // The bar is thirty characters wide and is redrawn after a carriage return, so only the
    // finished bar and the message end in a newline.
    QVERIFY(text.startsWith("\rwrite ext [..............................] 0/13\r"));
    QVERIFY(text.contains("\rwrite ext [##############################] 13/13\nwritten\n"));
    QCOMPARE(text.count('\n'), 2);
}

void TestCliProgress::liveCsvKeepsColumnsForMissingValues()
{
    qv__pc_link__live_data_t live;
    live.frequencyIn = 600.5f;
    live.pt100Resistance = std::nanf("");
    live.volumeFlow = 238.79934f;
    const QList<QByteArray> header = liveCsvHeader().split(',');
    // 23:59:58.007 at UTC+1 is 22:59:58.007 UTC, the expected time_utc cell.
    const QDateTime time(QDate(2026, 3, 1), QTime(23, 59, 58, 7), Qt::OffsetFromUTC, 3600);
    const QList<QByteArray> values = liveCsvLine(time, live).split(',');
    QCOMPARE(values.size(), header.size());
    // Always UTC, whatever zone the time came in.
    QCOMPARE(values.at(header.indexOf("time_utc")), QByteArray("2026-03-01T22:59:58.007Z"));
    QCOMPARE(values.at(header.indexOf("frequency_hz")), QByteArray("600.5"));
    // No PT100 on this converter: an empty cell, not "nan".
    QCOMPARE(values.at(header.indexOf("pt100_ohm")), QByteArray());
    // The expected text shows 238.79934 written as 238.7993.
    QCOMPARE(values.at(header.indexOf("volume_flow_l_min")), QByteArray("238.7993"));
    // JSON has no NaN: the missing value is null there.
    const QJsonObject json = liveJson(time, live);
    QCOMPARE(json.value(QStringLiteral("pt100_ohm")).type(), QJsonValue::Null);
    QCOMPARE(json.size(), header.size());
}

QTEST_GUILESS_MAIN(TestCliProgress)
#include "tst_cli_progress.moc"
