#include "fake_target.h"
#include "link_recorder.h"

#include "link/frame_codec.h"
#include "link/link_controller.h"
#include "link/message_catalogue.h"
#include "link/port_discovery.h"
#include "widgets/morvik_comm.h"

#include <QProcess>
#include <QSerialPort>
#include <QThread>
#include <QRegularExpression>
#include <QMutex>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

constexpr int kConnectWithinMs = 1000;

// A clock that tests can push forward, so 30 s time-outs pass without waiting 30 s.
struct ShiftedClock {
    QElapsedTimer real;
    qint64 offsetMs = 0;
    ShiftedClock() { real.start(); }
    qint64 now() const { return real.elapsed() + offsetMs; }
};

} // namespace

class TestMorvikComm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectsWithinASecond();
    void keepAliveWhileIdle();
    void probeAnswerIsTheFirstIdentification();
    void responsesArriveIntact_data();
    void responsesArriveIntact();
    void resendsAfterBadAnswer_data();
    void resendsAfterBadAnswer();
    void foreignResponseIsDropped_data();
    void foreignResponseIsDropped();
    void garbledAnswerDuringLongCopyKeepsTheLink();
    void strangerOnProbeIsNotTaken_data();
    void strangerOnProbeIsNotTaken();
    void namedPortProblemIsTold_data();
    void namedPortProblemIsTold();
    void namedPortMessageFollowsTheReason();
    void searchSaysWhereItLooks();
    void lossAfterSilenceAndReconnect();
    void unpluggedDeviceIsLostAtOnce();
    void requestsQueuedWhileDisconnectedAreDropped();
    void memoryCopyTimeoutReportsResult21_data();
    void memoryCopyTimeoutReportsResult21();
    void waitingLostAfterFortySecondsWithoutFrame();
    void lateAnswerNeverCountsForTheNextRequest();
    void refusesUnassignedIds_data();
    void refusesUnassignedIds();
    void refusesWhenQueueFull();
    void latestWaitsForRoomAndOnlyTheNewestIsSent();
    void probingSilentPortDoesNotStallEventLoop();
    void slowPortListDoesNotStallEventLoop();
    void portInUseIsReportedOnce();
    void morvikCommRelaysTheLink();
    void againstSimulator_data();
    void againstSimulator();

private:
    void startLink(const QStringList &ports = {});
    bool waitConnected(int timeoutMs = 3000);

    std::unique_ptr<FakeTarget> m_target;
    std::unique_ptr<LinkController> m_link;
    std::unique_ptr<Recorder> m_rec;
};

void TestMorvikComm::initTestCase()
{
    // Only the ports each test names are probed first; the machine's own USB ports come after.
    qunsetenv(kPortsEnvironmentVariable);
}

void TestMorvikComm::init()
{
    m_target = std::make_unique<FakeTarget>();
    if (!m_target->isOpen())
        QSKIP("no pseudo-terminal available");
}

void TestMorvikComm::cleanup()
{
    m_rec.reset();
    m_link.reset();
    m_target.reset();
}

void TestMorvikComm::startLink(const QStringList &ports)
{
    m_link = std::make_unique<LinkController>(nullptr, ports.isEmpty() ? QStringList{m_target->portPath()} : ports);
    m_rec = std::make_unique<Recorder>(m_link.get());
}

bool TestMorvikComm::waitConnected(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_link->connected() == 1; }, timeoutMs);
}

void TestMorvikComm::connectsWithinASecond()
{
    startLink();
    QVERIFY(waitConnected());
    QCOMPARE(m_rec->connection, QVector<int>{1});
    QVERIFY2(m_rec->connectionAtMs.first() < kConnectWithinMs,
             qPrintable(QString("connected after %1 ms").arg(m_rec->connectionAtMs.first())));
    QCOMPARE(m_link->portName(), m_target->portPath());
    QVERIFY(m_target->countOf(MSG_GET_ID) >= 1);
}

