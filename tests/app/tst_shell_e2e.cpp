/*
 * End-to-end tests that run the main window against a simulated target over a real port and check
 * the exact requests each button sends, the bodies they carry, and the lamps, cursor and enabled
 * state afterwards. init creates a fresh SimBridge for each test. startWindow opens the window and
 * records every response the link delivers. settle waits until the connection and the target's own
 * startup traffic are through, then sets request and response marks. requestsSinceMark and
 * responsesSinceMark look only at traffic after those marks. cleanup destroys the window before
 * the simulator.
 */
#include "app_test_support.h"
#include "sim_bridge.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/my_main_window.h"
#include "link/frame_codec.h"
#include "link/message_catalogue.h"
#include "live/group_simulation.h"
#include "settings/tab_settings.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Upper bound for the QTRY waits on connecting and settling; the sequence timeout is twice as long
// because a whole read or write with a store spans many round trips.
constexpr int kConnectTimeoutMs = 10000;
constexpr int kSequenceTimeoutMs = 20000;

// One request the window is expected to send, compared position by position with the simulator's
// log.
struct Expected {
    quint32 id;
    int index; // table index in the body of requests 8 and 10; -1 otherwise
};

// The twelve requests of a RAM read in the required order: calibration tables 0 to 4, fluid tables
// 0 to 4, then hardware and calibration config. Because the calibration config get comes last, the
// tests treat its single answer as the end of a read.
QVector<Expected> ramRead()
{
    QVector<Expected> requests;
    for (int i = 0; i < 5; ++i)
        requests.append({MSG_CALIB_TABLE_GET, i});
    for (int i = 0; i < 5; ++i)
        requests.append({MSG_FLUID_TABLE_GET, i});
    requests.append({MSG_HW_CONFIG_GET, -1});
    requests.append({MSG_CALIB_CONFIG_GET, -1});
    return requests;
}

// A RAM write sends the configs first and then the tables, also twelve requests. The fluid table
// sets come last, so five of their acknowledgements mark the end of the write part.
QVector<Expected> ramWrite()
{
    QVector<Expected> requests{{MSG_HW_CONFIG_SET, -1}, {MSG_CALIB_CONFIG_SET, -1}};
    for (int i = 0; i < 5; ++i)
        requests.append({MSG_CALIB_TABLE_SET, i});
    for (int i = 0; i < 5; ++i)
        requests.append({MSG_FLUID_TABLE_SET, i});
    return requests;
}

// Joins the request ids with spaces for QVERIFY2 messages, so a failed comparison shows the whole
// sequence actually sent.
QString describe(const QVector<SimBridge::Request> &requests)
{
    QStringList ids;
    for (const auto &request : requests)
        ids << QString::number(request.id);
    return ids.join(QLatin1Char(' '));
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry the expected request list as a data column.
Q_DECLARE_METATYPE(QVector<Expected>)

class TestShellEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonSequences_data();
    void buttonSequences();
    void readGivesTheSimulatorsRam();
    void writeChangesTheSimulatorsRam();
    void oneSequenceAtATime();
    void reconnectDialog_data();
    void reconnectDialog();
    void identityAndQuestionComeWithTheConnection();
    void externalMemorySurvivesRestart();
    void closingEndsForcingOnTarget();
    void activeForcingIsShownAfterConnect();

private:
    void startWindow(const QStringList &ports);
    void settle();
    QVector<SimBridge::Request> requestsSinceMark() const;
    int responsesSinceMark(quint32 responseId) const;

    // cleanup resets the window explicitly before the simulator, so whatever the window sends
    // while it closes still has a peer.
    std::unique_ptr<SimBridge> m_sim;
    std::unique_ptr<myMainWindow> m_window;
    CentralWidget *m_central = nullptr;
    QVector<quint32> m_responses;           // ids the window received, in order
    // Parallel to m_responses, so index i holds the body of response i. Its length is
    // bodyLength(id), clamped to zero.
    QVector<QByteArray> m_responseBodies;
    // Positions in m_sim->requests and m_responses where the test's own traffic starts. settle
    // sets both, and tests that click more than one button set them again before the part they
    // check.
    int m_requestMark = 0;
    int m_responseMark = 0;
};

