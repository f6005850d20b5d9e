#include "link/frame_codec.h"
#include "link/frame_decoder.h"
#include "link/link_controller.h"
#include "link/message_catalogue.h"
#include "link/tick_schedule.h"
#include "sim/line_pacer.h"
#include "support/test_pty.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QtTest>

#include <memory>

namespace {

// A target at the master side of a pty whose answers go out at a serial line's pace, and that can
// put noise on the line or stop in the middle of an answer.
class LineTarget : public QObject
{
public:
    explicit LineTarget(qint32 baud) : m_line(baud)
    {
        m_clock.start();
        connect(&m_poll, &QTimer::timeout, this, &LineTarget::poll);
        m_poll.start(1);
    }

    QString portPath() const { return m_pty.slavePath(); }
    bool isOpen() const { return m_pty.isOpen(); }
    void sendRaw(const QByteArray &bytes) { m_pty.write(bytes); }
    int countOf(quint32 id) const { return int(std::count(requests.begin(), requests.end(), id)); }

    bool noise = false;            // a byte of noise towards the tool every millisecond
    bool answerIdentification = true;
    int cutFirstAnswerAfter = -1;  // the first answer that is not an identification ends after this many bytes
    QVector<quint32> requests;

private:
    void poll()
    {
        const qint64 nowNs = m_clock.nsecsElapsed();
        for (char byte : m_pty.readAvailable()) {
            if (!m_decoder.decodeByte(quint8(byte)) || !m_decoder.delivery().ready)
                continue;
            m_decoder.delivery().ready = false;
            const quint32 id = m_decoder.delivery().id;
            requests.append(id);
            if (id == MSG_GET_ID && !answerIdentification)
                continue;
            const QByteArray body(qMax(bodyLength(responseId(id)), 0), '\x11');
            QByteArray frame = buildFrame(responseId(id), body.constData());
            if (id != MSG_GET_ID && cutFirstAnswerAfter >= 0) {
                frame.truncate(cutFirstAnswerAfter);
                cutFirstAnswerAfter = -1;
            }
            m_line.push(frame, nowNs);
        }
        if (noise)
            m_pty.write(QByteArray(1, '\x55'));
        m_pty.write(m_line.take(nowNs));
    }

    TestPty m_pty;
    LinePacer m_line;
    FrameDecoder m_decoder{FrameDecoder::Accept::Requests};
    QElapsedTimer m_clock;
    QTimer m_poll;
};

} // namespace

class TestLinkTiming : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qunsetenv(kPortsEnvironmentVariable); }

    void ticksKeepTheirDeadlines_data();
    void ticksKeepTheirDeadlines();
    void lineTakesItsTime_data();
    void lineTakesItsTime();
    void probeGoesOutAtOnceOnAQuietLine();
    void namedPortIsProbedBeforeThePortList();
    void inputBeforeTheReplyIsSkipped();
    void inputIsSkippedFor100msAtMost();
    void answerStillArrivingIsNotAskedAgain_data();
    void answerStillArrivingIsNotAskedAgain();
};

void TestLinkTiming::ticksKeepTheirDeadlines_data()
{
    // When each tick ran and how long its step took, in ms after the start; the waits that follow.
    QTest::addColumn<QVector<qint64>>("wokeAt");
    QTest::addColumn<QVector<qint64>>("stepMs");
    QTest::addColumn<QVector<qint64>>("waits");
    QTest::newRow("steps take no time") << QVector<qint64>{0, 20, 40} << QVector<qint64>{0, 0, 0}
                                        << QVector<qint64>{20, 20, 20};
    // The step's time is taken off the wait: a request every 3 ticks stays 60 ms.
    QTest::newRow("steps of 7 ms") << QVector<qint64>{0, 20, 40} << QVector<qint64>{7, 7, 7}
                                   << QVector<qint64>{13, 13, 13};
    QTest::newRow("woken 4 ms late") << QVector<qint64>{0, 24, 40} << QVector<qint64>{0, 0, 0}
                                     << QVector<qint64>{20, 16, 20};
    // A step longer than a tick: the tick it overran runs at once, then the grid goes on.
    QTest::newRow("step of 25 ms") << QVector<qint64>{0, 20, 45, 60} << QVector<qint64>{0, 25, 0, 0}
                                   << QVector<qint64>{20, 0, 15, 20};
    // A stall over two deadlines: one runs at once, the other is dropped; the grid stays.
    QTest::newRow("stalled 55 ms") << QVector<qint64>{0, 20, 75, 80} << QVector<qint64>{0, 55, 0, 0}
                                   << QVector<qint64>{20, 0, 5, 20};
    QTest::newRow("step ending on a deadline") << QVector<qint64>{0, 20} << QVector<qint64>{20, 0}
                                               << QVector<qint64>{0, 20};
}

