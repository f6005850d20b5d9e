#include "app/sim_bridge.h"
#include "link/device_records.h"
#include "link/link_controller.h"
#include "link/link_reply.h"
#include "link/message_catalogue.h"
#include "link/port_discovery.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

constexpr int kConnectMs = 3000;
constexpr int kAnswerMs = 3000;

// Every reply one asker was handed, with when it came.
struct Asker {
    QVector<LinkReply> replies;
    QVector<qint64> atMs;
    LinkCompletion completion(const QElapsedTimer &clock)
    {
        return [this, &clock](const LinkReply &reply) {
            replies.append(reply);
            atMs.append(clock.elapsed());
        };
    }
};

// A clock the test pushes forward, so the link's 30 s memory-copy time-out passes at once.
struct ShiftedClock {
    QElapsedTimer real;
    qint64 offsetMs = 0;
    ShiftedClock() { real.start(); }
    qint64 now() const { return real.elapsed() + offsetMs; }
};

template <typename Record>
QByteArray bytesOf(const Record &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof(Record)));
}

} // namespace

// The link hands each request's end to whoever queued it, once: the target's answer, its refusal,
// the link's own time-out, or the loss of the connection.
class TestLinkAnswers : public QObject
{
    Q_OBJECT
private slots:
    void replyOfAnAnswer_data();
    void replyOfAnAnswer();

    void initTestCase();
    void init();
    void cleanup();

    void answersGoToTheirAskers();
    void refusalGoesToItsAsker();
    void lossEndsEveryQueuedRequest();
    void lateAnswerNeverReachesANewerAsker();

private:
    bool startLink();

    std::unique_ptr<SimBridge> m_sim;
    std::unique_ptr<LinkController> m_link;
    QElapsedTimer m_clock;
};

void TestLinkAnswers::replyOfAnAnswer_data()
{
    QTest::addColumn<quint32>("requestId");
    QTest::addColumn<QByteArray>("body"); // the first bytes of the answer; the rest is zero
    QTest::addColumn<int>("outcome");
    QTest::addColumn<quint32>("result");

    const auto answered = int(LinkReply::Outcome::Answered);
    const auto refused = int(LinkReply::Outcome::Refused);
    QTest::newRow("write acknowledged") << quint32(MSG_CALIB_TABLE_SET) << QByteArray::fromHex("00000000") << answered << 0u;
    QTest::newRow("write refused") << quint32(MSG_HW_CONFIG_SET) << QByteArray::fromHex("03000000") << refused << 3u;
    QTest::newRow("result in the high byte") << quint32(MSG_CALIB_CONFIG_SET) << QByteArray::fromHex("00000001") << refused
                                             << 0x01000000u;
    QTest::newRow("store refused") << quint32(MSG_CALIB_FLUID_DATA_TO_FLASH) << QByteArray::fromHex("15000000") << refused << 21u;
    QTest::newRow("page refused") << quint32(MSG_FIRMWARE_UPDATE_WRITE_PAGE) << QByteArray::fromHex("07000000") << refused << 7u;
    // Records are no results, whatever their first word holds.
    QTest::newRow("table read") << quint32(MSG_CALIB_TABLE_GET) << QByteArray::fromHex("04000000") << answered << 0u;
    QTest::newRow("identification") << quint32(MSG_GET_ID) << QByteArray::fromHex("01000000") << answered << 0u;
    QTest::newRow("forcing echo") << quint32(MSG_FORCE_MEASUREMENT_SET) << QByteArray::fromHex("01000000") << answered << 0u;
}

void TestLinkAnswers::replyOfAnAnswer()
{
    QFETCH(quint32, requestId);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(quint32, result);

    QByteArray answer(bodyLength(responseId(requestId)), '\0');
    answer.replace(0, body.size(), body);
    const LinkReply reply = LinkReply::fromAnswer(requestId, reinterpret_cast<const unsigned char *>(answer.constData()));
    QCOMPARE(int(reply.outcome), outcome);
    QCOMPARE(reply.result(), result);
    QCOMPARE(reply.requestId, requestId);
    QCOMPARE(reply.body, answer);

    const LinkReply lost = LinkReply::lost(requestId);
    QCOMPARE(int(lost.outcome), int(LinkReply::Outcome::Lost));
    QVERIFY(lost.body.isEmpty());
    QCOMPARE(lost.result(), 0u);
}

void TestLinkAnswers::initTestCase()
{
    qunsetenv(kPortsEnvironmentVariable);
}

void TestLinkAnswers::init()
{
    m_sim = std::make_unique<SimBridge>();
    if (!m_sim->isOpen())
        QSKIP("no pseudo-terminal available");
    m_clock.start();
}

