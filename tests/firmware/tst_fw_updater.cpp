/*
 * Tests an updater that sends a 512000-byte firmware image to a converter page by page, optionally
 * reads a configuration backup first, then sends an activation request with the image sum and
 * waits for the converter to restart. FakeLink keeps every queued request together with its
 * completion, and tests answer those requests later, out of order or after the updater is gone.
 * There is no real timer or clock: init hands the updater a clock that returns m_now, and tick
 * advances m_now and calls the timer slot by hand. runUntil drives whole phases by answering page
 * writes and activations as they appear, and answerBackupRead answers the backup read's requests
 * by message type. Both advance the shared m_answered index, so each request is answered at most
 * once.
 */
#include "firmware/fw_updater.h"
#include "link/message_catalogue.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Long enough that only the test's own ticks run the updater.
constexpr int kManualTickMs = 3600 * 1000;
// Handed to setTiming as the restart wait, so "restart, silent" ends after exactly this much
// quiet, and its reason states it as 40 s.
constexpr qint64 kTestRestartWaitMs = 40000;
// Device id in every GET_ID answer; the backup file name starts with it ("4711_...").
constexpr quint32 kDeviceId = 4711;

// One request as the updater queued it, with a copy of its body.
struct Sent {
    quint32 id;
    QByteArray body;
    LinkCompletion done; // how the updater hears this request's answer
};

// The link as the updater sees it: requests kept with how they are to be answered; nothing is sent.
struct FakeLink : TargetLink {
    // Returned by connected(); a test sets kLost to make the link report a lost connection.
    int connectedFlag = kConnected;
    QVector<Sent> sent;
    // Count the updater's calls to restartAliveTimer and restartIdleTimer, so tests can tell when
    // it holds the link's loss detection off.
    int aliveRestarts = 0;
    int idleRestarts = 0;

    int connected() const override { return connectedFlag; }
    using TargetLink::queueRequest;
    // The copy length is bodyLength(id), floored at zero, and the same length is returned; a null
    // body is recorded as empty.
    int queueRequest(quint32 id, const void *body, LinkCompletion done) override
    {
        const int length = qMax(0, bodyLength(id));
        sent.append({id, QByteArray(static_cast<const char *>(body), body ? length : 0), std::move(done)});
        return length;
    }
    // The updater never forces inputs.
    int queueLatest(quint32, const void *) override { return -1; }
    void restartAliveTimer() override { ++aliveRestarts; }
    void restartIdleTimer() override { ++idleRestarts; }
    // Returns an empty connection, so answers reach the updater only through completions or direct
    // slot calls.
    QMetaObject::Connection watchAnswers(QObject *, AnswerWatcher) override { return {}; }
    // Answers request `index` as the link would; the answer may queue the next request at once.
    void answer(int index, const QByteArray &body)
    {
        // Taken by value because the completion may queue the next request, which appends to
        // `sent` and may reallocate it; a reference would then dangle.
        const Sent request = sent.at(index);
        QVERIFY(request.done);
        request.done(LinkReply::fromAnswer(request.id, reinterpret_cast<const unsigned char *>(body.constData())));
    }
    // A page write carries its image offset in its first three body bytes, little-endian; for
    // example bytes 00 F3 07 give 0x07F300, page 999's offset 511488.
    QVector<int> pageOffsets() const
    {
        QVector<int> offsets;
        for (const Sent &s : sent) {
            if (s.id == MSG_FIRMWARE_UPDATE_WRITE_PAGE)
                offsets.append(int(quint8(s.body[0]) | quint8(s.body[1]) << 8 | quint8(s.body[2]) << 16));
        }
        return offsets;
    }
    int count(quint32 id) const
    {
        int n = 0;
        for (const Sent &s : sent)
            n += s.id == id ? 1 : 0;
        return n;
    }
};

// 1000 erased pages of 512 bytes (0xFF), with each listed page filled with `fill`. A listed page
// past 999 would grow the array instead.
QByteArray imageWithPages(const QVector<int> &pages, char fill = '\0')
{
    QByteArray image(512000, char(0xFF));
    for (int page : pages)
        image.replace(page * 512, 512, QByteArray(512, fill));
    return image;
}

// Four bytes, least significant first: le32(0xFFFE0C00) is 00 0C FE FF.
QByteArray le32(quint32 value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char(value >> (8 * i)));
    return bytes;
}