void TestMorvikComm::keepAliveWhileIdle()
{
    startLink();
    QVERIFY(waitConnected());
    const qint64 from = m_target->nowMs();
    QTest::qWait(2700);
    QVector<qint64> times;
    for (qint64 t : m_target->timesOf(MSG_GET_ID)) {
        if (t > from)
            times.append(t);
    }
    QVERIFY2(times.size() >= 4, qPrintable(QString("%1 keep-alives in 2.7 s").arg(times.size())));
    for (int i = 1; i < times.size(); ++i) {
        const qint64 gap = times[i] - times[i - 1];
        QVERIFY2(gap >= 480 && gap <= 800, qPrintable(QString("keep-alive gap %1 ms").arg(gap)));
    }
    QCOMPARE(m_rec->connection, QVector<int>{1});
    QVERIFY(m_rec->countOf(responseId(MSG_GET_ID)) >= 4);
}

void TestMorvikComm::probeAnswerIsTheFirstIdentification()
{
    startLink();
    // What the link has delivered, and how many identifications the target had seen, at the connection.
    int deliveredAtConnection = -1;
    int identificationsAtConnection = -1;
    connect(m_link.get(), &LinkController::sig_ConnectionChanged, this, [&](int state) {
        if (state != 1)
            return;
        // Queued: runs once every receiver of the connection has had it, as the window's status bar would.
        QMetaObject::invokeMethod(this, [&] {
            deliveredAtConnection = m_rec->delivered.size();
            identificationsAtConnection = m_target->countOf(MSG_GET_ID);
        }, Qt::QueuedConnection);
    });
    QVERIFY(waitConnected());
    QTRY_VERIFY(deliveredAtConnection >= 0);
    // The probe's answer is there at once, body intact; no keep-alive was needed to get it.
    QCOMPARE(identificationsAtConnection, 1);
    QCOMPARE(deliveredAtConnection, 1);
    QCOMPARE(m_rec->delivered.first().id, quint32(responseId(MSG_GET_ID)));
    QCOMPARE(m_rec->delivered.first().body, FakeTarget::bodyFor(responseId(MSG_GET_ID)));
    // It is delivered once: the next identification is the first keep-alive's.
    QTest::qWait(200);
    QCOMPARE(m_rec->countOf(responseId(MSG_GET_ID)), 1);
}

void TestMorvikComm::responsesArriveIntact_data()
{
    QTest::addColumn<quint32>("request");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("live data, no body") << quint32(MSG_GET_LIVE_DATA) << QByteArray();
    QTest::newRow("calibration table 3, largest response") << quint32(MSG_CALIB_TABLE_GET)
                                                           << QByteArray::fromHex("03000000");
    QTest::newRow("fluid table write, largest markers") << quint32(MSG_FLUID_TABLE_SET) << QByteArray(624, '*');
    QTest::newRow("calibration configuration") << quint32(MSG_CALIB_CONFIG_GET) << QByteArray();
}

void TestMorvikComm::responsesArriveIntact()
{
    QFETCH(quint32, request);
    QFETCH(QByteArray, body);
    startLink();
    QVERIFY(waitConnected());
    QCOMPARE(m_link->queueRequest(request, body.isEmpty() ? nullptr : body.constData()), body.size());
    const quint32 expected = responseId(request);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(expected), 1, 2000);
    for (const Delivered &d : qAsConst(m_rec->delivered)) {
        if (d.id == expected)
            QCOMPARE(d.body, FakeTarget::bodyFor(expected));
    }
    QCOMPARE(m_target->countOf(request), 1);
}

void TestMorvikComm::resendsAfterBadAnswer_data()
{
    QTest::addColumn<bool>("corrupt");
    QTest::addColumn<int>("minGapMs");
    QTest::addColumn<int>("maxGapMs");
    // Request 15 waits 1000 ms for its answer, which sets the two resend paths far apart: a checksum
    // error is answered by sending again at the next tick, a lost answer waits for the time-out.
    QTest::newRow("corrupted answer") << true << 0 << 500;
    QTest::newRow("dropped answer") << false << 1000 << 1700;
}

void TestMorvikComm::resendsAfterBadAnswer()
{
    QFETCH(bool, corrupt);
    QFETCH(int, minGapMs);
    QFETCH(int, maxGapMs);
    const quint32 request = MSG_CALIB_FLUID_DATA_FROM_FLASH;
    startLink();
    QVERIFY(waitConnected());
    (corrupt ? m_target->corruptNext : m_target->dropNext)[request] = 1;
    QCOMPARE(m_link->queueRequest(request, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(request)), 1, 3000);
    const QVector<qint64> sent = m_target->timesOf(request);
    QCOMPARE(sent.size(), 2);
    const qint64 gap = sent[1] - sent[0];
    QVERIFY2(gap >= minGapMs && gap <= maxGapMs, qPrintable(QString("resent after %1 ms").arg(gap)));
    for (const Delivered &d : qAsConst(m_rec->delivered)) {
        if (d.id == responseId(request))
            QCOMPARE(d.body, FakeTarget::bodyFor(d.id));
    }
    QTest::qWait(300);
    QCOMPARE(m_rec->countOf(responseId(request)), 1);
    QCOMPARE(m_rec->connection, QVector<int>{1});
}

