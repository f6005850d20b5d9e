/*
 * Checks how StallWatchdog measures stalls, first with a clock moved by hand and then with its own
 * timer against a blocked event loop. In the scripted test, each token either moves the shared
 * time value, switches the phase, or moves time and runs one check. The expected values show that
 * a stall is counted in the phase where its interval began. Each interval is read back per phase,
 * as a signal count and as the summary text.
 */
#include "app/stall_watchdog.h"

#include <QSignalSpy>
#include <QtTest>

// The watchdog against a clock moved by hand: which lateness counts as a stall, and in which phase.
class TestStallWatchdog : public QObject
{
    Q_OBJECT
private slots:
    void stallsAreMeasuredPerPhase_data();
    void stallsAreMeasuredPerPhase();
    void timerSeesABlockedEventLoop();
};

void TestStallWatchdog::stallsAreMeasuredPerPhase_data()
{
    // Script: a number sets the clock and runs one tick, "@N" only sets the clock, "|phase" switches.
    QTest::addColumn<QString>("script");
    QTest::addColumn<qint64>("searching");
    QTest::addColumn<qint64>("connected");
    QTest::addColumn<int>("stalls");
    QTest::addColumn<QString>("summary");
    // Ticks 5 ms apart are on time. In "0 5 25" the 20 ms gap is 15 ms late, which is kept as the
    // longest but not signalled. In "0 5 60 65" the gap is 50 ms late, which is signalled once.
    QTest::newRow("ticks on time") << "0 5 10 15" << 0ll << 0ll << 0
                                   << "longest stall: 0 ms while searching";
    QTest::newRow("late, but not a stall") << "0 5 25" << 15ll << 0ll << 0
                                           << "longest stall: 15 ms while searching";
    QTest::newRow("one stall while searching") << "0 5 60 65" << 50ll << 0ll << 1
                                               << "longest stall: 50 ms while searching";
    QTest::newRow("the longest of several") << "0 40 45 130 135 170" << 80ll << 0ll << 3
                                            << "longest stall: 80 ms while searching";
    QTest::newRow("stall after the switch is the connected phase's")
        << "0 5 |connected 10 140" << 0ll << 125ll << 1 << "longest stall: 125 ms while connected, 0 ms while searching";
    // The switch at @100 already yields 100 - 5 - 5 = 90 ms for searching. The tick at 105 after
    // the switch is then on time for connected.
    QTest::newRow("stall across the switch is the phase it began in")
        << "0 5 @100 |connected 105" << 90ll << 0ll << 1 << "longest stall: 0 ms while connected, 90 ms while searching";
    QTest::newRow("back to searching keeps both") << "0 |connected 70 |searching 75 100"
                                                  << 20ll << 65ll << 1
                                                  << "longest stall: 65 ms while connected, 20 ms while searching";
}

void TestStallWatchdog::stallsAreMeasuredPerPhase()
{
    QFETCH(QString, script);
    qint64 nowMs = 0;
    StallWatchdog watchdog;
    // The lambda captures nowMs by reference, so each token the loop reads moves the watchdog's
    // clock with no real waiting.
    watchdog.setClock([&nowMs] { return nowMs; });
    QSignalSpy stalled(&watchdog, &StallWatchdog::stalled);
    for (const QString &token : script.split(QLatin1Char(' '))) {
        if (token.startsWith(QLatin1Char('|'))) {
            watchdog.setPhase(token.mid(1));
        } else if (token.startsWith(QLatin1Char('@'))) {
            nowMs = token.mid(1).toLongLong();
        } else {
            nowMs = token.toLongLong();
            watchdog.check();
        }
    }
    QTEST(watchdog.longestMs(QStringLiteral("searching")), "searching");
    QTEST(watchdog.longestMs(QStringLiteral("connected")), "connected");
    QTEST(int(stalled.size()), "stalls");
    QTEST(watchdog.summary(), "summary");
}

void TestStallWatchdog::timerSeesABlockedEventLoop()
{
    StallWatchdog watchdog;
    watchdog.start();
    // The first wait lets the watchdog's timer run a few times, so the blocked stretch follows
    // ticks that were on time.
    QTest::qWait(30);
    // The window's thread is kept busy, as a blocking port call would keep it.
    QElapsedTimer busy;
    busy.start();
    // The busy loop never returns to the event loop, so the watchdog's timer cannot fire for about
    // 150 ms. Requiring 140 rather than 150 leaves room for the tick interval.
    while (busy.elapsed() < 150) {
    }
    QTest::qWait(30);
    QVERIFY2(watchdog.longestMs(QStringLiteral("searching")) >= 140,
             qPrintable(QString::number(watchdog.longestMs(QStringLiteral("searching")))));
}

QTEST_GUILESS_MAIN(TestStallWatchdog)
#include "tst_stall_watchdog.moc"