void TestLinkAnswers::cleanup()
{
    m_link.reset();
    m_sim.reset();
}

bool TestLinkAnswers::startLink()
{
    m_link = std::make_unique<LinkController>(nullptr, QStringList{m_sim->portPath()});
    return QTest::qWaitFor([this] { return m_link->connected() == 1; }, kConnectMs);
}

void TestLinkAnswers::answersGoToTheirAskers()
{
    QVERIFY(startLink());
    Asker hardware, table, config;
    const quint32 slot = 2;
    QVERIFY(m_link->queueRequest(MSG_HW_CONFIG_GET, nullptr, hardware.completion(m_clock)) >= 0);
    QVERIFY(m_link->queueRequest(MSG_CALIB_TABLE_GET, &slot, table.completion(m_clock)) >= 0);
    QVERIFY(m_link->queueRequest(MSG_CALIB_CONFIG_GET, nullptr, config.completion(m_clock)) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(!config.replies.isEmpty(), kAnswerMs);
    // Keep-alives and their answers go on meanwhile; none of them reaches an asker.
    QTest::qWait(1200);

    QCOMPARE(hardware.replies.size(), 1);
    QCOMPARE(table.replies.size(), 1);
    QCOMPARE(config.replies.size(), 1);
    QCOMPARE(hardware.replies.first().requestId, quint32(MSG_HW_CONFIG_GET));
    QCOMPARE(table.replies.first().requestId, quint32(MSG_CALIB_TABLE_GET));
    QCOMPARE(config.replies.first().requestId, quint32(MSG_CALIB_CONFIG_GET));
    for (const Asker *asker : {&hardware, &table, &config})
        QCOMPARE(int(asker->replies.first().outcome), int(LinkReply::Outcome::Answered));
    // Each asker holds what the target holds for its own question.
    QCOMPARE(hardware.replies.first().body, bytesOf(m_sim->target().ram().hwConfig));
    QCOMPARE(table.replies.first().body, bytesOf(m_sim->target().ram().calibTables[slot]));
    QCOMPARE(config.replies.first().body, bytesOf(m_sim->target().ram().calibConfig));
    // In the order asked.
    QVERIFY(hardware.atMs.first() <= table.atMs.first() && table.atMs.first() <= config.atMs.first());
}

void TestLinkAnswers::refusalGoesToItsAsker()
{
    QVERIFY(startLink());
    m_sim->target().faults().setFailure(MSG_CALIB_CONFIG_SET, 5);
    Asker refused, accepted;
    qv__pc_link__calib_config_t config{};
    config.method = 2;
    const qv__pc_link__hardware_config_t hardware = m_sim->target().ram().hwConfig;
    QVERIFY(m_link->queueRequest(MSG_CALIB_CONFIG_SET, &config, refused.completion(m_clock)) >= 0);
    QVERIFY(m_link->queueRequest(MSG_HW_CONFIG_SET, &hardware, accepted.completion(m_clock)) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(!accepted.replies.isEmpty(), kAnswerMs);
    QTest::qWait(300);

    QCOMPARE(refused.replies.size(), 1);
    QCOMPARE(int(refused.replies.first().outcome), int(LinkReply::Outcome::Refused));
    QCOMPARE(refused.replies.first().result(), 5u);
    QCOMPARE(accepted.replies.size(), 1);
    QCOMPARE(int(accepted.replies.first().outcome), int(LinkReply::Outcome::Answered));
    QCOMPARE(accepted.replies.first().result(), 0u);
    // A refusal is the target's answer, not a reason for the link to ask again.
    QCOMPARE(m_sim->countOf(MSG_CALIB_CONFIG_SET), 1);
}

void TestLinkAnswers::lossEndsEveryQueuedRequest()
{
    QVERIFY(startLink());
    // The first copy keeps the target busy, so the second request is still queued when the cable goes.
    m_sim->target().memoryDelays().eepromWriteMs = 20000;
    Asker copying, waiting;
    QVERIFY(m_link->queueRequest(MSG_CALIB_FLUID_DATA_TO_EEPROM, nullptr, copying.completion(m_clock)) >= 0);
    QVERIFY(m_link->queueRequest(MSG_HW_CONFIG_GET, nullptr, waiting.completion(m_clock)) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->countOf(MSG_CALIB_FLUID_DATA_TO_EEPROM), 1, kAnswerMs);
    QVERIFY(copying.replies.isEmpty() && waiting.replies.isEmpty());

    // The vanished path may soon name another test's pseudo-terminal: the search must not find a
    // converter there while this test counts what is sent.
    m_link->setExtraPorts({});
    m_sim->unplug();
    QTRY_COMPARE_WITH_TIMEOUT(m_link->connected(), 0, kAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(!waiting.replies.isEmpty(), kAnswerMs);
    QTest::qWait(300);
    QCOMPARE(copying.replies.size(), 1);
    QCOMPARE(waiting.replies.size(), 1);
    QCOMPARE(int(copying.replies.first().outcome), int(LinkReply::Outcome::Lost));
    QCOMPARE(copying.replies.first().requestId, quint32(MSG_CALIB_FLUID_DATA_TO_EEPROM));
    QCOMPARE(int(waiting.replies.first().outcome), int(LinkReply::Outcome::Lost));
    QCOMPARE(waiting.replies.first().requestId, quint32(MSG_HW_CONFIG_GET));
    QVERIFY(waiting.replies.first().body.isEmpty());

    // Asked while no target is there: never sent, told so once a target is found again.
    Asker meanwhile;
    QVERIFY(m_link->queueRequest(MSG_CALIB_CONFIG_GET, nullptr, meanwhile.completion(m_clock)) >= 0);
    m_sim = std::make_unique<SimBridge>();
    QVERIFY(m_sim->isOpen());
    m_link->setExtraPorts({m_sim->portPath()});
    QTRY_COMPARE_WITH_TIMEOUT(m_link->connected(), 1, kConnectMs);
    QTRY_COMPARE_WITH_TIMEOUT(meanwhile.replies.size(), 1, kAnswerMs);
    QCOMPARE(int(meanwhile.replies.first().outcome), int(LinkReply::Outcome::Lost));
    QCOMPARE(m_sim->countOf(MSG_CALIB_CONFIG_GET), 0);
    QTest::qWait(300);
    QCOMPARE(meanwhile.replies.size(), 1);
    QCOMPARE(copying.replies.size(), 1);
}

void TestLinkAnswers::lateAnswerNeverReachesANewerAsker()
{
    ShiftedClock clock;
    QVERIFY(startLink());
    m_link->setClock([&clock] { return clock.now(); });
    constexpr int kCopyMs = 20000;
    constexpr int kGapMs = 700;
    m_sim->target().memoryDelays().eepromWriteMs = kCopyMs;
    Asker first, second;
    QVERIFY(m_link->queueRequest(MSG_CALIB_FLUID_DATA_TO_EEPROM, nullptr, first.completion(m_clock)) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->countOf(MSG_CALIB_FLUID_DATA_TO_EEPROM), 1, kAnswerMs);
    const qint64 firstAtSim = m_sim->nowMs();

    // The link gives up on the first copy and says so to its asker alone.
    QTest::qWait(kGapMs);
    clock.offsetMs += responseTimeout(MSG_CALIB_FLUID_DATA_TO_EEPROM) + 1;
    QTRY_COMPARE_WITH_TIMEOUT(first.replies.size(), 1, kAnswerMs);
    QCOMPARE(int(first.replies.first().outcome), int(LinkReply::Outcome::NoAnswer));
    QCOMPARE(first.replies.first().result(), kResultTimedOut);

    QVERIFY(m_link->queueRequest(MSG_CALIB_FLUID_DATA_TO_EEPROM, nullptr, second.completion(m_clock)) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->countOf(MSG_CALIB_FLUID_DATA_TO_EEPROM), 2, kAnswerMs);
    const qint64 secondAtSim = m_sim->nowMs();
    QVERIFY2(secondAtSim - firstAtSim >= kGapMs, "the second copy must reach the target well after the first");

    // The first copy's answer comes now, while the second is waited for: the link drops it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("dropped a late .* of an earlier request")));
    m_sim->advance(firstAtSim + kCopyMs - m_sim->nowMs() + 10);
    const qint64 lateAt = m_clock.elapsed();
    QTest::qWait(300);
    QVERIFY2(second.replies.isEmpty(), "the first copy's late answer reached the second asker");
    QCOMPARE(first.replies.size(), 1);

    // The second copy's own answer follows, to the second asker only.
    QTRY_COMPARE_WITH_TIMEOUT(second.replies.size(), 1, kAnswerMs);
    QCOMPARE(int(second.replies.first().outcome), int(LinkReply::Outcome::Answered));
    QVERIFY(second.atMs.first() >= lateAt + 300);
    QTest::qWait(300);
    QCOMPARE(second.replies.size(), 1);
    QCOMPARE(first.replies.size(), 1);
    QCOMPARE(m_link->connected(), 1);
}

QTEST_MAIN(TestLinkAnswers)
#include "tst_link_answers.moc"