// The record's raw bytes, used as an answer body the way the link would deliver them.
template <typename Record>
QByteArray bodyOf(const Record &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof(Record)));
}

} // namespace

class TestFWUpdater : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void onlyNonEmptyPagesAreSentInOrder();
    void failedPageWriteStillAdvances();
    void unansweredPageIsSentAgain();
    void answerNoLongerAwaitedIsIgnored();
    void answerAfterTheUpdaterIsGoneIsDropped();
    void silentConverterEndsTheUpdate_data();
    void silentConverterEndsTheUpdate();
    void activation_data();
    void activation();
    void unansweredActivationIsSentAgain();
    void restartWait();
    void stopEndsAnyStep_data();
    void stopEndsAnyStep();
    void backupBeforeFirstPage();
    void backupProblems_data();
    void backupProblems();

private:
    void tick(int count = 1);
    // Ticks until `done` holds, answering every request as the target would; false after `limit` ticks.
    bool runUntil(const std::function<bool()> &done, int limit = 5000, quint32 pageResult = 0,
                  bool answerActivation = true);
    // Answers the backup read's requests; without the fluid tables when `partly`.
    void answerBackupRead(bool partly = false);

    // Fake clock, read by the updater through the lambda set in init; only tick and direct
    // additions move it.
    qint64 m_now = 0;
    FakeLink m_link;
    std::unique_ptr<FWUpdater> m_updater;
    // Index of the first request in m_link.sent that no helper has answered yet; runUntil and
    // answerBackupRead both advance it.
    int m_answered = 0;
    // Zero-initialised reply passed straight to OnMorvikcomResponse; tests set `result` to try
    // refusals.
    qv__pc_link__result_t m_result{0};
};

// Each test starts from t = 1000 ms with an empty link and a new updater bound to it.
void TestFWUpdater::init()
{
    m_now = 1000;
    m_link = FakeLink();
    m_answered = 0;
    m_updater = std::make_unique<FWUpdater>();
    m_updater->setClock([this] { return m_now; });
    // The first value sets the updater's own timer interval; at an hour it never fires during a
    // test, so only tick and runUntil drive the updater.
    m_updater->setTiming(kManualTickMs, kTestRestartWaitMs);
    m_updater->bindLink(m_link);
}

void TestFWUpdater::cleanup()
{
    // Destroys this test's updater before the next init builds another.
    m_updater.reset();
}

// Each call moves time on by one timer period before invoking the slot, as the real timer would.
void TestFWUpdater::tick(int count)
{
    for (int i = 0; i < count; ++i) {
        m_now += FWUpdater::kTickMs;
        m_updater->onTimerUpdateTimeOut();
    }
}

// Page writes are answered with `pageResult`, activations with 0 when `answerActivation` is set;
// backup requests stay unanswered. `done` is checked before each tick, so a true start costs no
// tick.
bool TestFWUpdater::runUntil(const std::function<bool()> &done, int limit, quint32 pageResult, bool answerActivation)
{
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        tick();
        // Answer what was queued since the last tick, as the link would deliver it.
        while (m_answered < m_link.sent.size()) {
            const int index = m_answered++;
            const quint32 id = m_link.sent.at(index).id;
            if (id == MSG_FIRMWARE_UPDATE_WRITE_PAGE || (answerActivation && id == MSG_FIRMWARE_UPDATE_ACTIVATE))
                m_link.answer(index, le32(id == MSG_FIRMWARE_UPDATE_WRITE_PAGE ? pageResult : 0));
        }
    }
    return done();
}