void TestMorvikComm::foreignResponseIsDropped_data()
{
    QTest::addColumn<quint32>("foreign");
    QTest::newRow("a stale store result") << quint32(responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM));
    QTest::newRow("a configuration nobody asked for") << quint32(responseId(MSG_CALIB_CONFIG_GET));
    QTest::newRow("live data") << quint32(responseId(MSG_GET_LIVE_DATA));
}

void TestMorvikComm::foreignResponseIsDropped()
{
    QFETCH(quint32, foreign);
    startLink();
    QVERIFY(waitConnected());
    // Another program's answer reaches the line just before the target's own.
    m_target->foreignBefore[MSG_HW_CONFIG_GET] = foreign;
    const int mark = m_rec->delivered.size();
    QCOMPARE(m_link->queueRequest(MSG_HW_CONFIG_GET, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_HW_CONFIG_GET)), 1, 2000);
    QTest::qWait(400);
    QStringList after;
    for (int i = mark; i < m_rec->delivered.size(); ++i) {
        if (m_rec->delivered[i].id != responseId(MSG_GET_ID))
            after << QString::number(m_rec->delivered[i].id, 16);
    }
    QCOMPARE(after, QStringList{QString::number(responseId(MSG_HW_CONFIG_GET), 16)});
    for (const Delivered &d : qAsConst(m_rec->delivered)) {
        if (d.id == responseId(MSG_HW_CONFIG_GET))
            QCOMPARE(d.body, FakeTarget::bodyFor(d.id));
    }
    // Answered by its own response, so never sent twice.
    QCOMPARE(m_target->countOf(MSG_HW_CONFIG_GET), 1);
    QCOMPARE(m_rec->connection, QVector<int>{1});
}

void TestMorvikComm::garbledAnswerDuringLongCopyKeepsTheLink()
{
    // The copy into the external memory outlasts the 3 s idle limit, and its answer arrives garbled.
    constexpr int kCopyMs = 3400;
    startLink();
    QVERIFY(waitConnected());
    m_target->delayMs[MSG_CALIB_FLUID_DATA_TO_EEPROM] = kCopyMs;
    m_target->corruptNext[MSG_CALIB_FLUID_DATA_TO_EEPROM] = 1;
    QCOMPARE(m_link->queueRequest(MSG_CALIB_FLUID_DATA_TO_EEPROM, nullptr), 0);
    QCOMPARE(m_link->queueRequest(MSG_CALIB_CONFIG_GET, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM)), 1, 4 * kCopyMs);
    // The copy was asked for again and its real answer delivered, not a failure.
    QCOMPARE(m_target->countOf(MSG_CALIB_FLUID_DATA_TO_EEPROM), 2);
    for (const Delivered &d : qAsConst(m_rec->delivered)) {
        if (d.id == responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM))
            QCOMPARE(d.body, FakeTarget::bodyFor(d.id));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_CALIB_CONFIG_GET)), 1, 2000);
    QCOMPARE(m_rec->connection, QVector<int>{1});
}

void TestMorvikComm::strangerOnProbeIsNotTaken_data()
{
    QTest::addColumn<QByteArray>("reply");
    const QByteArray noise = QByteArray::fromHex("00115599ddee0102030405060708090a0b0c0d0e0f1011121314151617");
    QByteArray garbled = buildFrame(responseId(MSG_GET_ID), FakeTarget::bodyFor(responseId(MSG_GET_ID)).constData());
    garbled[garbled.size() - 3] = char(garbled.at(garbled.size() - 3) == 0x11 ? 0x12 : 0x11);
    QTest::newRow("start and identification id, then noise") << (QByteArray("*\x83", 2) + noise);
    QTest::newRow("noise closed by an end marker") << (QByteArray("*\x83", 2) + noise + kFrameEnd);
    QTest::newRow("whole frame, wrong checksum") << garbled;
}

