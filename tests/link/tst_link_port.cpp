#include "fake_port.h"
#include "frame_bytes.h"
#include "link_recorder.h"

#include "link/frame_codec.h"
#include "link/link_controller.h"
#include "link/message_catalogue.h"
#include "link/port_discovery.h"
#include "link/probe_reply.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(ProbeReply)
Q_DECLARE_METATYPE(ProbeStep)

namespace {

constexpr int kConnectTimeoutMs = 3000;

QByteArray frameOf(quint32 id, const QByteArray &body)
{
    return buildFrame(id, body.constData());
}

} // namespace

// The link on ports made by a test: no pty, no device. Opens fail, writes stall and errors come
// exactly when a test says so.
class TestLinkPort : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qunsetenv(kPortsEnvironmentVariable); }
    void init();
    void cleanup();

    void probeReply_data();
    void probeReply();
    void probeStep_data();
    void probeStep();
    void strangerBytes_data();
    void strangerBytes();
    void errorMidRequest_data();
    void errorMidRequest();
    void stalledWrite();
    void hungPortDoesNotHoldTheSearch();
    void failedOpen_data();
    void failedOpen();
    void burstsWrapTheRing_data();
    void burstsWrapTheRing();

private:
    // A link on fake ports whose clock stands still unless a test moves nowMs.
    void startLink(const QStringList &named, const QList<SystemSerialPort> &systemPorts = {}, bool ownClock = true);
    bool waitConnected() { return QTest::qWaitFor([this] { return m_link->connected() == 1; }, kConnectTimeoutMs); }

    std::unique_ptr<FakeLine> m_line;
    std::unique_ptr<LinkController> m_link;
    std::unique_ptr<Recorder> m_rec;
    qint64 m_nowMs = 0;
};

void TestLinkPort::init()
{
    m_line = std::make_unique<FakeLine>();
    m_nowMs = 0;
}

void TestLinkPort::cleanup()
{
    m_rec.reset();
    m_link.reset();
    m_line.reset();
}

void TestLinkPort::startLink(const QStringList &named, const QList<SystemSerialPort> &systemPorts, bool ownClock)
{
    m_link = std::make_unique<LinkController>(nullptr, named);
    m_link->setPortFactory(m_line->factory());
    // The machine's own ports stay out of it.
    m_link->setPortLister([systemPorts] { return systemPorts; });
    if (ownClock)
        m_link->setClock([this] { return m_nowMs; });
    m_rec = std::make_unique<Recorder>(m_link.get());
}

void TestLinkPort::probeReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("minBytes");
    QTest::addColumn<ProbeReply>("verdict");
    QTest::addColumn<QByteArray>("identity");

    const QByteArray body = FakeLine::bodyFor(responseId(MSG_GET_ID), 3);
    const QByteArray identification = frameOf(responseId(MSG_GET_ID), body);
    const QByteArray markers = QByteArray("*#+").repeated(27).left(bodyLength(responseId(MSG_GET_ID)));
    QByteArray garbled = identification;
    garbled[10] = char(garbled.at(10) ^ 0x01);
    // An identification with no body at all, still a whole checksummed frame.
    const QByteArray bare = rawFrame(le32(responseId(MSG_GET_ID)));
    const QByteArray zeros(bodyLength(responseId(MSG_GET_ID)), '\0');

    QTest::newRow("nothing yet") << QByteArray() << 12 << ProbeReply::Incomplete << QByteArray();
    QTest::newRow("start marker only") << QByteArray("*") << 12 << ProbeReply::Incomplete << QByteArray();
    QTest::newRow("start and identification id") << QByteArray("*\x83", 2) << 12 << ProbeReply::Incomplete << QByteArray();
    QTest::newRow("first half of an identification") << identification.left(identification.size() / 2) << 12
                                                     << ProbeReply::Incomplete << QByteArray();
    QTest::newRow("whole identification") << identification << 12 << ProbeReply::Target << body;
    QTest::newRow("identification, then the start of another frame")
        << identification + QByteArray("*\x81\x00", 3) << 12 << ProbeReply::Target << body;
    QTest::newRow("identification of marker bytes") << frameOf(responseId(MSG_GET_ID), markers) << 12
                                                    << ProbeReply::Target << markers;
    QTest::newRow("noise before the start marker") << QByteArray(1, '\x55') + identification << 12
                                                   << ProbeReply::Stranger << QByteArray();
    QTest::newRow("the probe itself echoed") << buildFrame(MSG_GET_ID) << 12 << ProbeReply::Stranger << QByteArray();
    QTest::newRow("another response, whole") << frameOf(responseId(MSG_CALIB_CONFIG_GET), QByteArray(108, '\x01'))
                                             << 12 << ProbeReply::Stranger << QByteArray();
    QTest::newRow("identification with a wrong checksum") << garbled << 12 << ProbeReply::Stranger << QByteArray();
    QTest::newRow("identification id, not a word multiple") << QByteArray("*\x83" "bc#", 5) << 12
                                                            << ProbeReply::Stranger << QByteArray();
    QTest::newRow("identification id, then noise closed by an end marker")
        << QByteArray("*\x83\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb#", 14) << 12 << ProbeReply::Stranger
        << QByteArray();
    // The least a target must send is a bound of its own: a whole frame shorter than it is no target.
    QTest::newRow("short identification, exactly long enough") << bare << int(bare.size()) << ProbeReply::Target << zeros;
    QTest::newRow("short identification, one byte short") << bare << int(bare.size()) + 1 << ProbeReply::Stranger
                                                          << QByteArray();
}