void TestFWUpdater::onlyNonEmptyPagesAreSentInOrder()
{
    // Pages 0, 2 and 999 hold zeros; page 1 keeps one erased byte less than a full page.
    QByteArray image = imageWithPages({0, 2, 999});
    // Byte 100 of page 1 (offset 612) becomes 0x12, so page 1 is no longer erased and must be
    // sent.
    image[512 + 100] = 0x12;
    m_updater->setImage(image);
    QSignalSpy progress(m_updater.get(), &FWUpdater::sig_progress);
    m_updater->start();
    const qint64 started = m_now;
    // Activation is left unanswered so the updater stays where it is once the activation request
    // exists.
    QVERIFY(runUntil([this] { return m_link.count(MSG_FIRMWARE_UPDATE_ACTIVATE) > 0; }, 5000, 0, false));
    // Each answer sends the next page at once and erased pages cost nothing: one tick for 1000 pages.
    QCOMPARE(m_now - started, qint64(FWUpdater::kTickMs));
    // Pages 0, 1, 2 and 999 are the non-erased ones; the other 996 are skipped.
    QCOMPARE(m_updater->pagesToSend(), 4);

    QCOMPARE(m_link.pageOffsets(), (QVector<int>{0, 512, 1024, 999 * 512}));
    for (const Sent &s : m_link.sent) {
        if (s.id != MSG_FIRMWARE_UPDATE_WRITE_PAGE)
            continue;
        const int offset = int(quint8(s.body[0]) | quint8(s.body[1]) << 8 | quint8(s.body[2]) << 16);
        // Four header bytes, whose first three hold the offset, followed by the 512 page bytes.
        QCOMPARE(s.body.size(), 516);
        QVERIFY(s.body.mid(4) == image.mid(offset, 512));
    }
    // 128 words of 0xFFFFFFFF became 0 three times; page 1 lost 0xED in one byte.
    const QByteArray activation = m_link.sent.last().body;
    // Erased sum 0xFFFE0C00 plus 384 for three zeroed pages of 128 words gives 0xFFFE0D80; 0xFF
    // becoming 0x12 in the low byte of a word removes 0xED more.
    QCOMPARE(activation.toHex(), le32(0xFFFE0D80u - 0xEDu).toHex());
    // The bar reached 99 % on the last page and was shown throughout.
    QCOMPARE(progress.last().at(0).toInt(), 99);
    QVERIFY(progress.last().at(1).toBool());
    // The link's own loss detection and keep-alive stay untouched while the pages go out.
    QCOMPARE(m_link.aliveRestarts, 0);
    QCOMPARE(m_link.idleRestarts, 0);
}

void TestFWUpdater::failedPageWriteStillAdvances()
{
    // Every page write is answered with result 7; the offsets show all three pages still go out,
    // in order.
    m_updater->setImage(imageWithPages({3, 4, 5}));
    m_updater->start();
    QVERIFY(runUntil([this] { return m_link.count(MSG_FIRMWARE_UPDATE_ACTIVATE) > 0; }, 5000, 7));
    QCOMPARE(m_link.pageOffsets(), (QVector<int>{3 * 512, 4 * 512, 5 * 512}));
}

void TestFWUpdater::unansweredPageIsSentAgain()
{
    m_updater->setImage(imageWithPages({1, 2}));
    m_updater->start();
    // The updater prepares, skips page 0 and sends page 1, all within one tick.
    tick(); // prepare, skip page 0, send page 1
    QCOMPARE(m_link.pageOffsets(), QVector<int>{512});
    // The next tick lands exactly kPageResendMs after the send, and the page is not resent, so a
    // resend needs strictly more time than that.
    m_now += FWUpdater::kPageResendMs - FWUpdater::kTickMs;
    tick();
    QCOMPARE(m_link.pageOffsets(), QVector<int>{512});
    // Two more milliseconds put the elapsed time past the limit; two ticks are run before the
    // resend is checked.
    m_now += 2;
    tick(2);
    QCOMPARE(m_link.pageOffsets(), (QVector<int>{512, 512}));
    // A zero result delivered directly through this slot counts as page 1's acknowledgement, so
    // page 2 (offset 1024) follows.
    m_updater->OnMorvikcomResponse(&m_result);
    tick(2);
    QCOMPARE(m_link.pageOffsets(), (QVector<int>{512, 512, 1024}));
}