void TestMorvikComm::strangerOnProbeIsNotTaken()
{
    QFETCH(QByteArray, reply);
    m_target->identificationBytes = reply;
    startLink();
    QTRY_VERIFY_WITH_TIMEOUT(m_target->countOf(MSG_GET_ID) >= 3, 5000);
    QCOMPARE(m_link->connected(), 0);
    QVERIFY(m_rec->connection.isEmpty());
    for (const FakeTarget::Request &r : qAsConst(m_target->requests))
        QCOMPARE(r.id, quint32(MSG_GET_ID));
    // The user named the port, so the user learns why nothing connects.
    QCOMPARE(m_rec->messages, QStringList{noTargetAnswerText(m_target->portPath())});

    // The same port with a real target behind it is taken.
    m_target->identificationBytes.clear();
    QVERIFY(waitConnected());
}

void TestMorvikComm::namedPortProblemIsTold_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a typo") << "missing" << "no such device";
    QTest::newRow("a directory") << "directory" << "a directory, not a serial port";
    QTest::newRow("a regular file") << "file" << "a regular file, not a serial port";
}

void TestMorvikComm::namedPortProblemIsTold()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ttyUSB9"));
    if (what == QLatin1String("directory"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ttyUSB9")));
    if (what == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a port");
    }
    startLink({path});
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->messages.size(), 1, 3000);
    QVERIFY2(m_rec->messages.first().contains(path) && m_rec->messages.first().contains(reason),
             qPrintable(m_rec->messages.first()));
    // Told once while nothing changes.
    QTest::qWait(800);
    QCOMPARE(m_rec->messages.size(), 1);
    QCOMPARE(m_link->connected(), 0);
}

// No port at all, then a USB port with the target appearing: each change is told once, and the
// way to try the tool without a converter comes with "no port".
void TestMorvikComm::searchSaysWhereItLooks()
{
    QList<SystemSerialPort> systemPorts;
    QMutex portsMutex;
    m_link = std::make_unique<LinkController>(nullptr, QStringList{});
    m_link->setPortLister([&] {
        QMutexLocker lock(&portsMutex);
        return systemPorts;
    });
    m_rec = std::make_unique<Recorder>(m_link.get());
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->statuses.size(), 1, 3000);
    QCOMPARE(m_rec->statuses.first(), QStringLiteral("No USB serial port present. Plug in the converter, or start "
                                                     "\"pelmar --simulate\" for a simulated converter."));
    QTest::qWait(800);
    QCOMPARE(m_rec->statuses.size(), 1);

    {
        QMutexLocker lock(&portsMutex);
        systemPorts = {{QStringLiteral("ttyACM0"), m_target->portPath()}};
    }
    QVERIFY(waitConnected(5000));
    QCOMPARE(m_rec->statuses.size(), 2);
    QCOMPARE(m_rec->statuses.last(), QStringLiteral("Searching %1 …").arg(m_target->portPath()));
    QTest::qWait(600);
    QCOMPARE(m_rec->statuses.size(), 2);
    m_link.reset(); // before the lister's captures go
}

void TestMorvikComm::namedPortMessageFollowsTheReason()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("converter"));
    startLink({path});
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->messages.size(), 1, 3000);
    QVERIFY2(m_rec->messages.last().contains(QStringLiteral("no such device")), qPrintable(m_rec->messages.last()));
    QVERIFY2(m_rec->statuses.value(0).startsWith(QStringLiteral("Searching %1").arg(path)), qPrintable(m_rec->statuses.join('|')));

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->messages.size(), 2, 3000);
    QVERIFY2(m_rec->messages.last().contains(QStringLiteral("regular file")), qPrintable(m_rec->messages.last()));

    // The right device appears under the name: it connects, and nothing more is said.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(m_target->portPath(), path));
    QVERIFY(waitConnected());
    QCOMPARE(m_rec->messages.size(), 2);
    QCOMPARE(m_link->portName(), path);
}