void TestLinkPort::probeReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, minBytes);
    QFETCH(ProbeReply, verdict);
    QFETCH(QByteArray, identity);
    FrameDelivery delivery;
    QCOMPARE(judgeProbeReply(reply, minBytes, delivery), verdict);
    QCOMPARE(delivery.ready, verdict == ProbeReply::Target);
    if (verdict == ProbeReply::Target) {
        QCOMPARE(delivery.id, quint32(responseId(MSG_GET_ID)));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(delivery.body.data()), identity.size()), identity);
    }
}

void TestLinkPort::probeStep_data()
{
    QTest::addColumn<ProbeReply>("reply");
    QTest::addColumn<qint64>("sinceMs");
    QTest::addColumn<ProbeStep>("step");
    constexpr qint64 discard = LinkController::kProbeDiscardMs;
    constexpr qint64 collect = LinkController::kProbeWriteMs + LinkController::kProbeCollectMs;
    QTest::newRow("target at once") << ProbeReply::Target << qint64(0) << ProbeStep::Found;
    QTest::newRow("target late") << ProbeReply::Target << collect + 500 << ProbeStep::Found;
    QTest::newRow("stranger at once") << ProbeReply::Stranger << qint64(0) << ProbeStep::SkipStranger;
    QTest::newRow("stranger, last moment of skipping") << ProbeReply::Stranger << discard - 1 << ProbeStep::SkipStranger;
    QTest::newRow("stranger, skipping over") << ProbeReply::Stranger << discard << ProbeStep::NoTarget;
    QTest::newRow("incomplete after skipping") << ProbeReply::Incomplete << discard + 1 << ProbeStep::Collect;
    QTest::newRow("incomplete, last moment") << ProbeReply::Incomplete << collect - 1 << ProbeStep::Collect;
    QTest::newRow("incomplete, time is up") << ProbeReply::Incomplete << collect << ProbeStep::NoTarget;
}

void TestLinkPort::probeStep()
{
    QFETCH(ProbeReply, reply);
    QFETCH(qint64, sinceMs);
    QFETCH(ProbeStep, step);
    QCOMPARE(nextProbeStep(reply, sinceMs, LinkController::kProbeDiscardMs,
                           LinkController::kProbeWriteMs + LinkController::kProbeCollectMs),
             step);
}

void TestLinkPort::strangerBytes_data()
{
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<int>("skipped");
    QTest::newRow("noise, then a frame") << QByteArray("\x55\x55*\x83") << 2;
    // A start marker that opened a stranger frame goes too, up to the next one.
    QTest::newRow("a stranger frame, then a frame") << QByteArray("*\x81\x01#*\x83") << 4;
    QTest::newRow("noise only") << QByteArray("\x55\x55\x55") << 3;
    QTest::newRow("a lone start marker") << QByteArray("*") << 1;
}