void TestShellEndToEnd::initTestCase()
{
    // Keeps QStandardPaths out of the user's real folders, so settings the window writes do not
    // carry over between runs.
    QStandardPaths::setTestModeEnabled(true);
    // Cleared so every test gets the same environment whatever the calling shell holds, and the
    // window gets only the ports each test passes.
    qunsetenv("PELMAR_PORTS");
    registerRecordTypes();
}

void TestShellEndToEnd::init()
{
    // A new simulator for each test, so its request log and RAM start fresh.
    m_sim = std::make_unique<SimBridge>();
    QVERIFY(m_sim->isOpen());
    // Quick memories keep the test short; the sequences do not depend on the delays.
    m_sim->target().memoryDelays() = {200, 100, 150, 50};
    // Cleared here because the lambda connected in startWindow keeps appending to them for the
    // whole test.
    m_responses.clear();
    m_responseBodies.clear();
}

void TestShellEndToEnd::cleanup()
{
    // Qt keeps override cursors as a stack, so the loop below pops every one a failed test left
    // pushed. Otherwise the next test's cursor checks would fail.
    m_window.reset();
    m_sim.reset();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TestShellEndToEnd::startWindow(const QStringList &ports)
{
    // The lambda is connected right after construction, so every response the link delivers from
    // then on is recorded. Each body is copied with the length bodyLength gives for its id.
    m_window = std::make_unique<myMainWindow>(nullptr, ports);
    m_central = m_window->centralPanel();
    connect(m_window->link(), &MorvikComm::sig_DataReceived, this, [this](unsigned int id, unsigned char *body) {
        m_responses.append(id);
        m_responseBodies.append(QByteArray(reinterpret_cast<const char *>(body), qMax(0, bodyLength(id))));
    });
    m_window->show();
}

// Connected, and the new target's own requests (hardware config, live data) answered.
void TestShellEndToEnd::settle()
{
    // Throughout these tests the connection lamp reads 1 once connected and 2 after the target is
    // lost.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->connectionLampState(), 1, kConnectTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_responses.contains(responseId(MSG_HW_CONFIG_GET)), kConnectTimeoutMs);
    // The wait needs to see the count at exactly 2; a count that has already passed 2 would time
    // out.
    QTRY_COMPARE_WITH_TIMEOUT(int(m_responses.count(responseId(MSG_GET_LIVE_DATA))), 2, kConnectTimeoutMs);
    // The first live data shows no forcing on the target, and the tool says so: that echo ends the settling.
    QTRY_VERIFY_WITH_TIMEOUT(m_responses.contains(responseId(MSG_FORCE_MEASUREMENT_SET)), kConnectTimeoutMs);
    QVERIFY(!m_window->masterCodeOnly());
    // Closed so each test starts without the dialog open. The reconnectDialog test shows that its
    // Yes button starts a whole read.
    m_window->reconnectDialog()->reject();
    // The null check lets settle run after m_sim was reset, as in externalMemorySurvivesRestart;
    // that test then uses only the response mark.
    m_requestMark = m_sim ? m_sim->requests.size() : 0;
    m_responseMark = m_responses.size();
}

QVector<SimBridge::Request> TestShellEndToEnd::requestsSinceMark() const
{
    QVector<SimBridge::Request> result;
    // Identification requests are dropped because keep-alives send them at any time, which would
    // make the exact sequence comparisons depend on timing.
    for (int i = m_requestMark; i < m_sim->requests.size(); ++i) {
        if (m_sim->requests[i].id != MSG_GET_ID)
            result.append(m_sim->requests[i]);
    }
    return result;
}

int TestShellEndToEnd::responsesSinceMark(quint32 id) const
{
    // Counts matches from m_responseMark on. The mark never exceeds the size, because m_responses
    // only grows within a test.
    return int(std::count(m_responses.begin() + m_responseMark, m_responses.end(), id));
}

void TestShellEndToEnd::buttonSequences_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QVector<Expected>>("requests");
    QTest::addColumn<bool>("waitCursor");
    QTest::addColumn<uint>("sequenceState");  // right after the click
    QTest::addColumn<QString>("readLamps");   // RAM, external, internal, once done; all red before
    QTest::addColumn<QString>("writeLamps");

    // Example: Read INT expects the flash load followed by the twelve RAM reads, 13 requests in
    // all. It shows a wait cursor, its sequence state stays 0, and its read lamps end as 1,0,1.
    const QVector<Expected> read = ramRead();
    const QVector<Expected> write = ramWrite();
    // A RAM read leaves the other memories' read lamps as they were.
    QTest::newRow("READ") << "READ" << read << true << 0u << "1,2,2" << "0,0,0";
    QTest::newRow("Read RAM") << "Read RAM" << read << true << 0u << "1,2,2" << "0,0,0";
    QTest::newRow("Read INT") << "Read INT" << (QVector<Expected>{{MSG_CALIB_FLUID_DATA_FROM_FLASH, -1}} + read)
                              << true << 0u << "1,0,1" << "0,0,0";
    QTest::newRow("Read EXT") << "Read EXT" << (QVector<Expected>{{MSG_CALIB_FLUID_DATA_FROM_EEPROM, -1}} + read)
                              << true << 0u << "1,1,0" << "0,0,0";
    // Every write ends with the read-back of the memory written (a store's memory loaded into RAM first).
    const QVector<Expected> storeInt{{MSG_CALIB_FLUID_DATA_TO_FLASH, -1}, {MSG_CALIB_FLUID_DATA_FROM_FLASH, -1}};
    const QVector<Expected> storeExt{{MSG_CALIB_FLUID_DATA_TO_EEPROM, -1}, {MSG_CALIB_FLUID_DATA_FROM_EEPROM, -1}};
    // Write RAM is the only row without a wait cursor or a nonzero sequence state. The internal
    // stores show state 2 and the external stores state 1.
    QTest::newRow("Write RAM") << "Write RAM" << (write + read) << false << 0u << "0,0,0" << "1,0,0";
    // WRITE must behave exactly like Write INT, and WRITE Pickoff like Write EXT, in requests and
    // lamps alike.
    QTest::newRow("Write INT") << "Write INT" << (write + storeInt + read) << true << 2u << "0,0,0" << "1,0,1";
    QTest::newRow("WRITE") << "WRITE" << (write + storeInt + read) << true << 2u << "0,0,0" << "1,0,1";
    QTest::newRow("Write EXT") << "Write EXT" << (write + storeExt + read) << true << 1u << "0,0,0" << "1,1,0";
    QTest::newRow("WRITE Pickoff") << "WRITE Pickoff" << (write + storeExt + read) << true << 1u << "0,0,0"
                                   << "1,1,0";
}