void TestMorvikComm::lossAfterSilenceAndReconnect()
{
    startLink();
    QVERIFY(waitConnected());
    QTest::qWait(200);
    m_target->silent = true;
    QTRY_COMPARE_WITH_TIMEOUT(m_link->connected(), 0, 6000);
    // Measured on the target's clock: from its last answer to the loss reported here.
    const qint64 lostAtTargetMs = m_target->nowMs();
    const qint64 silenceMs = lostAtTargetMs - m_target->lastAnswerMs;
    QVERIFY2(silenceMs >= 2950 && silenceMs <= 3600, qPrintable(QString("lost after %1 ms").arg(silenceMs)));
    QCOMPARE(m_rec->connection, (QVector<int>{1, 0}));
    // Until then the unanswered keep-alive went out again after each 200 ms time-out.
    int resends = 0;
    for (qint64 t : m_target->timesOf(MSG_GET_ID)) {
        if (t > m_target->lastAnswerMs && t < lostAtTargetMs)
            ++resends;
    }
    QVERIFY2(resends >= 8 && resends <= 16, qPrintable(QString("%1 resends").arg(resends)));

    m_target->silent = false;
    QTRY_COMPARE_WITH_TIMEOUT(m_link->connected(), 1, 3000);
    QCOMPARE(m_rec->connection, (QVector<int>{1, 0, 1}));
}

void TestMorvikComm::unpluggedDeviceIsLostAtOnce()
{
    startLink();
    QVERIFY(waitConnected());
    QElapsedTimer since;
    since.start();
    m_target->unplug();
    QTRY_COMPARE_WITH_TIMEOUT(m_link->connected(), 0, 5000);
    QVERIFY2(since.elapsed() < 1000, qPrintable(QString("lost after %1 ms").arg(since.elapsed())));
    QCOMPARE(m_rec->connection, (QVector<int>{1, 0}));
    QCOMPARE(m_link->portName(), QString());
}

void TestMorvikComm::requestsQueuedWhileDisconnectedAreDropped()
{
    m_target->silent = true;
    startLink();
    QTRY_VERIFY_WITH_TIMEOUT(m_target->countOf(MSG_GET_ID) >= 1, 2000); // probed, not answered
    QCOMPARE(m_link->connected(), 0);
    const QByteArray index = QByteArray::fromHex("02000000");
    QCOMPARE(m_link->queueRequest(MSG_HW_CONFIG_GET, nullptr), 0);
    QCOMPARE(m_link->queueRequest(MSG_CALIB_TABLE_GET, index.constData()), 4);
    QCOMPARE(m_link->queueRequest(MSG_CALIB_CONFIG_GET, nullptr), 0);
    m_target->silent = false;
    QVERIFY(waitConnected());
    QTest::qWait(1200);
    for (const FakeTarget::Request &r : qAsConst(m_target->requests))
        QCOMPARE(r.id, quint32(MSG_GET_ID));
    QVERIFY(m_rec->countOf(responseId(MSG_GET_ID)) >= 1); // the link did talk after connecting
    // The link works on normally afterwards.
    QCOMPARE(m_link->queueRequest(MSG_CALIB_CONFIG_GET, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_CALIB_CONFIG_GET)), 1, 2000);
}

void TestMorvikComm::memoryCopyTimeoutReportsResult21_data()
{
    QTest::addColumn<quint32>("request");
    QTest::newRow("to external memory") << quint32(MSG_CALIB_FLUID_DATA_TO_EEPROM);
    QTest::newRow("from external memory") << quint32(MSG_CALIB_FLUID_DATA_FROM_EEPROM);
}

void TestMorvikComm::memoryCopyTimeoutReportsResult21()
{
    QFETCH(quint32, request);
    ShiftedClock clock;
    startLink();
    m_link->setClock([&clock] { return clock.now(); });
    QVERIFY(waitConnected());
    m_target->neverAnswer.insert(request);
    QCOMPARE(m_link->queueRequest(request, nullptr), 0);
    QCOMPARE(m_link->queueRequest(MSG_CALIB_CONFIG_GET, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_target->countOf(request), 1, 2000);
    // Well past the 200 ms of ordinary requests: neither resent nor given up.
    QTest::qWait(600);
    QCOMPARE(m_target->countOf(request), 1);
    QCOMPARE(m_rec->countOf(responseId(request)), 0);

    clock.offsetMs += 30000;
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(request)), 1, 2000);
    for (const Delivered &d : qAsConst(m_rec->delivered)) {
        if (d.id == responseId(request))
            QCOMPARE(d.body, QByteArray::fromHex("15000000"));
    }
    // The next request goes out and the connection stays up.
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_CALIB_CONFIG_GET)), 1, 2000);
    QCOMPARE(m_target->countOf(request), 1);
    QCOMPARE(m_rec->connection, QVector<int>{1});
    QCOMPARE(m_link->connected(), 1);
}