void TestLinkPort::strangerBytes()
{
    QFETCH(QByteArray, pending);
    QFETCH(int, skipped);
    QCOMPARE(::strangerBytes(pending), skipped);
}

void TestLinkPort::errorMidRequest_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<bool>("gone");
    // A vanished device shows as either; both mean the port is gone.
    QTest::newRow("read error") << QSerialPort::ReadError << true;
    QTest::newRow("resource error") << QSerialPort::ResourceError << true;
    // The port is still there: the request's time-out and resend deal with it.
    QTest::newRow("write error") << QSerialPort::WriteError << false;
    QTest::newRow("time-out") << QSerialPort::TimeoutError << false;
    QTest::newRow("unknown error") << QSerialPort::UnknownError << false;
}

void TestLinkPort::errorMidRequest()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(bool, gone);
    const QString path = QStringLiteral("/dev/pelmar-fake-0");
    startLink({path});
    QVERIFY(waitConnected());
    m_line->answering = false;
    QCOMPARE(m_link->queueRequest(MSG_HW_CONFIG_GET, nullptr), 0);
    QTRY_COMPARE(m_line->countOf(MSG_HW_CONFIG_GET), 1);
    FakePort *port = m_line->port();
    QVERIFY(port);
    // The held request stays unanswered; whatever is asked from now on is answered (the clock stands
    // still, so a probe of a new port would wait for its answer for ever).
    m_line->answering = true;
    const QString reason = QStringLiteral("Input/output error");
    if (gone)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("port \"%1\" gone: .*\"%2\"").arg(path, reason)));
    // Counted before the failure: the new search may open a port before the loss is seen here.
    const int opens = m_line->openAttempts.size();
    port->fail(error, reason);

    if (gone) {
        // The search may find the target again before the loss is seen here.
        QTRY_VERIFY_WITH_TIMEOUT(m_rec->connection.size() >= 2, 1000);
        QCOMPARE(m_rec->connection.mid(0, 2), (QVector<int>{1, 0}));
        QCOMPARE(m_rec->portAtChange.at(1), QString());
        QCOMPARE(m_line->closes, 1);
        // Nothing the user can act on: the window shows the loss through the connection, not a message.
        QVERIFY(m_rec->messages.isEmpty());
        // The search goes on, on a new port.
        QVERIFY(waitConnected());
        QVERIFY(m_line->openAttempts.size() > opens);
        QCOMPARE(m_rec->connection, (QVector<int>{1, 0, 1}));
    } else {
        QTest::qWait(300);
        QCOMPARE(m_rec->connection, QVector<int>{1});
        QCOMPARE(m_line->closes, 0);
        // The unanswered request is sent again after its time-out and answered on the same port.
        m_nowMs += responseTimeout(MSG_HW_CONFIG_GET) + 1;
        QTRY_COMPARE(m_rec->countOf(responseId(MSG_HW_CONFIG_GET)), 1);
        QCOMPARE(m_line->countOf(MSG_HW_CONFIG_GET), 2);
        QCOMPARE(m_line->port(), port);
        QCOMPARE(m_rec->connection, QVector<int>{1});
    }
}