void TestLinkTiming::ticksKeepTheirDeadlines()
{
    QFETCH(QVector<qint64>, wokeAt);
    QFETCH(QVector<qint64>, stepMs);
    QFETCH(QVector<qint64>, waits);
    TickSchedule schedule(LinkController::kTickMs);
    schedule.start(0);
    for (int i = 0; i < wokeAt.size(); ++i) {
        const qint64 after = wokeAt[i] + stepMs[i];
        QCOMPARE(schedule.waitAfterTick(after), waits[i]);
        QCOMPARE(schedule.deadlineMs() % LinkController::kTickMs, 0);
    }
}

void TestLinkTiming::lineTakesItsTime_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<qint64>("atNs");
    QTest::addColumn<int>("arrived");
    // 8N1: ten bits a byte, 86.8 us at 115200 Bd.
    QTest::newRow("115200, first byte not yet whole") << 115200 << 955 << qint64(86000) << 0;
    QTest::newRow("115200, first byte") << 115200 << 955 << qint64(86806) << 1;
    QTest::newRow("115200, half a table") << 115200 << 955 << qint64(41'450'000) << 477;
    QTest::newRow("115200, a whole table after 83 ms") << 115200 << 955 << qint64(82'900'000) << 955;
    QTest::newRow("9600") << 9600 << 100 << qint64(50'000'000) << 48;
    QTest::newRow("no bit rate") << 0 << 955 << qint64(0) << 955;
}

void TestLinkTiming::lineTakesItsTime()
{
    QFETCH(int, baud);
    QFETCH(int, bytes);
    QFETCH(qint64, atNs);
    QFETCH(int, arrived);
    LinePacer line(baud);
    const qint64 startNs = 5'000'000;
    line.push(QByteArray(bytes, 'x'), startNs);
    const int first = line.take(startNs + atNs / 2).size();
    QCOMPARE(first + line.take(startNs + atNs).size(), arrived);
    if (arrived < bytes) {
        // Handed over while the line is busy: it follows what is being sent.
        line.push(QByteArray(1, 'y'), startNs + atNs);
        QCOMPARE(line.take(startNs + bytes * line.byteNs()).size(), bytes - arrived);
        QCOMPARE(line.take(startNs + (bytes + 1) * line.byteNs()), QByteArray(1, 'y'));
    }
    QVERIFY(line.isEmpty());
}

void TestLinkTiming::probeGoesOutAtOnceOnAQuietLine()
{
    LineTarget target(0);
    QVERIFY(target.isOpen());
    // What a previous program left unread on the line.
    target.sendRaw(QByteArray::fromHex("556677"));
    QTest::qWait(20);
    // The link's clock stands still: nothing that waits for time to pass can go out.
    LinkController link(nullptr, {target.portPath()});
    link.setClock([] { return qint64(1000); });
    QTRY_COMPARE_WITH_TIMEOUT(link.connected(), 1, 3000);
    QCOMPARE(target.countOf(MSG_GET_ID), 1);
}