void TestMorvikComm::lateAnswerNeverCountsForTheNextRequest()
{
    ShiftedClock clock;
    startLink();
    m_link->setClock([&clock] { return clock.now(); });
    QVERIFY(waitConnected());
    const quint32 request = MSG_CALIB_FLUID_DATA_TO_EEPROM;
    // The first store is answered, but long after the link has given up on it; the second never.
    m_target->delayMs.insert(request, 1500);
    QCOMPARE(m_link->queueRequest(request, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_target->countOf(request), 1, 2000);
    m_target->neverAnswer.insert(request);
    clock.offsetMs += 30001;
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(request)), 1, 2000);
    QCOMPARE(m_link->queueRequest(request, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_target->countOf(request), 2, 2000);
    // The first store's answer arrives while the second is waited for: it answers nothing asked now.
    QTRY_VERIFY_WITH_TIMEOUT(m_target->lastAnswerMs >= m_target->timesOf(request).first() + 1500, 4000);
    QTest::qWait(200);
    QCOMPARE(m_rec->countOf(responseId(request)), 1);
    clock.offsetMs += 30001;
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(request)), 2, 2000);
    for (const Delivered &d : qAsConst(m_rec->delivered)) {
        if (d.id == responseId(request))
            QCOMPARE(d.body, QByteArray::fromHex("15000000"));
    }
    QCOMPARE(m_target->countOf(request), 2);
    QCOMPARE(m_link->connected(), 1);
}

void TestMorvikComm::waitingLostAfterFortySecondsWithoutFrame()
{
    // A stall longer than the waiting limit loses the link before the memory copy's own time-out fires.
    ShiftedClock clock;
    startLink();
    m_link->setClock([&clock] { return clock.now(); });
    QVERIFY(waitConnected());
    m_target->neverAnswer.insert(MSG_CALIB_FLUID_DATA_TO_EEPROM);
    QCOMPARE(m_link->queueRequest(MSG_CALIB_FLUID_DATA_TO_EEPROM, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_target->countOf(MSG_CALIB_FLUID_DATA_TO_EEPROM), 1, 2000);
    QTest::qWait(100);

    clock.offsetMs += 41000;
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->connection.size() >= 2, 2000);
    QCOMPARE(m_rec->connection.at(1), 0);
    QCOMPARE(m_rec->countOf(responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM)), 0);
}

void TestMorvikComm::refusesUnassignedIds_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("expected");
    QTest::newRow("0") << 0u << -1;
    QTest::newRow("6 unassigned") << 6u << -1;
    QTest::newRow("7 unassigned") << 7u << -1;
    QTest::newRow("20 beyond the requests") << 20u << -1;
    QTest::newRow("0x81 a response") << 0x81u << -1;
    QTest::newRow("148 beyond the catalogue") << 148u << -1;
    QTest::newRow("3 no body") << 3u << 0;
    QTest::newRow("8 table index") << 8u << 4;
    QTest::newRow("9 calibration table") << 9u << 944;
    QTest::newRow("18 firmware page") << 18u << 516;
}

void TestMorvikComm::refusesUnassignedIds()
{
    QFETCH(quint32, id);
    QFETCH(int, expected);
    startLink();
    const QByteArray body(1024, '\x5a');
    QCOMPARE(m_link->queueRequest(id, body.constData()), expected);
}

void TestMorvikComm::refusesWhenQueueFull()
{
    m_target->silent = true; // nothing is sent while searching, so the queue only fills
    startLink();
    const QByteArray body(944, '\x11');
    for (int i = 0; i < LinkController::kQueueSlots; ++i)
        QCOMPARE(m_link->queueRequest(MSG_CALIB_TABLE_SET, body.constData()), 944);
    QCOMPARE(m_link->queueRequest(MSG_GET_ID, nullptr), -1);
    QCOMPARE(m_link->queueRequest(MSG_CALIB_TABLE_SET, body.constData()), -1);

    // Connecting empties the queue, so it takes requests again.
    m_target->silent = false;
    QVERIFY(waitConnected());
    QCOMPARE(m_link->queueRequest(MSG_CALIB_CONFIG_GET, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_CALIB_CONFIG_GET)), 1, 2000);
    QCOMPARE(m_target->countOf(MSG_CALIB_TABLE_SET), 0);
}