void TestFWUpdater::answerNoLongerAwaitedIsIgnored()
{
    m_updater->setImage(imageWithPages({1, 2}));
    m_updater->start();
    tick(); // page 1 goes out
    // Past the resend time, so the next ticks repeat page 1.
    m_now += FWUpdater::kPageResendMs + 1;
    tick(2); // and again, unanswered
    QCOMPARE(m_link.pageOffsets(), (QVector<int>{512, 512}));
    // The first send's answer is page 1's all the same: page 2 follows.
    m_link.answer(0, le32(0));
    QCOMPARE(m_link.pageOffsets(), (QVector<int>{512, 512, 1024}));
    // The repeat's answer comes late, while page 2 is awaited: it must not count for page 2.
    m_link.answer(1, le32(0));
    tick(2);
    QCOMPARE(m_link.pageOffsets(), (QVector<int>{512, 512, 1024}));
    QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_ACTIVATE), 0);
    QCOMPARE(m_updater->step(), int(FWUpdater::AwaitPage));
    // A loss ends nothing by itself (the link's connected flag does); it is no answer either.
    m_link.sent.at(2).done(LinkReply::lost(MSG_FIRMWARE_UPDATE_WRITE_PAGE));
    tick();
    QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_ACTIVATE), 0);
    // The real answer to the page 2 request still completes the last page and queues the
    // activation at once.
    m_link.answer(2, le32(0));
    QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_ACTIVATE), 1);
}

void TestFWUpdater::answerAfterTheUpdaterIsGoneIsDropped()
{
    // The backup writer records what it is given; it stays default if the writer never runs.
    QTemporaryDir dir;
    TargetSet written;
    m_updater->setBackup([&](const TargetSet &set, const QString &) { written = set; return QString(); }, dir.path(),
                         nullptr);
    m_updater->setImage(imageWithPages({0}));
    m_updater->start();
    tick(2);
    // 13 backup requests: identification, hardware and calibration configuration, and five
    // calibration and five fluid tables.
    QCOMPARE(m_link.sent.size(), 13);
    // The window deletes the updater of a stopped update while its backup read is still queued.
    m_updater.reset();
    answerBackupRead();
    // Every completion was still called after the reset; none of them may reach the destroyed
    // updater.
    QCOMPARE(m_answered, 13);
    // The answers carried masterCode 0x7F, so 0 means the writer was never called.
    QCOMPARE(written.hwConfig.masterCode, 0u);
}

void TestFWUpdater::silentConverterEndsTheUpdate_data()
{
    QTest::addColumn<int>("step");    // where the converter falls silent
    QTest::addColumn<bool>("lost");   // the link declares it lost (else it only stays silent)
    QTest::addColumn<qint64>("quietMs"); // how long nothing comes before the update ends
    QTest::addColumn<QString>("reason");

    // Silent rows end after the step's own limit: kBackupReadMs for the backup read,
    // kSilenceLimitMs for pages and activation, the restart wait for the restart.
    const qint64 bound = FWUpdater::kSilenceLimitMs;
    const QString pages = QStringLiteral("at page 2 of 3; it keeps its old firmware until an image is activated");
    const QString backup = QStringLiteral(" while its configuration was read for the backup; nothing was flashed, it keeps its firmware");
    const QString activation = QStringLiteral(" when the new firmware was to be activated; whether it took the new image "
                                              "shows when it answers again (its firmware version)");
    QTest::newRow("backup read, silent") << int(FWUpdater::AwaitBackup) << false << FWUpdater::kBackupReadMs
                                         << QStringLiteral("the converter stopped answering") + backup;
    QTest::newRow("backup read, lost") << int(FWUpdater::AwaitBackup) << true << qint64(0)
                                       << QStringLiteral("the connection to the converter was lost") + backup;
    QTest::newRow("pages, silent") << int(FWUpdater::AwaitPage) << false << bound
                                   << QStringLiteral("the converter stopped answering ") + pages;
    QTest::newRow("pages, lost") << int(FWUpdater::AwaitPage) << true << qint64(0)
                                 << QStringLiteral("the connection to the converter was lost ") + pages;
    QTest::newRow("activation, silent") << int(FWUpdater::AwaitActivation) << false << bound
                                        << QStringLiteral("the converter stopped answering") + activation;
    QTest::newRow("activation, lost") << int(FWUpdater::AwaitActivation) << true << qint64(0)
                                      << QStringLiteral("the connection to the converter was lost") + activation;
    // The link reports loss only after 9000 ms of silence; this row expects the silence wording,
    // not the loss wording.
    QTest::newRow("pages, silent until the link drops it") << int(FWUpdater::AwaitPage) << true << qint64(9000)
                                                           << QStringLiteral("the converter stopped answering ") + pages;
    QTest::newRow("restart, silent") << int(FWUpdater::RestartWait) << false << kTestRestartWaitMs
                                     << QStringLiteral("the converter did not answer within 40 s after the new firmware was activated");
    // The loss comes 1450 ms after activation, plus the advance of the tick that notices it; the
    // reason reports this as 1.5 s.
    QTest::newRow("restart, lost after 1.5 s")
        << int(FWUpdater::RestartWait) << true << qint64(0)
        << QStringLiteral("the connection to the converter was lost 1.5 s after the new firmware was activated, "
                          "before it answered with it");
}

