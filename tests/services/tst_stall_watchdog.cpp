/*
 * Tests a watchdog that is ticked through check() and records, per named phase, how late ticks
 * came and how much of this thread's CPU time the worst stalls took, raising a stalled signal for
 * each stall. The first test swaps in hand-moved wall and CPU clocks and replays a script of ticks
 * and phase switches. The second lets the watchdog run on its own timer while the thread spins, so
 * only real timing decides. Results are read through longestMs, busiestMs and summary after the
 * run.
 */
#include "services/stall_watchdog.h"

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

// Each expected lateness is the gap between two ticks minus 5 ms. In the several-stalls row the
// gaps 40, 85 and 35 give 35, 80 and 30, all three stalls, with CPU 30, 10 and 30, so busiest is
// 30. A lateness of 15 or 20 still counts for the longest but raises no stall and adds no CPU, as
// the late row and the back-to-searching row show.
void TestStallWatchdog::stallsAreMeasuredPerPhase_data()
{
    // Script: "T" or "T/C" sets the clock to T (and this thread's CPU time to C) and runs one tick,
    // "@T" only sets the clock, "|phase" switches.
    QTest::addColumn<QString>("script");
    QTest::addColumn<qint64>("searching");
    QTest::addColumn<qint64>("connected");
    QTest::addColumn<qint64>("busySearching");
    QTest::addColumn<int>("stalls");
    QTest::addColumn<QString>("summary");
    QTest::newRow("ticks on time") << "0 5 10 15" << 0ll << 0ll << 0ll << 0
                                   << "longest stall: 0 ms while searching; most CPU in one stall: 0 ms while searching";
    QTest::newRow("late, but not a stall") << "0 5 25/15" << 15ll << 0ll << 0ll << 0
                                           << "longest stall: 15 ms while searching; most CPU in one stall: 0 ms while searching";
    QTest::newRow("one stall of own work") << "0 5 60/50 65/50" << 50ll << 0ll << 50ll << 1
                                           << "longest stall: 50 ms while searching; most CPU in one stall: 50 ms while searching";
    QTest::newRow("one stall of the machine's") << "0 5/1 60/3 65/3" << 50ll << 0ll << 2ll << 1
                                                << "longest stall: 50 ms while searching; most CPU in one stall: 2 ms while searching";
    QTest::newRow("the longest of several") << "0 40/30 45/30 130/40 135/40 170/70" << 80ll << 0ll << 30ll << 3
                                            << "longest stall: 80 ms while searching; most CPU in one stall: 30 ms while searching";
    QTest::newRow("stall after the switch is the connected phase's")
        << "0 5 |connected 10 140/100" << 0ll << 125ll << 0ll << 1
        << "longest stall: 125 ms while connected, 0 ms while searching; most CPU in one stall: 100 ms while connected, 0 ms while searching";
    // @100 moves the clock without a tick, so it is the switch at 100 that ends the searching
    // interval: 100 - 5 - 5 gives 90, and the tick at 105 is then on time for the connected phase.
    QTest::newRow("stall across the switch is the phase it began in")
        << "0 5 @100 |connected 105" << 90ll << 0ll << 0ll << 1
        << "longest stall: 0 ms while connected, 90 ms while searching; most CPU in one stall: 0 ms while connected, 0 ms while searching";
    QTest::newRow("back to searching keeps both") << "0 |connected 70 |searching 75 100"
                                                  << 20ll << 65ll << 0ll << 1
                                                  << "longest stall: 65 ms while connected, 20 ms while searching; most CPU in one stall: 0 ms while connected, 0 ms while searching";
}

void TestStallWatchdog::stallsAreMeasuredPerPhase()
{
    QFETCH(QString, script);
    qint64 nowMs = 0;
    qint64 cpuMs = 0;
    StallWatchdog watchdog;
    // The lambdas hold references to the two locals; the watchdog is declared after them and so is
    // destroyed first, while those references are still valid.
    watchdog.setClock([&nowMs] { return nowMs; });
    watchdog.setCpuClock([&cpuMs] { return cpuMs; });
    QSignalSpy stalled(&watchdog, &StallWatchdog::stalled);
    // Tokens are separated by single spaces and told apart by their first character; anything
    // without a prefix is a tick.
    for (const QString &token : script.split(QLatin1Char(' '))) {
        if (token.startsWith(QLatin1Char('|'))) {
            watchdog.setPhase(token.mid(1));
        } else if (token.startsWith(QLatin1Char('@'))) {
            nowMs = token.mid(1).toLongLong();
        } else {
            nowMs = token.section(QLatin1Char('/'), 0, 0).toLongLong();
            // Without a slash the CPU clock keeps its previous value, so 65/50 after 60/50 means
            // no CPU time in that gap.
            if (token.contains(QLatin1Char('/')))
                cpuMs = token.section(QLatin1Char('/'), 1).toLongLong();
            watchdog.check();
        }
    }
    QTEST(watchdog.longestMs(QStringLiteral("searching")), "searching");
    QTEST(watchdog.longestMs(QStringLiteral("connected")), "connected");
    QTEST(watchdog.busiestMs(QStringLiteral("searching")), "busySearching");
    QTEST(int(stalled.size()), "stalls");
    QTEST(watchdog.summary(), "summary");
}

void TestStallWatchdog::timerSeesABlockedEventLoop()
{
    StallWatchdog watchdog;
    watchdog.start();
    // The first wait lets the timer tick normally so the spin below falls between two ticks; the
    // second wait lets the late tick run and record it.
    QTest::qWait(30);
    // The window's thread is kept busy, as a blocking port call would keep it.
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 150) {
    }
    QTest::qWait(30);
    // 150 ms of spinning against a lower bound of 140 leaves 10 ms of slack for scheduling.
    QVERIFY2(watchdog.longestMs(QStringLiteral("searching")) >= 140,
             qPrintable(QString::number(watchdog.longestMs(QStringLiteral("searching")))));
    // Busy on the CPU, not waiting: most of the stall is this thread's own (the machine may take a little).
    QVERIFY2(watchdog.busiestMs(QStringLiteral("searching")) >= 50,
             qPrintable(QString::number(watchdog.busiestMs(QStringLiteral("searching")))));
}

QTEST_GUILESS_MAIN(TestStallWatchdog)
#include "tst_stall_watchdog.moc"