void TestMorvikComm::latestWaitsForRoomAndOnlyTheNewestIsSent()
{
    startLink();
    QVERIFY(waitConnected());
    const QByteArray force(48, '\x01');
    // Without events the link sends nothing, so these take every free slot.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("transmit queue full, request 3 refused"));
    while (m_link->queueRequest(MSG_GET_ID, nullptr) >= 0) {
    }
    // Not refused: it waits for room, and a newer record takes its place.
    QCOMPARE(m_link->queueLatest(MSG_FORCE_MEASUREMENT_SET, force.constData()), 48);
    QCOMPARE(m_link->queueLatest(MSG_FORCE_MEASUREMENT_SET, force.constData()), 48);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_FORCE_MEASUREMENT_SET)), 1, 10000);
    // With room, a record not yet sent takes the newer body instead of queueing another.
    QCOMPARE(m_link->queueRequest(MSG_GET_ID, nullptr), 0);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(m_link->queueLatest(MSG_FORCE_MEASUREMENT_SET, force.constData()), 48);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_FORCE_MEASUREMENT_SET)), 2, 5000);
    // A record queued the ordinary way (the one that ends forcing at close) is never overwritten.
    QCOMPARE(m_link->queueRequest(MSG_GET_ID, nullptr), 0);
    QCOMPARE(m_link->queueRequest(MSG_FORCE_MEASUREMENT_SET, force.constData()), 48);
    QCOMPARE(m_link->queueLatest(MSG_FORCE_MEASUREMENT_SET, force.constData()), 48);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_FORCE_MEASUREMENT_SET)), 4, 5000);
    QTest::qWait(200);
    QCOMPARE(m_target->countOf(MSG_FORCE_MEASUREMENT_SET), 4);
    QCOMPARE(m_link->queueLatest(kResponseBit | MSG_GET_ID, nullptr), -1);
}

void TestMorvikComm::probingSilentPortDoesNotStallEventLoop()
{
    m_target->silent = true;
    startLink({QStringLiteral("/dev/pelmar-no-such-port"), m_target->portPath()});
    QTest::qWait(50);
    // A probe that blocks stalls every window by 300 ms or more; a loaded machine starving this
    // process now and then spoils a window, so the best of five windows is judged.
    constexpr int kWindows = 5;
    qint64 bestWorstMs = std::numeric_limits<qint64>::max();
    for (int window = 0; window < kWindows && bestWorstMs > 60; ++window) {
        const int probesBefore = m_target->countOf(MSG_GET_ID);
        QElapsedTimer between;
        qint64 worstMs = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, this, [&] { worstMs = qMax(worstMs, between.restart()); });
        between.start();
        beat.start(10);
        QTest::qWait(1500);
        beat.stop();
        // Probes ran meanwhile (each 300 ms long at the least), so a blocking one would show as a gap;
        // how many fit depends on the machine's load (a sanitizer build manages two).
        const int probes = m_target->countOf(MSG_GET_ID) - probesBefore;
        QVERIFY2(probes >= 1, qPrintable(QString("%1 probes").arg(probes)));
        qInfo("longest gap between 10 ms beats while probing: %lld ms", worstMs);
        bestWorstMs = qMin(bestWorstMs, worstMs);
    }
    QCOMPARE(m_link->connected(), 0);
    QVERIFY2(bestWorstMs <= 60, qPrintable(QString("event loop stalled for %1 ms").arg(bestWorstMs)));
}