void TestShellEndToEnd::buttonSequences()
{
    QFETCH(QString, button);
    QFETCH(QVector<Expected>, requests);
    QFETCH(bool, waitCursor);

    startWindow({m_sim->portPath()});
    settle();
    RecordedBoxes boxes;
    // Copied before the click, so the write bodies can be compared with the set as it was at the
    // press, even if the read-back changes the window's set later.
    const TargetSet written = m_window->targetSet();
    // Red from an earlier failure, so a lamp the sequence should clear and does not shows.
    for (int id = CentralWidget::MemoryRam; id <= CentralWidget::MemoryInternal; ++id) {
        m_central->setStateRead(id, 2);
        m_central->setStateWrite(id, 2);
    }

    // The checks right after the click run before the event loop turns, so they see only what the
    // click itself set up.
    findButton(m_central, button)->click();
    QVERIFY(!m_central->isEnabled());
    QCOMPARE(QApplication::overrideCursor() != nullptr, waitCursor);
    if (waitCursor)
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QTEST(m_window->sequenceState(), "sequenceState");

    // Done when the last request has been answered.
    const quint32 lastId = requests.last().id;
    // Every row ends with the RAM read, so lastId is the calibration config get and lastCount is
    // 1. Counting still keeps the wait right for a list whose last id occurs more than once.
    const int lastCount = int(std::count_if(requests.begin(), requests.end(),
                                            [lastId](const Expected &e) { return e.id == lastId; }));
    QTRY_COMPARE_WITH_TIMEOUT(responsesSinceMark(responseId(lastId)), lastCount, kSequenceTimeoutMs);
    const QVector<SimBridge::Request> sent = requestsSinceMark();
    // The sizes must match before the loop, which indexes sent with the positions of requests.
    QVERIFY2(sent.size() == requests.size(), qPrintable(describe(sent)));
    for (int i = 0; i < requests.size(); ++i) {
        QVERIFY2(sent[i].id == requests[i].id, qPrintable(QStringLiteral("request %1 of %2").arg(i).arg(describe(sent))));
        // Table gets must carry their index as the first quint32 of the body. Table sets are
        // checked by their whole body below, where requests[i].index picks the table in written.
        if (requests[i].index >= 0 && (sent[i].id == MSG_CALIB_TABLE_GET || sent[i].id == MSG_FLUID_TABLE_GET))
            QCOMPARE(recordFromBytes<quint32>(sent[i].body), quint32(requests[i].index));
        // Writes carry the target set as it was when the button was pressed.
        if (sent[i].id == MSG_HW_CONFIG_SET)
            QCOMPARE(sent[i].body, bytesOf(written.hwConfig));
        if (sent[i].id == MSG_CALIB_CONFIG_SET)
            QCOMPARE(sent[i].body, bytesOf(written.calibConfig));
        if (sent[i].id == MSG_CALIB_TABLE_SET)
            QCOMPARE(sent[i].body, bytesOf(written.calibTables[requests[i].index]));
        if (sent[i].id == MSG_FLUID_TABLE_SET)
            QCOMPARE(sent[i].body, bytesOf(written.fluidTables[requests[i].index]));
    }
    QTEST(readLamps(m_central), "readLamps");
    QTEST(writeLamps(m_central), "writeLamps");
    QVERIFY(m_central->isEnabled());
    QCOMPARE(m_window->sequenceState(), 0u);
    // The arrow is back at the latest with the next keep-alive identification.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), kConnectTimeoutMs);
    QVERIFY(boxes.boxes.isEmpty());
}