void TestFWUpdater::silentConverterEndsTheUpdate()
{
    QFETCH(int, step);
    QFETCH(bool, lost);
    QFETCH(qint64, quietMs);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    // The ask callback would allow going on, yet a silent or lost backup read still ends the
    // update with no page sent.
    if (step == FWUpdater::AwaitBackup)
        m_updater->setBackup([](const TargetSet &, const QString &) { return QString(); }, dir.path(),
                             [](const QString &) { return true; });
    m_updater->setImage(imageWithPages({0, 1, 5}));
    QSignalSpy stopped(m_updater.get(), &FWUpdater::sig_stopped);
    QSignalSpy running(m_updater.get(), &FWUpdater::sig_updateStart);
    QSignalSpy finished(m_updater.get(), &FWUpdater::sig_finished);
    const qint64 startedAt = m_now;
    m_updater->start();
    // The backup read is queued on the first tick; for pages, the first tick sends page 0 and the
    // direct acknowledgement sends the next page.
    if (step == FWUpdater::AwaitBackup) {
        tick();
    } else if (step == FWUpdater::AwaitPage) {
        tick();
        m_updater->OnMorvikcomResponse(&m_result); // page 1 acknowledged, page 2 goes out and stays unanswered
    } else {
        // Activation is left unanswered when resting in AwaitActivation and answered when the
        // target is RestartWait.
        QVERIFY(runUntil([this, step] { return m_updater->step() == step; }, 5000, 0, step != FWUpdater::AwaitActivation));
    }
    QCOMPARE(m_updater->step(), step);
    // The last answer (or the start, for the backup read) opens the quiet time.
    const qint64 quietFrom = step == FWUpdater::AwaitBackup ? startedAt : m_now;
    const int sentBefore = m_link.sent.size();

    if (lost) {
        // Rows with quietMs 0 lose the link 1450 ms in; the 9000 ms row waits that long first.
        m_now += quietMs > 0 ? quietMs : 1450;
        m_link.connectedFlag = TargetLink::kLost;
        tick();
    } else {
        // Just within the bound the update still waits (resending what the link lets it resend) ...
        m_now = quietFrom + quietMs - FWUpdater::kTickMs;
        tick();
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(m_updater->step(), step);
        m_now += 1;
        tick();
    }
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.first().at(0).toString(), reason);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_updater->step(), int(FWUpdater::Stopped));
    QVERIFY(!m_updater->timerActive());
    // The last updateStart signal reports false, so the update is reported as no longer running.
    QCOMPARE(running.last().at(0).toBool(), false);
    // Nothing more goes out after the end, and no page ever follows a failed backup read.
    const int sentAtEnd = m_link.sent.size();
    tick(10);
    QCOMPARE(m_link.sent.size(), sentAtEnd);
    // A loss ends the update on the same tick, before anything could be resent.
    if (lost)
        QCOMPARE(sentAtEnd, sentBefore);
    if (step == FWUpdater::AwaitBackup)
        QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_WRITE_PAGE), 0);
    // Only the restart wait holds the link's loss detection off.
    if (step != FWUpdater::RestartWait)
        QCOMPARE(m_link.aliveRestarts, 0);
    QCOMPARE(m_link.idleRestarts, 0);
}

void TestFWUpdater::activation_data()
{
    QTest::addColumn<quint32>("result");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("failures");

    QTest::newRow("accepted") << 0u << int(FWUpdater::RestartWait) << 0;
    QTest::newRow("checksum refused") << 4u << int(FWUpdater::Stopped) << 1;
}