void TestMorvikComm::slowPortListDoesNotStallEventLoop()
{
    constexpr int kListingMs = 300;
    m_target->silent = true;
    // Shared: a listing may still run when this function has returned.
    auto listings = std::make_shared<QAtomicInt>(0);
    m_link = std::make_unique<LinkController>(nullptr, QStringList{m_target->portPath()});
    // A machine whose udev walk is slow: every listing takes 300 ms wherever it runs.
    m_link->setPortLister([listings] {
        QThread::msleep(kListingMs);
        listings->fetchAndAddRelaxed(1);
        return QList<SystemSerialPort>{};
    });
    m_rec = std::make_unique<Recorder>(m_link.get());
    QElapsedTimer between;
    qint64 worstMs = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, this, [&] { worstMs = qMax(worstMs, between.restart()); });
    between.start();
    beat.start(10);
    // Long enough for a listing at the start and another after the 1 s refresh.
    QTRY_VERIFY_WITH_TIMEOUT(listings->loadRelaxed() >= 2, 10000);
    beat.stop();
    // The named port was probed meanwhile, and no beat waited for a listing.
    QVERIFY(m_target->countOf(MSG_GET_ID) >= 1);
    QVERIFY2(worstMs < kListingMs - 50, qPrintable(QString("event loop stalled for %1 ms").arg(worstMs)));
}

void TestMorvikComm::portInUseIsReportedOnce()
{
    QSerialPort holder(m_target->portPath());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    startLink();
    QTest::qWait(800); // several search rounds
    QCOMPARE(m_link->connected(), 0);
    QCOMPARE(m_rec->messages.size(), 1);
    QVERIFY(m_rec->messages.first().contains(m_target->portPath()));
    holder.close();
    QVERIFY(waitConnected());
    QCOMPARE(m_rec->messages.size(), 1);
}

void TestMorvikComm::morvikCommRelaysTheLink()
{
    MorvikComm comm(nullptr, {QStringLiteral("/dev/pelmar-no-such-port")});
    Recorder rec(&comm);
    QVERIFY(!comm.isVisible());
    comm.setExtraPorts({m_target->portPath()});
    QTRY_COMPARE_WITH_TIMEOUT(comm.connected(), 1, 3000);
    QCOMPARE(rec.connection, QVector<int>{1});
    QCOMPARE(comm.portName(), m_target->portPath());
    QCOMPARE(comm.queueRequest(MSG_HW_CONFIG_GET, nullptr), 0);
    QCOMPARE(comm.queueRequest(6, nullptr), -1);
    QTRY_COMPARE_WITH_TIMEOUT(rec.countOf(responseId(MSG_HW_CONFIG_GET)), 1, 2000);
    QCOMPARE(rec.delivered.last().body, FakeTarget::bodyFor(responseId(MSG_HW_CONFIG_GET)));

    // The firmware updater keeps a silent target alive by restarting the alive timer.
    m_target->silent = true;
    QElapsedTimer silence;
    silence.start();
    while (silence.elapsed() < 4000) {
        comm.restartAliveTimer();
        QTest::qWait(100);
    }
    QCOMPARE(comm.connected(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(comm.connected(), 0, 5000);
    QCOMPARE(rec.connection, (QVector<int>{1, 0}));
}

void TestMorvikComm::againstSimulator_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::newRow("faultless") << QStringList{};
    QTest::newRow("a third of the answers lost") << QStringList{"--drop", "0.3", "--seed", "7"};
    QTest::newRow("a third of the answers corrupted") << QStringList{"--corrupt", "0.3", "--seed", "7"};
}

void TestMorvikComm::againstSimulator()
{
    QFETCH(QStringList, faults);
    const QString simulator = QCoreApplication::applicationDirPath() + QStringLiteral("/pelmar-sim");
    if (!QFileInfo::exists(simulator))
        QSKIP("pelmar-sim is not built");
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(simulator, faults);
    QVERIFY(sim.waitForStarted(5000));
    QVERIFY(sim.waitForReadyRead(5000));
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY2(path.startsWith(QLatin1String("/dev/")), qPrintable(path));

    startLink({path});
    QVERIFY(waitConnected());
    if (faults.isEmpty())
        QVERIFY(m_rec->connectionAtMs.first() < kConnectWithinMs);
    constexpr int kRequests = 10;
    for (int i = 0; i < kRequests; ++i)
        QCOMPARE(m_link->queueRequest(MSG_CALIB_CONFIG_GET, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_CALIB_CONFIG_GET)), kRequests, 15000);
    // Then the idle link keeps the simulator talking.
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_GET_ID)) >= 2, 5000);
    QCOMPARE(m_rec->connection, QVector<int>{1});

    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QTRY_COMPARE_WITH_TIMEOUT(m_link->connected(), 0, 5000);
}

QTEST_MAIN(TestMorvikComm)
#include "tst_morvik_comm.moc"