// The request's bytes never leave: the link neither writes more behind them nor resends, and lets
// the connection go at the alive limit, then finds the target again on a new port.
void TestLinkPort::stalledWrite()
{
    startLink({QStringLiteral("/dev/pelmar-fake-0")});
    QVERIFY(waitConnected());
    m_line->stallWrites = true;
    QCOMPARE(m_link->queueRequest(MSG_HW_CONFIG_GET, nullptr), 0);
    QCOMPARE(m_link->queueRequest(MSG_CALIB_CONFIG_GET, nullptr), 0);
    QTRY_VERIFY(m_line->port()->bytesToWrite() > 0);
    FakePort *stalled = m_line->port();
    // This port keeps what it holds; a new port writes freely (the clock stands still, so a probe
    // that never left would be waited for for ever).
    m_line->stallWrites = false;

    // Well past every request time-out, but not past the alive limit.
    m_nowMs = LinkController::kAliveLossMs;
    QTest::qWait(300);
    QCOMPARE(m_link->connected(), 1);
    QCOMPARE(stalled->bytesToWrite(), qint64(buildFrame(MSG_HW_CONFIG_GET).size()));
    QCOMPARE(m_line->countOf(MSG_HW_CONFIG_GET), 0);

    const int opens = m_line->openAttempts.size();
    m_nowMs = LinkController::kAliveLossMs + 1;
    // The search may find the target again before the loss is seen here.
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->connection.size() >= 2, 1000);
    QCOMPARE(m_rec->connection.mid(0, 2), (QVector<int>{1, 0}));
    QCOMPARE(m_line->closes, 1);

    QVERIFY(waitConnected());
    QCOMPARE(m_rec->connection, (QVector<int>{1, 0, 1}));
    QVERIFY(m_line->openAttempts.size() > opens);
    // What was queued on the lost connection is not sent on the new one.
    QTest::qWait(200);
    QCOMPARE(m_line->countOf(MSG_HW_CONFIG_GET), 0);
    QCOMPARE(m_line->countOf(MSG_CALIB_CONFIG_GET), 0);
}

// A port that opens but whose writes never leave (a hung adapter) has the probe's time, like a
// silent one, and the search goes on to the next port.
void TestLinkPort::hungPortDoesNotHoldTheSearch()
{
    const QString hung = QStringLiteral("/dev/pelmar-fake-hung");
    const QString good = QStringLiteral("/dev/pelmar-fake-0");
    m_line->hungPaths.insert(hung);
    // The probe's time runs out by the real clock.
    startLink({hung, good}, {}, false);
    QVERIFY(waitConnected());
    QCOMPARE(m_link->portName(), good);
    QCOMPARE(m_line->openAttempts.first(), hung);
    QCOMPARE(m_rec->messages, QStringList{QStringLiteral("No target answers on %1.").arg(hung)});
    // Only the good port's probe reached a target.
    QCOMPARE(m_line->requests, QVector<quint32>{MSG_GET_ID});
}

void TestLinkPort::failedOpen_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QStringList>("messages");

    const QString missing = QStringLiteral("/nonexistent-pelmar/ttyUSB7");
    // A device file everyone may read and write, so the failure is the port's, not the file's.
    const QString device = QStringLiteral("/dev/null");
    const QString system = QStringLiteral("/nonexistent-pelmar/ttyUSB8");
    QTest::newRow("named, no such device")
        << missing << true << QSerialPort::DeviceNotFoundError << QStringLiteral("No such file or directory")
        << QStringList{QStringLiteral("Cannot open %1: no such device. Check the port name and the cable.").arg(missing)};
    QTest::newRow("named, in use")
        << device << true << QSerialPort::PermissionError << QStringLiteral("Permission denied")
        << QStringList{QStringLiteral("Cannot open %1: it is in use by another program.").arg(device)};
    QTest::newRow("named, the port's own reason")
        << device << true << QSerialPort::OpenError << QStringLiteral("Device or resource busy")
        << QStringList{QStringLiteral("Cannot open %1: Device or resource busy.").arg(device)};
    QTest::newRow("system port, no permission")
        << system << false << QSerialPort::PermissionError << QStringLiteral("Permission denied")
        << QStringList{QStringLiteral("Cannot open %1: permission denied. Add your user to the dialout group "
                                      "(sudo usermod -aG dialout $USER) and log in again.").arg(system)};
    QTest::newRow("system port, vanished")
        << system << false << QSerialPort::DeviceNotFoundError << QStringLiteral("No such file or directory")
        << QStringList{};
}