void TestLinkTiming::namedPortIsProbedBeforeThePortList()
{
    LineTarget target(0);
    QVERIFY(target.isOpen());
    // The system's port list is not in until the test lets it.
    auto listed = std::make_shared<QSemaphore>(0);
    LinkController link(nullptr, {target.portPath()});
    link.setPortLister([listed] {
        listed->tryAcquire(1, 10000);
        return QList<SystemSerialPort>{};
    });
    QTRY_COMPARE_WITH_TIMEOUT(link.connected(), 1, 5000);
    QCOMPARE(target.countOf(MSG_GET_ID), 1);
    listed->release();
}

void TestLinkTiming::inputBeforeTheReplyIsSkipped()
{
    LineTarget target(0);
    QVERIFY(target.isOpen());
    // Noise on the line all along, also just before the reply.
    target.noise = true;
    LinkController link(nullptr, {target.portPath()});
    link.setClock([] { return qint64(1000); });
    QTRY_COMPARE_WITH_TIMEOUT(link.connected(), 1, 3000);
    QCOMPARE(target.countOf(MSG_GET_ID), 1);
}

void TestLinkTiming::inputIsSkippedFor100msAtMost()
{
    LineTarget target(0);
    QVERIFY(target.isOpen());
    target.noise = true;
    target.answerIdentification = false;
    qint64 nowMs = 1000;
    LinkController link(nullptr, {target.portPath()});
    QStringList messages;
    connect(&link, &LinkController::sig_PortMessage, this, [&](const QString &text) { messages << text; });
    link.setClock([&nowMs] { return nowMs; });
    QTRY_COMPARE_WITH_TIMEOUT(target.countOf(MSG_GET_ID), 1, 2000);
    nowMs += LinkController::kProbeDiscardMs - 1;
    QTest::qWait(60);
    QVERIFY(messages.isEmpty());
    // From then on what comes instead of a reply makes the port no target's.
    nowMs += 1;
    QTRY_COMPARE_WITH_TIMEOUT(messages, QStringList{noTargetAnswerText(target.portPath())}, 2000);
    QCOMPARE(link.connected(), 0);
}

void TestLinkTiming::answerStillArrivingIsNotAskedAgain_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("cutAfter");
    QTest::addColumn<int>("expectedRequests");
    // 955 bytes at 19200 Bd take half a second, more than twice the request's time-out.
    QTest::newRow("table at 19200 Bd") << 19200 << -1 << 1;
    QTest::newRow("table at 115200 Bd") << 115200 << -1 << 1;
    // An answer that stops half-way is asked for again once its time-out has passed.
    QTest::newRow("answer broken off") << 115200 << 400 << 2;
}

void TestLinkTiming::answerStillArrivingIsNotAskedAgain()
{
    QFETCH(int, baud);
    QFETCH(int, cutAfter);
    QFETCH(int, expectedRequests);
    LineTarget target(baud);
    QVERIFY(target.isOpen());
    LinkController link(nullptr, {target.portPath()});
    QVector<quint32> delivered;
    connect(&link, &LinkController::sig_DataReceived, this, [&](unsigned int id, unsigned char *) {
        if (id != responseId(MSG_GET_ID))
            delivered.append(id);
    });
    QTRY_COMPARE_WITH_TIMEOUT(link.connected(), 1, 5000);
    target.cutFirstAnswerAfter = cutAfter;
    const quint32 tables[2] = {0, 1};
    QCOMPARE(link.queueRequest(MSG_CALIB_TABLE_GET, &tables[0]), 4);
    QCOMPARE(link.queueRequest(MSG_CALIB_TABLE_GET, &tables[1]), 4);
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 2, 10000);
    QTest::qWait(300);
    QCOMPARE(delivered, (QVector<quint32>{responseId(MSG_CALIB_TABLE_GET), responseId(MSG_CALIB_TABLE_GET)}));
    QCOMPARE(target.countOf(MSG_CALIB_TABLE_GET), expectedRequests + 1);
    QCOMPARE(link.connected(), 1);
}

QTEST_MAIN(TestLinkTiming)
#include "tst_link_timing.moc"