// After a READ, each record must match the simulator's RAM, both as it arrived and as it ends up
// in the window's target set.
void TestShellEndToEnd::readGivesTheSimulatorsRam()
{
    startWindow({m_sim->portPath()});
    settle();
    findButton(m_central, QStringLiteral("READ"))->click();
    // The wait ends on the one calibration config answer, the last of the twelve read requests.
    QTRY_VERIFY_WITH_TIMEOUT(responsesSinceMark(responseId(MSG_CALIB_CONFIG_GET)) == 1, kSequenceTimeoutMs);

    // Every record as it arrived is the simulator's RAM...
    const SimConfiguration &ram = m_sim->target().ram();
    // Each table body is matched against the table named by its own leading quint32, so the order
    // of arrival does not matter. Other responses, such as live data, fall through to default.
    for (int i = m_responseMark; i < m_responses.size(); ++i) {
        const QByteArray &body = m_responseBodies[i];
        switch (m_responses[i]) {
        case responseId(MSG_CALIB_TABLE_GET):
            QCOMPARE(body, bytesOf(ram.calibTables[recordFromBytes<quint32>(body)]));
            break;
        case responseId(MSG_FLUID_TABLE_GET):
            QCOMPARE(body, bytesOf(ram.fluidTables[recordFromBytes<quint32>(body)]));
            break;
        case responseId(MSG_HW_CONFIG_GET):
            QCOMPARE(body, bytesOf(ram.hwConfig));
            break;
        case responseId(MSG_CALIB_CONFIG_GET):
            QCOMPARE(body, bytesOf(ram.calibConfig));
            break;
        default:
            break;
        }
    }
    // ...and so is the target set, including what the pages write back when they load it.
    const TargetSet &set = m_window->targetSet();
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(bytesOf(set.calibTables[i]), bytesOf(ram.calibTables[i]));
        QCOMPARE(bytesOf(set.fluidTables[i]), bytesOf(ram.fluidTables[i]));
    }
    QCOMPARE(bytesOf(set.hwConfig), bytesOf(ram.hwConfig));
    QCOMPARE(bytesOf(set.calibConfig), bytesOf(ram.calibConfig));
}