// A port that does not open is told about once, however many rounds the search makes, and the
// search goes on to the next port.
void TestLinkPort::failedOpen()
{
    QFETCH(QString, path);
    QFETCH(bool, named);
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(QString, errorText);
    QFETCH(QStringList, messages);
    // The converter is on a system port that is not named, so its silence is not told.
    const QString good = QStringLiteral("/nonexistent-pelmar/ttyUSB0");
    QList<SystemSerialPort> systemPorts;
    if (!named)
        systemPorts.append({QStringLiteral("ttyUSB8"), path});
    systemPorts.append({QStringLiteral("ttyUSB0"), good});
    m_line->openFailures.insert(path, {error, errorText});
    m_line->answering = false;
    // Silent probes end by the real clock, so the search makes its rounds.
    startLink(named ? QStringList{path} : QStringList{}, systemPorts, false);

    QTRY_VERIFY_WITH_TIMEOUT(m_line->openAttempts.count(path) >= 3, 10000);
    QVERIFY(m_line->openAttempts.contains(good));
    QCOMPARE(m_rec->messages, messages);
    QCOMPARE(m_link->connected(), 0);

    m_line->answering = true;
    QVERIFY(waitConnected());
    QCOMPARE(m_link->portName(), good);
    QCOMPARE(m_rec->messages, messages);
}

void TestLinkPort::burstsWrapTheRing_data()
{
    QTest::addColumn<int>("burstBytes");
    QTest::addColumn<int>("noiseBytes");
    QTest::newRow("1000-byte bursts") << 1000 << 0;
    // More than the ring holds arrives at once: the rest waits in the port until the ring has room.
    QTest::newRow("1 KB bursts, and once a ring and more of noise with an answer")
        << 1024 << LinkController::kRingBytes + 7000;
}

// Answers, 64 KB and more of them, arrive in bursts that start and end anywhere in a frame, so
// frames straddle the end of the receive ring; every one must arrive whole, each request asked once.
void TestLinkPort::burstsWrapTheRing()
{
    QFETCH(int, burstBytes);
    QFETCH(int, noiseBytes);
    constexpr int kAnswers = 72;
    constexpr int kQueued = 4;
    m_line->burstBytes = burstBytes;
    if (noiseBytes > 0)
        m_line->noiseBefore.insert(10, QByteArray(noiseBytes, '\x55'));
    startLink({QStringLiteral("/dev/pelmar-fake-0")});
    QVERIFY(waitConnected());
    const qint64 probeBytes = m_line->answerBytes;

    int asked = 0;
    const auto ask = [&] {
        const QByteArray index = le32(quint32(asked % 5));
        QCOMPARE(m_link->queueRequest(MSG_CALIB_TABLE_GET, index.constData()), 4);
        ++asked;
    };
    QObject asking; // the connection ends with this function
    connect(m_link.get(), &LinkController::sig_DataReceived, &asking, [&](unsigned int id, unsigned char *) {
        if (id == responseId(MSG_CALIB_TABLE_GET) && asked < kAnswers)
            ask();
    });
    for (int i = 0; i < kQueued; ++i)
        ask();
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->countOf(responseId(MSG_CALIB_TABLE_GET)), kAnswers, 60000);

    QVERIFY2(m_line->answerBytes - probeBytes >= 2 * LinkController::kRingBytes,
             qPrintable(QString("only %1 bytes of answers").arg(m_line->answerBytes - probeBytes)));
    QVector<QByteArray> sent;
    for (int i = 0; i < m_line->answerIds.size(); ++i) {
        if (m_line->answerIds[i] == responseId(MSG_CALIB_TABLE_GET))
            sent.append(m_line->answerBodies[i]);
    }
    QVector<QByteArray> arrived;
    for (const Delivered &d : qAsConst(m_rec->delivered)) {
        if (d.id == responseId(MSG_CALIB_TABLE_GET))
            arrived.append(d.body);
    }
    QCOMPARE(arrived.size(), kAnswers);
    for (int i = 0; i < kAnswers; ++i)
        QVERIFY2(arrived[i] == sent[i], qPrintable(QString("answer %1 differs").arg(i)));
    QCOMPARE(m_line->countOf(MSG_CALIB_TABLE_GET), kAnswers);
    QCOMPARE(m_rec->connection, QVector<int>{1});
}

QTEST_GUILESS_MAIN(TestLinkPort)
#include "tst_link_port.moc"