void TestFWUpdater::activation()
{
    QFETCH(quint32, result);
    QFETCH(int, step);
    QFETCH(int, failures);

    // An all-erased image: no page is sent and the activation carries the erased sum.
    m_updater->setImage(QByteArray(512000, char(0xFF)));
    QSignalSpy failed(m_updater.get(), &FWUpdater::sig_activationFailed);
    m_updater->start();
    QVERIFY(runUntil([this] { return m_updater->step() == FWUpdater::AwaitActivation; }, 5000, 0, false));
    QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_WRITE_PAGE), 0);
    // le32(0xFFFE0C00), the sum of 128000 erased words.
    QCOMPARE(m_link.sent.last().body.toHex(), QByteArray("000cfeff"));
    m_result.result = result;
    // A zero result accepts the image; a non-zero one is taken as refused, and the "checksum
    // refused" row uses 4.
    m_updater->OnMorvikcomResponse(&m_result);
    tick();
    QCOMPARE(m_updater->step(), step);
    QCOMPARE(failed.count(), failures);
    // A refused image leaves the updater ticking until "Stop", but it no longer holds the link up.
    QVERIFY(m_updater->timerActive());
    const int alive = m_link.aliveRestarts;
    tick(3);
    QCOMPARE(m_link.aliveRestarts - alive, failures ? 0 : 3);
    QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_ACTIVATE), 1);
}

void TestFWUpdater::unansweredActivationIsSentAgain()
{
    m_updater->setImage(QByteArray(512000, char(0xFF)));
    m_updater->start();
    QVERIFY(runUntil([this] { return m_updater->step() == FWUpdater::AwaitActivation; }, 5000, 0, false));
    // As with pages, exactly kActivationResendMs after the send is not enough for a resend; 1 ms
    // more is.
    m_now += FWUpdater::kActivationResendMs - FWUpdater::kTickMs;
    tick();
    QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_ACTIVATE), 1);
    m_now += 1;
    tick(2);
    QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_ACTIVATE), 2);
}

void TestFWUpdater::restartWait()
{
    m_updater->setImage(QByteArray(512000, char(0xFF)));
    QSignalSpy progress(m_updater.get(), &FWUpdater::sig_progress);
    QSignalSpy finished(m_updater.get(), &FWUpdater::sig_finished);
    QSignalSpy running(m_updater.get(), &FWUpdater::sig_updateStart);
    m_updater->start();
    QVERIFY(runUntil([this] { return m_updater->step() == FWUpdater::RestartWait; }));
    QCOMPARE(progress.last(), (QList<QVariant>{0, true}));

    // With this tick's advance, half the restart wait has passed since RestartWait began, so
    // progress shows 20000 of 40000 ms as 50.
    m_now += kTestRestartWaitMs / 2 - FWUpdater::kTickMs;
    const int alive = m_link.aliveRestarts;
    tick();
    QCOMPARE(progress.last(), (QList<QVariant>{50, true}));
    QCOMPARE(m_link.aliveRestarts, alive + 1); // the converter's silence while it restarts is no loss
    QCOMPARE(finished.count(), 0);

    // Its first identification ends the wait at once, with the new firmware's text.
    qv__pc_link__get_id_data_t id{};
    id.deviceId = kDeviceId;
    // 14 bytes copy the terminating NUL as well.
    std::memcpy(id.firmwareVersion, "PELMAR-FW 9.9", 14);
    QByteArray body = bodyOf(id);
    m_updater->onDataReceived(responseId(MSG_GET_ID), reinterpret_cast<unsigned char *>(body.data()));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(QByteArray(m_updater->restartedIdentity().firmwareVersion), QByteArray("PELMAR-FW 9.9"));
    // Without a backup, the only updateStart signal is the one saying the update has ended.
    QCOMPARE(running.count(), 1);
    QCOMPARE(running.last().at(0).toBool(), false);
    QCOMPARE(progress.last(), (QList<QVariant>{0, false}));
    QCOMPARE(m_updater->step(), int(FWUpdater::Finished));
    QVERIFY(!m_updater->timerActive());
}

void TestFWUpdater::stopEndsAnyStep_data()
{
    QTest::addColumn<int>("step");
    // SendPage is no resting step any more: a page goes out the moment it is examined.
    for (int step : {FWUpdater::Preparing, FWUpdater::AwaitBackup, FWUpdater::AwaitPage, FWUpdater::AwaitActivation,
                     FWUpdater::RestartWait})
        QTest::newRow(qPrintable(QString::number(step))) << step;
}

