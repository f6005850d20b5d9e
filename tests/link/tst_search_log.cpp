// The search's lines in the support log: changes at once, repeats summed up once a minute.
#include "link/search_log.h"

#include <QStringList>
#include <QtTest>

namespace {

QStringList g_lines;

void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) == "pelmar.link")
        g_lines << message;
}

} // namespace

class TestSearchLog : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_lines.clear();
        qInstallMessageHandler(capture);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void silentPortForAnHour();
    void changeIsToldAtOnce();
    void foundTargetEndsTheSearch();
};

// A silent port probed every 350 ms for an hour: one line, then one summary a minute.
void TestSearchLog::silentPortForAnHour()
{
    qint64 now = 1000;
    SearchLog log([&] { return now; });
    int probes = 0;
    for (; now < 1000 + 3600 * 1000; now += 350, ++probes)
        log.note(QStringLiteral("/dev/ttyACM0"), QStringLiteral("opened, but no converter answered"));
    QCOMPARE(g_lines.first(), QStringLiteral("search: /dev/ttyACM0: opened, but no converter answered"));
    QCOMPARE(g_lines.size(), 1 + 59); // the 60th minute is summed up when the search ends
    int summed = 0;
    for (const QString &line : g_lines.mid(1)) {
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(
            "^search: in the last (\\d+) s: /dev/ttyACM0 (\\d+) more times \\(opened, but no converter answered\\)$")).match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QCOMPARE(match.captured(1).toInt(), 60);
        summed += match.captured(2).toInt();
    }
    log.finish();
    QCOMPARE(g_lines.size(), 61);
    const QRegularExpressionMatch last = QRegularExpression(QStringLiteral("(\\d+) more times")).match(g_lines.last());
    QCOMPARE(summed + last.captured(1).toInt() + 1, probes);
}

void TestSearchLog::changeIsToldAtOnce()
{
    qint64 now = 0;
    SearchLog log([&] { return now; });
    log.note(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("cannot open: Permission denied"));
    now += 300;
    log.note(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("cannot open: Permission denied"));
    log.note(QStringLiteral("/dev/ttyACM0"), QStringLiteral("opened, but no converter answered"));
    now += 300;
    log.note(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("opened, but no converter answered"));
    QCOMPARE(g_lines, (QStringList{QStringLiteral("search: /dev/ttyUSB0: cannot open: Permission denied"),
                                   QStringLiteral("search: /dev/ttyACM0: opened, but no converter answered"),
                                   QStringLiteral("search: /dev/ttyUSB0: opened, but no converter answered")}));
}

// After a connection the next search starts afresh: its first outcome is told again.
void TestSearchLog::foundTargetEndsTheSearch()
{
    qint64 now = 0;
    SearchLog log([&] { return now; });
    log.note(QStringLiteral("/dev/ttyACM0"), QStringLiteral("opened, but no converter answered"));
    log.finish();
    QCOMPARE(g_lines.size(), 1); // nothing repeated: no summary
    now += 5000;
    log.note(QStringLiteral("/dev/ttyACM0"), QStringLiteral("opened, but no converter answered"));
    QCOMPARE(g_lines.size(), 2);
    QCOMPARE(g_lines.last(), g_lines.first());
}

QTEST_GUILESS_MAIN(TestSearchLog)
#include "tst_search_log.moc"