void TestShellEndToEnd::writeChangesTheSimulatorsRam()
{
    startWindow({m_sim->portPath()});
    settle();
    findButton(m_central, QStringLiteral("READ"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(responsesSinceMark(responseId(MSG_CALIB_CONFIG_GET)) == 1, kSequenceTimeoutMs);

    // Edits through the central widget's setters and a table from an editor.
    m_central->setMinFreq(3.5f);
    // Edits go through the same setters and signal the pages use, so they reach the target set
    // just as user input would.
    m_central->setFlowFreqScaling(10, 900, 1, 250);
    qv__pc_link__ain_t_table_entry_t entries[2] = {{0.5f, -10}, {4.5f, 90}};
    m_central->setAIVList(entries, 2);
    qv__pc_link__calib_table_t table = m_window->targetSet().calibTables[4];
    setTextField(table.calibrationName, "written by the test");
    table.tableState = 2;
    table.pointCount = 1;
    table.points[0] = {100, 5, 150};
    emit m_central->sig_fillTargetSetWithCalibData(table);
    const TargetSet edited = m_window->targetSet();
    // Guards the test: if the edits left calibConfig equal to RAM, a write that changed nothing
    // would still pass.
    QVERIFY(std::memcmp(&edited.calibConfig, &m_sim->target().ram().calibConfig, 108) != 0);

    // Marks reset so the counts below cover only the write and its read-back.
    m_requestMark = m_sim->requests.size();
    m_responseMark = m_responses.size();
    findButton(m_central, QStringLiteral("Write RAM"))->click();
    // Five fluid table acknowledgements end the write part. The read-back of RAM follows, hence
    // the separate wait on the lamps.
    QTRY_VERIFY_WITH_TIMEOUT(responsesSinceMark(responseId(MSG_FLUID_TABLE_SET)) == 5, kSequenceTimeoutMs);
    // Green once the read-back of RAM holds what was sent.
    QTRY_COMPARE_WITH_TIMEOUT(writeLamps(m_central), QStringLiteral("1,0,0"), kSequenceTimeoutMs);

    const SimConfiguration &ram = m_sim->target().ram();
    QCOMPARE(bytesOf(ram.calibConfig), bytesOf(edited.calibConfig));
    QCOMPARE(bytesOf(ram.hwConfig), bytesOf(edited.hwConfig));
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(bytesOf(ram.calibTables[i]), bytesOf(edited.calibTables[i]));
        QCOMPARE(bytesOf(ram.fluidTables[i]), bytesOf(edited.fluidTables[i]));
    }
    // The exact text proves that the table emitted from the editor reached index 4 on the target.
    QCOMPARE(textField(ram.calibTables[4].calibrationName), QByteArray("written by the test"));
}

void TestShellEndToEnd::oneSequenceAtATime()
{
    startWindow({m_sim->portPath()});
    settle();
    // The window holds values the converter does not: a write now would change the converter.
    m_central->setMinFreq(7.25f);
    const QStringList starters{"READ", "WRITE", "WRITE Pickoff", "Read RAM", "Read INT", "Read EXT",
                               "Write RAM", "Write INT", "Write EXT"};
    // "Write INT" pressed while the read is under way: right after its first answer.
    QStringList enabledDuringRead;
    // Shared with the lambda so its check and click run only for the first calibration table
    // answer, even if more arrive before the disconnect.
    auto pressed = std::make_shared<bool>(false);
    const auto connection = connect(m_window->link(), &MorvikComm::sig_DataReceived, this,
                                    [&, pressed](unsigned int id, unsigned char *) {
                                        if (*pressed || id != responseId(MSG_CALIB_TABLE_GET))
                                            return;
                                        *pressed = true;
                                        for (const QString &caption : starters) {
                                            if (findButton(m_central, caption)->isEnabled())
                                                enabledDuringRead << caption;
                                        }
                                        // Clicked while every starter should be disabled; the rest
                                        // of the test proves this click sent nothing.
                                        findButton(m_central, QStringLiteral("Write INT"))->click();
                                    });
    findButton(m_central, QStringLiteral("READ"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(*pressed, kSequenceTimeoutMs);
    disconnect(connection);
    QCOMPARE(enabledDuringRead, QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(responsesSinceMark(responseId(MSG_CALIB_CONFIG_GET)) == 1, kSequenceTimeoutMs);
    // QTRY_VERIFY2 waits with its default timeout for each button to come back after the read
    // ends.
    for (const QString &caption : starters)
        QTRY_VERIFY2(findButton(m_central, caption)->isEnabled(), qPrintable(caption));

    // Nothing was written, and the window shows what the converter holds.
    QTest::qWait(300);
    // Only read requests and live data may appear. Identification was already filtered out by
    // requestsSinceMark.
    for (const SimBridge::Request &request : requestsSinceMark())
        QVERIFY2(request.id == MSG_CALIB_TABLE_GET || request.id == MSG_FLUID_TABLE_GET || request.id == MSG_HW_CONFIG_GET
                     || request.id == MSG_CALIB_CONFIG_GET || request.id == MSG_GET_LIVE_DATA,
                 qPrintable(describe(requestsSinceMark())));
    const SimConfiguration &ram = m_sim->target().ram();
    // The simulator never received 7.25, and the read replaced it in the target set with the
    // converter's value.
    QVERIFY(ram.calibConfig.minFrequency != 7.25f);
    QCOMPARE(bytesOf(m_window->targetSet().calibConfig), bytesOf(ram.calibConfig));
    QCOMPARE(bytesOf(m_window->targetSet().hwConfig), bytesOf(ram.hwConfig));
}

void TestShellEndToEnd::reconnectDialog_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("reads");
    QTest::newRow("Yes reads once") << int(QDialogButtonBox::Yes) << 1;
    QTest::newRow("No reads nothing") << int(QDialogButtonBox::No) << 0;
}

// Unlike settle, the dialog is left open here; the same waits are repeated by hand before the
// marks are set.
void TestShellEndToEnd::reconnectDialog()
{
    QFETCH(int, button);
    QFETCH(int, reads);
    startWindow({m_sim->portPath()});
    DialogReonnect *dialog = m_window->reconnectDialog();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kConnectTimeoutMs);
    // Let the new target's own requests finish, so only the dialog's effect is counted.
    QTRY_VERIFY_WITH_TIMEOUT(m_responses.contains(responseId(MSG_HW_CONFIG_GET)), kConnectTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_responses.count(responseId(MSG_GET_LIVE_DATA))), 2, kConnectTimeoutMs);
    // The first live data shows no forcing on the target, and the tool says so: that echo ends the settling.
    QTRY_VERIFY_WITH_TIMEOUT(m_responses.contains(responseId(MSG_FORCE_MEASUREMENT_SET)), kConnectTimeoutMs);
    m_requestMark = m_sim->requests.size();
    m_responseMark = m_responses.size();

    // The row's int is turned back into the StandardButton that selects Yes or No in the dialog's
    // box.
    dialog->buttonBox()->button(QDialogButtonBox::StandardButton(button))->click();
    QVERIFY(!dialog->isVisible());
    // Long enough for a whole read and several keep-alives.
    QTest::qWait(1500);
    QTRY_COMPARE_WITH_TIMEOUT(responsesSinceMark(responseId(MSG_CALIB_CONFIG_GET)), reads, kSequenceTimeoutMs);
    // Yes gives one read of 5 calibration tables, 5 fluid tables and 2 configs, so 12 requests; No
    // gives 0. Keep-alive identifications are already left out by requestsSinceMark.
    QCOMPARE(requestsSinceMark().size(), reads * 12);
    QCOMPARE(readLamps(m_central), reads ? QStringLiteral("1,0,0") : QStringLiteral("0,0,0"));
}

void TestShellEndToEnd::identityAndQuestionComeWithTheConnection()
{
    startWindow({m_sim->portPath()});
    QString message;
    bool asked = false;
    // Stays -1 until the queued lambda has run, which is what the wait below looks for.
    int identifications = -1;
    // Looked at once the connection's own notifications are through, as the user first sees it.
    connect(m_window->link(), &MorvikComm::sig_ConnectionChanged, this, [&](int connected) {
        if (connected != 1)
            return;
        // With Qt::QueuedConnection the lambda runs on a later event loop turn. That is after the
        // slots connected directly to sig_ConnectionChanged have updated the status bar and the
        // dialog.
        QMetaObject::invokeMethod(this, [&] {
            message = m_window->statusBar()->currentMessage();
            asked = m_window->reconnectDialog()->isVisible();
            identifications = m_sim->countOf(MSG_GET_ID);
        }, Qt::QueuedConnection);
    });
    QTRY_VERIFY_WITH_TIMEOUT(identifications >= 0, kConnectTimeoutMs);
    // The probe was the only identification asked for: no keep-alive had to bring the identity.
    QCOMPARE(identifications, 1);
    // The whole message is compared, including the port path the simulator opened.
    QCOMPARE(message, QStringLiteral("4711 ( @ %1 ) FW: PELMAR-SIM 1.0.0 HW: 3").arg(m_sim->portPath()));
    QVERIFY(asked);
}

void TestShellEndToEnd::externalMemorySurvivesRestart()
{
    // The real simulator, restarted from its state file: nothing written to EXT may be lost.
    m_sim.reset();
    // The program must sit next to the test binary; otherwise the test is skipped rather than
    // failed.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/pelmar-sim");
    if (!QFileInfo(program).isExecutable())
        QSKIP("pelmar-sim is not built beside the test");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString state = dir.filePath(QStringLiteral("sim.state"));
    // Starts the simulator on the shared state file with a 300 ms EEPROM write time and takes its
    // first output line as the port. It returns an empty string if nothing is printed within five
    // seconds.
    const auto startSimulator = [&](QProcess &process) {
        process.start(program, {QStringLiteral("--state"), state, QStringLiteral("--eeprom-write-ms"),
                                QStringLiteral("300")});
        if (!process.waitForReadyRead(5000))
            return QString();
        return QString::fromLocal8Bit(process.readLine().trimmed());
    };
    QProcess first;
    const QString firstPort = startSimulator(first);
    QVERIFY2(!firstPort.isEmpty(), "the simulator announced no port");

    startWindow({firstPort});
    // settle still works with m_sim reset, thanks to its null check; this test uses only the
    // response mark.
    settle();
    findButton(m_central, QStringLiteral("READ"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(responsesSinceMark(responseId(MSG_CALIB_CONFIG_GET)) == 1, kSequenceTimeoutMs);

    // Something the simulator's fresh memories cannot hold by chance.
    qv__pc_link__calib_table_t table = m_window->targetSet().calibTables[3];
    setTextField(table.serialNumber, "SN-RESTART-42");
    table.curveIndex = 3;
    table.tableState = 2;
    table.pointCount = 2;
    table.points[0] = {10, 1, 140};
    table.points[1] = {500, 40, 151};
    emit m_central->sig_fillTargetSetWithCalibData(table);
    qv__pc_link__fluid_table_t fluid = m_window->targetSet().fluidTables[4];
    setTextField(fluid.fluidName, "restart fluid");
    fluid.tableState = 1;
    fluid.viscosityCount = 1;
    fluid.viscosityPoints[0] = {20, 32};
    emit m_central->sig_fillTargetSetWithFluidData(fluid);
    // Copied before the write, so the records read back after the restart are compared with what
    // was sent.
    const TargetSet written = m_window->targetSet();

    m_responseMark = m_responses.size();
    findButton(m_central, QStringLiteral("Write EXT"))->click();
    // The external write lamp turning 1 means the store finished. The RAM lamp must already be 1
    // because the write starts with RAM.
    QTRY_COMPARE_WITH_TIMEOUT(m_central->writeLampState(CentralWidget::MemoryExternal), 1, kSequenceTimeoutMs);
    QCOMPARE(m_central->writeLampState(CentralWidget::MemoryRam), 1);

    // The first process must be gone and the loss shown (lamp 2) before the second starts from the
    // same state file.
    first.terminate();
    QVERIFY(first.waitForFinished(5000));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->connectionLampState(), 2, kConnectTimeoutMs);

    QProcess second;
    const QString secondPort = startSimulator(second);
    QVERIFY2(!secondPort.isEmpty(), "the restarted simulator announced no port");
    // The restarted simulator announces its own port, so the link is given it to search.
    m_window->link()->setExtraPorts({secondPort});
    QTRY_COMPARE_WITH_TIMEOUT(m_window->connectionLampState(), 1, kConnectTimeoutMs);

    m_responseMark = m_responses.size();
    findButton(m_central, QStringLiteral("Read EXT"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(responsesSinceMark(responseId(MSG_CALIB_CONFIG_GET)) == 1, kSequenceTimeoutMs);
    QCOMPARE(readLamps(m_central), QStringLiteral("1,1,0"));

    // The records that came back are the records that were written.
    int compared = 0;
    for (int i = m_responseMark; i < m_responses.size(); ++i) {
        const QByteArray &body = m_responseBodies[i];
        switch (m_responses[i]) {
        case responseId(MSG_CALIB_TABLE_GET):
            QCOMPARE(body, bytesOf(written.calibTables[recordFromBytes<quint32>(body)]));
            ++compared;
            break;
        case responseId(MSG_FLUID_TABLE_GET):
            QCOMPARE(body, bytesOf(written.fluidTables[recordFromBytes<quint32>(body)]));
            ++compared;
            break;
        case responseId(MSG_HW_CONFIG_GET):
            QCOMPARE(body, bytesOf(written.hwConfig));
            ++compared;
            break;
        case responseId(MSG_CALIB_CONFIG_GET):
            QCOMPARE(body, bytesOf(written.calibConfig));
            ++compared;
            break;
        default:
            break;
        }
    }
    QCOMPARE(compared, 12);
    second.terminate();
    QVERIFY(second.waitForFinished(5000));
}

void TestShellEndToEnd::closingEndsForcingOnTarget()
{
    startWindow({m_sim->portPath()});
    settle();
    // A forcing left running on the target...
    qv__pc_link__force_measurement_data_t force;
    force.freqForceEnable = 1;
    force.freqForceValue = 250;
    // queueRequest must return 48, the same length as the all-zero body the last request must
    // carry below.
    QVERIFY(m_window->link()->queueRequest(MSG_FORCE_MEASUREMENT_SET, &force) == 48);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->target().forcing().freqForceEnable, 1u, kSequenceTimeoutMs);
    // Closed while that forcing's echo may still be travelling: the window must wait for the
    // echo of its own all-zero record.

    // ...ends when the window closes, before the window is gone.
    m_window->close();
    // The window hides only after the closing exchange, so the forcing must already be off when
    // this wait ends.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kConnectTimeoutMs);
    QCOMPARE(m_sim->target().forcing().freqForceEnable, 0u);
    // withoutKeepAlive leaves out keep-alive traffic, so the last real request must be the
    // all-zero forcing record.
    const SimBridge::Request last = m_sim->withoutKeepAlive().last();
    QCOMPARE(last.id, quint32(MSG_FORCE_MEASUREMENT_SET));
    QCOMPARE(last.body, QByteArray(48, '\0'));
}

void TestShellEndToEnd::activeForcingIsShownAfterConnect()
{
    // The target is still forcing, as after a tool restarted during a simulation.
    qv__pc_link__force_measurement_data_t force;
    force.tempForceEnable = 1;
    force.tempForceValue = 42;
    // Fed straight into the simulated target before any window exists, so the forcing is already
    // active when the tool connects.
    m_sim->target().feed(buildFrame(MSG_FORCE_MEASUREMENT_SET, &force), m_sim->nowMs());
    QCOMPARE(m_sim->target().forcing().tempForceEnable, 1u);

    startWindow({m_sim->portPath()});
    settle();
    GroupSimulation *panel = m_central->settingsPage()->simulationGroup();
    QCOMPARE(panel->forceRecord().tempForceEnable, 1u);
    QCOMPARE(panel->forceRecord().tempForceValue, 42.0f);

    // The same target back after a loss: the panel is restored from live data alone; a hardware
    // configuration read would overwrite what the user has in the target set.
    m_sim->target().silence(m_sim->nowMs(), 3500);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->connectionLampState(), 2, kConnectTimeoutMs);
    // Marks set after the loss is seen and before reconnecting, so only the reconnection's traffic
    // is checked.
    m_requestMark = m_sim->requests.size();
    m_responseMark = m_responses.size();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->connectionLampState(), 1, kConnectTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(responsesSinceMark(responseId(MSG_GET_LIVE_DATA)) >= 1, kConnectTimeoutMs);
    // Gives a hardware configuration read time to show up in the log if the window sent one.
    QTest::qWait(1000);
    const QVector<SimBridge::Request> sent = requestsSinceMark();
    // After reconnecting, the first request must be for live data, and no hardware configuration
    // get may follow.
    QVERIFY2(!sent.isEmpty() && sent.first().id == MSG_GET_LIVE_DATA, qPrintable(describe(sent)));
    for (const SimBridge::Request &request : sent)
        QVERIFY2(request.id != MSG_HW_CONFIG_GET, qPrintable(describe(sent)));
    QCOMPARE(panel->forceRecord().tempForceEnable, 1u);
    QVERIFY(!m_window->reconnectDialog()->isVisible());
}

// QTEST_MAIN builds a QApplication, which the widgets and the override cursor checks need.
QTEST_MAIN(TestShellEndToEnd)
#include "tst_shell_e2e.moc"