void TestFWUpdater::stopEndsAnyStep()
{
    QFETCH(int, step);

    QTemporaryDir dir;
    if (step == FWUpdater::AwaitBackup)
        m_updater->setBackup([](const TargetSet &, const QString &) { return QString(); }, dir.path(), nullptr);
    m_updater->setImage(imageWithPages({0}));
    // A 1 ms interval lets the real timer fire during qWait, so a timer left running after stop()
    // would send or restart something.
    m_updater->setTiming(1, kTestRestartWaitMs);
    m_updater->start();
    // Answer nothing while waiting for the backup or a page, so the loop rests in those steps.
    if (step == FWUpdater::AwaitBackup)
        tick(2);
    else if (step == FWUpdater::AwaitPage)
        tick(2);
    else if (step != FWUpdater::Preparing)
        QVERIFY(runUntil([this, step] { return m_updater->step() == step; }, 5000, 0, step != FWUpdater::AwaitActivation));
    QCOMPARE(m_updater->step(), step);

    m_updater->stop();
    const int sent = m_link.sent.size();
    const int alive = m_link.aliveRestarts;
    // Runs the event loop so the real timer could fire if stop() had left it running.
    QTest::qWait(30);
    QCOMPARE(m_updater->step(), int(FWUpdater::Stopped));
    QVERIFY(!m_updater->timerActive());
    QCOMPARE(m_link.sent.size(), sent);
    QCOMPARE(m_link.aliveRestarts, alive);
}

// Only answerable message types get a body; others, including page writes, are skipped but still
// counted in m_answered, so no later helper answers them.
void TestFWUpdater::answerBackupRead(bool partly)
{
    while (m_answered < m_link.sent.size()) {
        const int index = m_answered++;
        const Sent &s = m_link.sent.at(index);
        QByteArray body;
        switch (s.id) {
        case MSG_GET_ID: {
            qv__pc_link__get_id_data_t id{};
            id.deviceId = kDeviceId;
            body = bodyOf(id);
            break;
        }
        case MSG_HW_CONFIG_GET: {
            qv__pc_link__hardware_config_t hw{};
            hw.masterCode = 0x7F;
            body = bodyOf(hw);
            break;
        }
        case MSG_CALIB_CONFIG_GET: {
            qv__pc_link__calib_config_t config{};
            config.method = 3;
            body = bodyOf(config);
            break;
        }
        case MSG_CALIB_TABLE_GET: {
            qv__pc_link__calib_table_t table{};
            // The first request byte names the table, so table i reports 10 + i points and a check
            // can tie each answer to its request.
            table.curveIndex = quint32(quint8(s.body[0]));
            table.pointCount = 10 + table.curveIndex;
            body = bodyOf(table);
            break;
        }
        case MSG_FLUID_TABLE_GET: {
            // Skipped fluid tables stay unanswered for good, because m_answered has already moved
            // past them.
            if (partly)
                continue;
            qv__pc_link__fluid_table_t table{};
            table.fluidIndex = quint32(quint8(s.body[0]));
            table.viscosityCount = 20 + table.fluidIndex;
            body = bodyOf(table);
            break;
        }
        default:
            continue;
        }
        m_link.answer(index, body);
    }
}

void TestFWUpdater::backupBeforeFirstPage()
{
    QTemporaryDir dir;
    // A nested folder that does not exist yet; the test expects the updater to create it.
    const QString folder = dir.filePath(QStringLiteral("data/backups"));
    TargetSet written;
    QString writtenTo;
    int asked = 0;
    m_updater->setBackup(
        [&](const TargetSet &set, const QString &fileName) {
            written = set;
            writtenTo = fileName;
            return QString();
        },
        folder, [&](const QString &) { ++asked; return true; });
    QSignalSpy saved(m_updater.get(), &FWUpdater::sig_backupSaved);
    QSignalSpy running(m_updater.get(), &FWUpdater::sig_updateStart);
    m_updater->setImage(imageWithPages({0}));
    m_updater->start();
    // Two ticks queue the 13 backup requests and no page.
    tick(2);
    QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_WRITE_PAGE), 0);
    // 13 backup requests, as counted in answerAfterTheUpdaterIsGoneIsDropped.
    QCOMPARE(m_link.sent.size(), 13);
    QCOMPARE(running.count(), 0);
    tick(5); // still waiting for the configuration
    QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_WRITE_PAGE), 0);
    answerBackupRead();
    // The answers move the update on; the first page goes out within these ticks.
    tick(2);
    QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_WRITE_PAGE), 1);
    QCOMPARE(asked, 0);
    QCOMPARE(running.count(), 1);
    QCOMPARE(running.first().at(0).toBool(), true);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().at(0).toString(), writtenTo);
    QCOMPARE(m_updater->backupPath(), writtenTo);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QFileInfo(writtenTo).absolutePath(), QFileInfo(folder).absoluteFilePath());
    // Device id, then the date and time in digits, with extension .lin.
    QVERIFY2(QRegularExpression(QStringLiteral("^4711_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.lin$"))
                 .match(QFileInfo(writtenTo).fileName()).hasMatch(), qPrintable(writtenTo));
    QCOMPARE(written.calibConfig.method, 3u);
    QCOMPARE(written.hwConfig.masterCode, 0x7Fu);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(written.calibTables[i].pointCount, quint32(10 + i));
        QCOMPARE(written.fluidTables[i].viscosityCount, quint32(20 + i));
    }
}

void TestFWUpdater::backupProblems_data()
{
    QTest::addColumn<bool>("writerFails");
    QTest::addColumn<bool>("folderBlocked");
    QTest::addColumn<bool>("targetAnswers");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<QString>("reason");

    const QString incomplete = QStringLiteral("the target did not send its whole configuration");
    // Columns: writer fails, folder blocked, target answers in full, user goes on, text the
    // question must contain.
    QTest::newRow("writer fails, go on") << true << false << true << true << "disk full";
    QTest::newRow("writer fails, stop") << true << false << true << false << "disk full";
    // With the folder blocked, only stopping is tried.
    QTest::newRow("folder cannot be made") << false << true << true << false << "cannot be created";
    QTest::newRow("target answers in part, go on") << false << false << false << true << incomplete;
    QTest::newRow("target answers in part, stop") << false << false << false << false << incomplete;
}

void TestFWUpdater::backupProblems()
{
    QFETCH(bool, writerFails);
    QFETCH(bool, folderBlocked);
    QFETCH(bool, targetAnswers);
    QFETCH(bool, goOn);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("backups"));
    // A plain file named "file" makes "file/backups" impossible to create.
    if (folderBlocked) {
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        folder = dir.filePath(QStringLiteral("file/backups"));
    }
    QStringList asked;
    m_updater->setBackup([&](const TargetSet &, const QString &) { return writerFails ? QStringLiteral("disk full") : QString(); },
                         folder, [&](const QString &why) { asked << why; return goOn; });
    QSignalSpy cancelled(m_updater.get(), &FWUpdater::sig_cancelled);
    QSignalSpy running(m_updater.get(), &FWUpdater::sig_updateStart);
    QSignalSpy saved(m_updater.get(), &FWUpdater::sig_backupSaved);
    m_updater->setImage(imageWithPages({0}));
    m_updater->start();
    tick(2);
    // The answers move the update on at once; the first page follows a backup the user let go.
    if (targetAnswers) {
        answerBackupRead();
    } else {
        // Answering, but not everything: the read's time runs out, not the converter's silence.
        answerBackupRead(true);
        // 100 ms before the backup read's limit, counted from start().
        m_now += FWUpdater::kBackupReadMs - 100;
        tick();
        // An all-zero identification answer arrives, so the converter is not silent when the
        // read's limit passes 100 ms later.
        qv__pc_link__get_id_data_t keepAlive{};
        QByteArray body = bodyOf(keepAlive);
        m_updater->onDataReceived(responseId(MSG_GET_ID), reinterpret_cast<unsigned char *>(body.data()));
        m_now += 200;
        tick();
    }

    // Each problem asks the user exactly once, naming the cause.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(reason), qPrintable(asked.first()));
    QCOMPARE(saved.count(), 0);
    QVERIFY(m_updater->backupPath().isEmpty());
    QCOMPARE(m_link.count(MSG_FIRMWARE_UPDATE_WRITE_PAGE), goOn ? 1 : 0);
    QCOMPARE(cancelled.count(), goOn ? 0 : 1);
    // Going on locks the pages again (the read refreshed them); stopping releases them.
    QCOMPARE(running.count(), 1);
    QCOMPARE(running.first().at(0).toBool(), goOn);
    // Going on keeps the timer running to send pages; stopping stops it.
    QCOMPARE(m_updater->timerActive(), goOn);
}

QTEST_GUILESS_MAIN(TestFWUpdater)
#include "tst_fw_updater.moc"
