/*
 * Feeds raw response bodies into the main window's DataReceived by message id and checks what
 * follows: which window signals fire, the read and write lamps, whether the central widget is
 * enabled, the status text, the sequence state, the override cursor and the window's target set.
 * init gives each test a fresh window, and cleanup destroys it, pops any override cursors left
 * behind and deletes stray help windows, so no test sees another's state. The helpers build bodies
 * from patterned bytes and overwrite only the fields a case depends on. Further tests cover
 * identification replies, the connection and activity lamps, the start-up layout, the target-set
 * slots and the F1 help windows.
 */
#include "app_test_support.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/my_main_window.h"
#include "app/tab_firmware_update.h"
#include "expert/tab_master_settings.h"
#include "link/message_catalogue.h"
#include "settings/tab_settings.h"
#include "tables/tab_calibration_data.h"
#include "tables/tab_fluid_data.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QtTest>

#include <memory>

namespace {

// A result reply is one result word; 0 means success in the rows below and other values mean
// failure.
QByteArray resultBody(quint32 result)
{
    return bytesOf(qv__pc_link__result_t{result});
}

// A 944-byte patterned calibration table with only curveIndex set; the index selects the slot, so
// 3 is stored while 7 is ignored.
QByteArray calibTableBody(quint32 index)
{
    auto table = recordFromBytes<qv__pc_link__calib_table_t>(patterned(944));
    table.curveIndex = index;
    return bytesOf(table);
}

// The same for the 624-byte fluid table: index 2 is stored and index 5 is ignored.
QByteArray fluidTableBody(quint32 index)
{
    auto table = recordFromBytes<qv__pc_link__fluid_table_t>(patterned(624));
    table.fluidIndex = index;
    return bytesOf(table);
}

// With all four flags zero the reply counts as a stop ("Simulation stopped"); if any one flag is 1
// it counts as a start and fires sig_forceDataAck.
QByteArray forceBody(quint32 freq, quint32 temp, quint32 visc, quint32 dens)
{
    // The value words are never zero, so only the four flags can decide.
    auto force = recordFromBytes<qv__pc_link__force_measurement_data_t>(patterned(48));
    force.freqForceEnable = freq;
    force.tempForceEnable = temp;
    force.viscForceEnable = visc;
    force.densForceEnable = dens;
    return bytesOf(force);
}

// The status bar shows these three fields as "deviceId ( @ port ) FW: firmware HW: hardware", for
// example "4711 ( @  ) FW: FW 1.2 HW: 3".
QByteArray idBody(quint32 deviceId, quint32 hardware, const QByteArray &firmware)
{
    qv__pc_link__get_id_data_t id;
    id.deviceId = deviceId;
    id.hardwareVersion = hardware;
    setTextField(id.firmwareVersion, firmware);
    return bytesOf(id);
}

} // namespace

class TestResponseDispatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dispatch_data();
    void dispatch();
    void tablesLandInTheirSlots();
    void recordsReachThePages();
    void identification();
    void masterCodeOnlyAfterNewTarget();
    void connectionChanges();
    void activityLamps();
    void startUpState();
    void targetSetSlots();
    void f1OpensHelpEachTime();
    void closeWithoutTargetClosesAtOnce();
    void helpWindowsDoNotOutliveTheTool();

private:
    // Only dispatch and tablesLandInTheirSlots call this; recordsReachThePages leaves the links in
    // place because it checks the relay itself.
    void detachTablePages();
    // Owned here; reset in cleanup and, earlier, in helpWindowsDoNotOutliveTheTool, which checks
    // what the window's destruction takes with it.
    std::unique_ptr<myMainWindow> m_window;
    // Points into m_window and is valid only while that window lives.
    CentralWidget *m_central = nullptr;
};

void TestResponseDispatch::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Removed so the window has no port from the environment; identification expects an empty port
    // name.
    qunsetenv("PELMAR_PORTS");
    // Runs before any QSignalSpy is made on the record-carrying signals, because the spy can only
    // store argument types Qt knows.
    registerRecordTypes();
}

void TestResponseDispatch::init()
{
    // A fresh window for each test, so lamps, target set, sequence state and device id start from
    // their initial values.
    m_window = std::make_unique<myMainWindow>();
    m_central = m_window->centralPanel();
}

void TestResponseDispatch::detachTablePages()
{
    QObject::disconnect(m_central, &CentralWidget::sig_CalibData, m_central->calibrationPage(), nullptr);
    QObject::disconnect(m_central, &CentralWidget::sig_FluidData, m_central->fluidPage(), nullptr);
}

void TestResponseDispatch::cleanup()
{
    // The window goes first; the override cursors form a stack, so they are popped until none is
    // left, and any help window still a top-level widget is deleted.
    m_window.reset();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("HelpDialog"))
            delete widget;
    }
}

void TestResponseDispatch::dispatch_data()
{
    // The lamp strings hold RAM, external and internal in that order: 0 is off, 1 success, 2
    // failure or timeout. States: 0 no sequence, 1 external store pending, 2 internal store
    // pending.
    QTest::addColumn<uint>("id");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<uint>("stateBefore");
    QTest::addColumn<QString>("readLamps");   // RAM, external, internal
    QTest::addColumn<QString>("writeLamps");
    QTest::addColumn<bool>("enabled");        // the central widget starts disabled
    QTest::addColumn<QString>("status");
    QTest::addColumn<uint>("stateAfter");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("arrow");          // the wait cursor of a sequence gave way to the arrow

    // Live data only notifies and sets the status text: no lamp changes and the widget stays
    // disabled.
    QTest::newRow("0x81 live data") << 0x81u << patterned(116) << 0u << "0,0,0" << "0,0,0" << false
                                    << "Live-Data received" << 0u << "sig_LiveData" << false;
    QTest::newRow("0x82 flags zero, values set") << 0x82u << forceBody(0, 0, 0, 0) << 0u << "0,0,0" << "0,0,0"
                                                 << false << "Simulation stopped" << 0u
                                                 << "sig_simulationStoppedOnTarget" << false;
    QTest::newRow("0x82 density forced") << 0x82u << forceBody(0, 0, 0, 1) << 0u << "0,0,0" << "0,0,0" << false
                                         << "Simulation started" << 0u << "sig_forceDataAck" << false;
    QTest::newRow("0x82 frequency forced") << 0x82u << forceBody(1, 0, 0, 0) << 0u << "0,0,0" << "0,0,0"
                                           << false << "Simulation started" << 0u << "sig_forceDataAck" << false;
    // The pages that take the hardware configuration (expert, calibration and fluid pages) set the arrow.
    QTest::newRow("0x84 whole hardware config") << 0x84u << patterned(136) << 0u << "1,0,0" << "0,0,0" << true
                                                << "HW-Config received" << 0u << "sig_HWConfig" << true;
    // A successful RAM write outside a sequence lights the write lamp and enables the widget but
    // leaves the wait cursor in place.
    QTest::newRow("0x85 ok") << 0x85u << resultBody(0) << 0u << "0,0,0" << "1,0,0" << true
                             << "HW-Config to RAM" << 0u << "" << false;
    // A refused write with no store to follow ends the sequence: nothing else would enable the widget.
    QTest::newRow("0x85 failed") << 0x85u << resultBody(3) << 0u << "0,0,0" << "2,0,0" << true << "" << 0u << "" << false;
    QTest::newRow("0x88 table 3") << 0x88u << calibTableBody(3) << 0u << "1,0,0" << "0,0,0" << true
                                  << "Calib-Table received" << 0u << "sig_CalibData" << false;
    QTest::newRow("0x88 index 7 ignored") << 0x88u << calibTableBody(7) << 0u << "0,0,0" << "0,0,0" << false
                                          << "" << 0u << "" << false;
    QTest::newRow("0x89 ok") << 0x89u << resultBody(0) << 0u << "0,0,0" << "1,0,0" << true
                             << "Calib-Table to RAM" << 0u << "" << false;
    // Inside a sequence the same success leaves the widget disabled, writes no status and keeps
    // state 2, because the store reply still has to come.
    QTest::newRow("0x89 ok, internal store pending") << 0x89u << resultBody(0) << 2u << "0,0,0" << "1,0,0"
                                                     << false << "" << 2u << "" << false;
    QTest::newRow("0x89 failed") << 0x89u << resultBody(1) << 0u << "0,0,0" << "2,0,0" << true
                                 << "Write Failed CALIB_TABLE_SET" << 0u << "" << false;
    QTest::newRow("0x91 failed, internal store pending") << 0x91u << resultBody(1) << 2u << "0,0,0" << "2,0,0"
                                                         << false << "" << 2u << "" << false;
    QTest::newRow("0x8a table 2") << 0x8Au << fluidTableBody(2) << 0u << "1,0,0" << "0,0,0" << true
                                  << "Fluid-Table received" << 0u << "sig_FluidData" << false;
    QTest::newRow("0x8a index 5 ignored") << 0x8Au << fluidTableBody(5) << 0u << "0,0,0" << "0,0,0" << false
                                          << "" << 0u << "" << false;
    QTest::newRow("0x8b ok, external store pending") << 0x8Bu << resultBody(0) << 1u << "0,0,0" << "1,0,0"
                                                     << false << "" << 1u << "" << false;
    QTest::newRow("0x8b failed") << 0x8Bu << resultBody(2) << 1u << "0,0,0" << "2,0,0" << false
                                 << "Write Failed FLUID_TABLE_SET" << 1u << "" << false;
    QTest::newRow("0x8c ok") << 0x8Cu << resultBody(0) << 1u << "0,0,0" << "0,1,0" << true
                             << "Calib Fluid to external memory" << 0u << "" << true;
    // A timeout lights the lamp as failed and writes no status, but it still ends the sequence:
    // state 0, widget enabled, arrow cursor.
    QTest::newRow("0x8c timed out") << 0x8Cu << resultBody(kResultTimedOut) << 1u << "0,0,0" << "0,2,0" << true
                                    << "" << 0u << "" << true;
    QTest::newRow("0x8d ok") << 0x8Du << resultBody(0) << 0u << "0,1,0" << "0,0,0" << true
                             << "Calib Fluid from external memory" << 0u << "" << false;
    QTest::newRow("0x8d timed out") << 0x8Du << resultBody(kResultTimedOut) << 0u << "0,2,0" << "0,0,0" << true
                                    << "" << 0u << "" << false;
    QTest::newRow("0x8e ok") << 0x8Eu << resultBody(0) << 2u << "0,0,0" << "0,0,1" << true
                             << "Calib Fluid Data to internal memory" << 0u << "" << true;
    // 0x8e with state 1 is not the store the sequence is waiting for: the internal lamp and status
    // text update, but state 1 and the disabled widget remain; with state 2 it ends the sequence.
    QTest::newRow("0x8e ok, external store pending") << 0x8Eu << resultBody(0) << 1u << "0,0,0" << "0,0,1" << false
                                                     << "Calib Fluid Data to internal memory" << 1u << "" << false;
    QTest::newRow("0x8e failed") << 0x8Eu << resultBody(9) << 2u << "0,0,0" << "0,0,2" << true << "" << 0u << "" << true;
    QTest::newRow("0x8f ok") << 0x8Fu << resultBody(0) << 0u << "0,0,1" << "0,0,0" << false
                             << "Calib Fluid Data from internal memory" << 0u << "" << false;
    QTest::newRow("0x8f failed") << 0x8Fu << resultBody(4) << 0u << "0,0,2" << "0,0,0" << false << "" << 0u << "" << false;
    // (The arrow here is the settings page's: it ends the wait when it has loaded the record.)
    QTest::newRow("0x90 calib config") << 0x90u << patterned(108) << 0u << "1,0,0" << "0,0,0" << true
                                       << "Calib-Config received" << 0u << "sig_CalibConfig" << true;
    QTest::newRow("0x91 ok") << 0x91u << resultBody(0) << 0u << "0,0,0" << "1,0,0" << true
                             << "Calib-Config to RAM" << 0u << "" << false;
    QTest::newRow("0x92 page written") << 0x92u << resultBody(0) << 0u << "0,0,0" << "0,0,0" << false << ""
                                       << 0u << "sig_FWUpdateResponse" << false;
    // The firmware replies only pass on their result, whatever its value, here 4.
    QTest::newRow("0x93 activated") << 0x93u << resultBody(4) << 0u << "0,0,0" << "0,0,0" << false << "" << 0u
                                    << "sig_FWUpdateResponse" << false;
    // An unassigned reply id and a request id both leave everything unchanged.
    QTest::newRow("0x86 unassigned") << 0x86u << patterned(16) << 0u << "0,0,0" << "0,0,0" << false << "" << 0u
                                     << "" << false;
    QTest::newRow("request id 4") << 4u << patterned(16) << 0u << "0,0,0" << "0,0,0" << false << "" << 0u << "" << false;
}

void TestResponseDispatch::dispatch()
{
    QFETCH(uint, id);
    QFETCH(QByteArray, body);
    QFETCH(uint, stateBefore);

    // SIGNAL strings let one loop build every spy; sig_FWUpdateResponse carries a pointer rather
    // than a record.
    const QMap<QString, const char *> signalNames{
        {"sig_LiveData", SIGNAL(sig_LiveData(qv__pc_link__live_data_t))},
        {"sig_HWConfig", SIGNAL(sig_HWConfig(qv__pc_link__hardware_config_t))},
        {"sig_CalibData", SIGNAL(sig_CalibData(qv__pc_link__calib_table_t))},
        {"sig_FluidData", SIGNAL(sig_FluidData(qv__pc_link__fluid_table_t))},
        {"sig_CalibConfig", SIGNAL(sig_CalibConfig(qv__pc_link__calib_config_t))},
        {"sig_forceDataAck", SIGNAL(sig_forceDataAck(qv__pc_link__force_measurement_data_t))},
        {"sig_simulationStoppedOnTarget", SIGNAL(sig_simulationStoppedOnTarget(qv__pc_link__force_measurement_data_t))},
        {"sig_FWUpdateResponse", SIGNAL(sig_FWUpdateResponse(qv__pc_link__result_t *))},
    };
    // unique_ptr because QSignalSpy cannot be copied; std::map keeps the names sorted, so the
    // joined list of fired signals has a fixed order.
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    for (auto it = signalNames.begin(); it != signalNames.end(); ++it)
        spies[it.key()] = std::make_unique<QSignalSpy>(m_window.get(), it.value());

    // The table pages rebuild a received table and store their own record; here only the window's
    // copy into the target set is judged.
    detachTablePages();
    // A copy made before the reply, for the byte comparison at the end.
    const TargetSet before = m_window->targetSet();
    // The widget is disabled and the wait cursor pushed as at the start of a sequence, so
    // "enabled" and "arrow" show whether this reply ended it.
    m_central->setEnabled(false);
    m_window->setState(stateBefore);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The body goes in as the raw bytes the link would deliver.
    m_window->DataReceived(id, reinterpret_cast<unsigned char *>(body.data()));

    QStringList fired;
    for (const auto &[name, spy] : spies) {
        // A spy is invalid when its signature matches no signal of the window, which would
        // otherwise pass as "did not fire".
        QVERIFY2(spy->isValid(), qPrintable(name));
        if (!spy->isEmpty())
            fired << name + (spy->count() > 1 ? QStringLiteral(" x%1").arg(spy->count()) : QString());
    }
    QTEST(fired.join(QLatin1Char(',')), "signal");
    QTEST(readLamps(m_central), "readLamps");
    QTEST(writeLamps(m_central), "writeLamps");
    QTEST(m_central->isEnabled(), "enabled");
    QTEST(m_window->statusBar()->currentMessage(), "status");
    QTEST(m_window->sequenceState(), "stateAfter");
    const QCursor *cursor = QApplication::overrideCursor();
    // True when no override cursor is left or the one on top is the arrow.
    QTEST(!cursor || cursor->shape() == Qt::ArrowCursor, "arrow");

    // What the signal carried is the body, and a stored table went to its own slot only.
    if (id == 0x88 && !fired.isEmpty()) {
        const auto table = spiedRecord<qv__pc_link__calib_table_t>(*spies["sig_CalibData"]);
        QCOMPARE(bytesOf(table), body);
        QCOMPARE(bytesOf(m_window->targetSet().calibTables[table.curveIndex]), body);
    }
    if (id == 0x84)
        QCOMPARE(bytesOf(spiedRecord<qv__pc_link__hardware_config_t>(*spies["sig_HWConfig"])), body);
    // (The settings page reacts to the records and rewrites its own fields, so the record is
    // checked as the window sent it.)
    if (id == 0x90)
        QCOMPARE(bytesOf(spiedRecord<qv__pc_link__calib_config_t>(*spies["sig_CalibConfig"])), body);
    if (id == 0x92 || id == 0x93) {
        // The spy holds the pointer inside a QVariant; constData is read as a pointer to it and
        // dereferenced to compare the result bytes.
        auto *result = *static_cast<qv__pc_link__result_t *const *>(spies["sig_FWUpdateResponse"]->at(0).at(0).constData());
        QVERIFY(result);
        QCOMPARE(bytesOf(*result), body);
    }
    // Replies that fire nothing, and those that only notify (live data, force data, firmware),
    // must leave every byte of the target set as it was.
    if (fired.isEmpty() || id == 0x82 || id == 0x81 || id == 0x92 || id == 0x93)
        QVERIFY(std::memcmp(&before, &m_window->targetSet(), sizeof(TargetSet)) == 0);
}

void TestResponseDispatch::tablesLandInTheirSlots()
{
    // Every slot receives its own table and only that one changes.
    detachTablePages();
    // The only difference between slots is the index field, so finding each table in its own slot
    // shows the index is what places it.
    for (quint32 slot = 0; slot < 5; ++slot) {
        QByteArray calib = calibTableBody(slot);
        QByteArray fluid = fluidTableBody(slot);
        const TargetSet before = m_window->targetSet();
        m_window->DataReceived(0x88, reinterpret_cast<unsigned char *>(calib.data()));
        m_window->DataReceived(0x8A, reinterpret_cast<unsigned char *>(fluid.data()));
        for (quint32 other = 0; other < 5; ++other) {
            const TargetSet &now = m_window->targetSet();
            QCOMPARE(bytesOf(now.calibTables[other]), other == slot ? calib : bytesOf(before.calibTables[other]));
            QCOMPARE(bytesOf(now.fluidTables[other]), other == slot ? fluid : bytesOf(before.fluidTables[other]));
        }
    }
}

// No detachTablePages here, so the central widget's links to the pages stay intact; the fluid
// page's signal is named sig_HwConfig.
void TestResponseDispatch::recordsReachThePages()
{
    // The central widget relays the window's notifications to the pages.
    QSignalSpy calibPage(m_central->calibrationPage(),
                         SIGNAL(sig_CalibData(qv__pc_link__calib_table_t)));
    QSignalSpy settingsHw(m_central->settingsPage(),
                          SIGNAL(sig_HWConfig(qv__pc_link__hardware_config_t)));
    QSignalSpy fluidHw(m_central->fluidPage(),
                       SIGNAL(sig_HwConfig(qv__pc_link__hardware_config_t)));
    QVERIFY(calibPage.isValid() && settingsHw.isValid() && fluidHw.isValid());
    QByteArray calib = calibTableBody(1);
    QByteArray hw = patterned(136);
    m_window->DataReceived(0x88, reinterpret_cast<unsigned char *>(calib.data()));
    m_window->DataReceived(0x84, reinterpret_cast<unsigned char *>(hw.data()));
    QCOMPARE(calibPage.count(), 1);
    QCOMPARE(bytesOf(spiedRecord<qv__pc_link__calib_table_t>(calibPage)), calib);
    QCOMPARE(settingsHw.count(), 1);
    QCOMPARE(fluidHw.count(), 1);
}

// The first identification of a target opens the reconnect dialog and sets masterCodeOnly;
// repeating the same device id only refreshes the status text, and a different id opens the dialog
// again.
void TestResponseDispatch::identification()
{
    DialogReonnect *dialog = m_window->reconnectDialog();
    QVERIFY(!dialog->isVisible());
    QByteArray first = idBody(4711, 3, "FW 1.2");
    m_window->DataReceived(0x83, reinterpret_cast<unsigned char *>(first.data()));
    QVERIFY(dialog->isVisible());
    QVERIFY(m_window->masterCodeOnly());
    QCOMPARE(m_window->deviceId(), 4711u);
    // No port is connected here, so the port name is empty.
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("4711 ( @  ) FW: FW 1.2 HW: 3"));

    // The same target again: only the text changes, and a sequence's wait cursor ends here at
    // the latest.
    dialog->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray again = idBody(4711, 4, "FW 1.3");
    m_window->DataReceived(0x83, reinterpret_cast<unsigned char *>(again.data()));
    QVERIFY(!dialog->isVisible());
    // Arrow or no override cursor at all: both mean the wait has ended.
    QVERIFY(!QApplication::overrideCursor() || QApplication::overrideCursor()->shape() == Qt::ArrowCursor);
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("4711 ( @  ) FW: FW 1.3 HW: 4"));

    // A different target is offered for reading again.
    QByteArray other = idBody(815, 4, "FW 1.3");
    m_window->DataReceived(0x83, reinterpret_cast<unsigned char *>(other.data()));
    QVERIFY(dialog->isVisible());
    QCOMPARE(m_window->deviceId(), 815u);
}

void TestResponseDispatch::masterCodeOnlyAfterNewTarget()
{
    // What the user has in the target set (e.g. from a project file) survives a target change,
    // except the fields that belong to the device.
    TargetSet &set = m_window->targetSet();
    // Two different patterns, so each word in the result shows whether it came from the user
    // record or the reply.
    set.hwConfig = recordFromBytes<qv__pc_link__hardware_config_t>(patterned(136, 11));
    const qv__pc_link__hardware_config_t user = set.hwConfig;
    QByteArray id = idBody(99, 1, "x");
    m_window->DataReceived(0x83, reinterpret_cast<unsigned char *>(id.data()));

    QByteArray received = patterned(136, 200);
    QSignalSpy hw(m_window.get(), SIGNAL(sig_HWConfig(qv__pc_link__hardware_config_t)));
    // The first hardware configuration after a new target merges: only the device's words are
    // taken over, masterCodeOnly is cleared, the read lamp stays off and no "HW-Config" status
    // appears.
    m_window->DataReceived(0x84, reinterpret_cast<unsigned char *>(received.data()));

    QCOMPARE(hw.count(), 1);
    // As the window sent it: the settings page rewrites some fields when it loads the record.
    const QByteArray now = bytesOf(spiedRecord<qv__pc_link__hardware_config_t>(hw));
    const QByteArray userBytes = bytesOf(user);
    // Byte offsets of the device-owned words; of the record's 34 four-byte words, 10 come from the
    // reply. Offset 4 must match received, offsets 0 and 24 must match user.
    const QSet<int> deviceOffsets{4, 8, 12, 16, 20, 108, 112, 120, 124, 132};
    for (int offset = 0; offset < 136; offset += 4) {
        const QByteArray expected = (deviceOffsets.contains(offset) ? received : userBytes).mid(offset, 4);
        QVERIFY2(now.mid(offset, 4) == expected, qPrintable(QStringLiteral("offset %1").arg(offset)));
    }
    QVERIFY(!m_window->masterCodeOnly());
    QCOMPARE(readLamps(m_central), QStringLiteral("0,0,0"));
    QCOMPARE(m_window->statusBar()->currentMessage().contains(QStringLiteral("HW-Config")), false);

    // The next one replaces the whole record.
    m_window->DataReceived(0x84, reinterpret_cast<unsigned char *>(received.data()));
    QCOMPARE(hw.count(), 2);
    // Index 1 is the second emission, which must carry the reply unchanged and light the read
    // lamp.
    QCOMPARE(bytesOf(spiedRecord<qv__pc_link__hardware_config_t>(hw, 1)), received);
    QCOMPARE(readLamps(m_central), QStringLiteral("1,0,0"));
}

void TestResponseDispatch::connectionChanges()
{
    // Lamp values: 0 at start, 1 after connecting, 2 once the connection is lost.
    QCOMPARE(m_window->connectionLampState(), 0);
    m_window->communicationChanged(1);
    QCOMPARE(m_window->connectionLampState(), 1);

    m_window->statusBar()->showMessage(QStringLiteral("4711 ( @ x ) FW: a HW: 1"));
    m_central->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Losing the connection also clears the status text, re-enables the widget and removes every
    // override cursor, so an unfinished sequence cannot leave the tool blocked.
    m_window->communicationChanged(0);
    QCOMPARE(m_window->connectionLampState(), 2);
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
    QVERIFY(m_central->isEnabled());
    QVERIFY(!QApplication::overrideCursor());

    // Value 5 leaves the lamp at 2.
    m_window->communicationChanged(5);
    QCOMPARE(m_window->connectionLampState(), 2);
}

void TestResponseDispatch::activityLamps()
{
    QCOMPARE(m_window->liveRunLampState(), 0);
    QCOMPARE(m_window->simulationLampState(), 0);
    // Live-run and simulation lamps follow their own start and stop signals, and stopping one does
    // not touch the other.
    emit m_central->sig_LiveRunStart();
    emit m_central->sig_StartSimulation();
    QCOMPARE(m_window->liveRunLampState(), 1);
    QCOMPARE(m_window->simulationLampState(), 1);
    emit m_central->sig_LiveRunStop();
    QCOMPARE(m_window->liveRunLampState(), 0);
    QCOMPARE(m_window->simulationLampState(), 1);
    emit m_central->sig_StopSimulation();
    QCOMPARE(m_window->simulationLampState(), 0);
}

void TestResponseDispatch::startUpState()
{
    const TargetSet &set = m_window->targetSet();
    for (int i = 0; i < 5; ++i) {
        // At start-up, slot i holds the table with index i, and both crystal factors are 1.0.
        QCOMPARE(set.calibTables[i].curveIndex, quint32(i));
        QCOMPARE(set.fluidTables[i].fluidIndex, quint32(i));
    }
    QCOMPARE(set.hwConfig.crystalFactorPt100, 1.0f);
    QCOMPARE(set.hwConfig.crystalFactorAnalogTemp, 1.0f);
    QCOMPARE(m_window->sequenceState(), 0u);
    QCOMPARE(m_window->deviceId(), 0u);

    // Status bar, left to right: three lamp groups, then the version.
    QStringList captions;
    for (QLabel *label : m_window->statusBar()->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            captions << label->text();
    }
    QVERIFY(captions.contains(QStringLiteral("V2.1.0")));
    QCOMPARE(myMainWindow::versionText(), QStringLiteral("V2.1.0"));
    for (const char *caption : {"Simulation: ", "Connection: ", "RUN-Live: "})
        QVERIFY2(captions.contains(QLatin1String(caption)), caption);
    // Label positions are only laid out once the window is shown and exposed, so the left-to-right
    // check comes after this.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The x position of the label with that text, in window coordinates; -1 if there is none.
    const auto x = [this](const QString &text) {
        for (QLabel *label : m_window->statusBar()->findChildren<QLabel *>()) {
            if (label->text() == text)
                return label->mapTo(m_window.get(), QPoint()).x();
        }
        return -1;
    };
    QVERIFY(x("Simulation: ") < x("Connection: "));
    QVERIFY(x("Connection: ") < x("RUN-Live: "));
    QVERIFY(x("RUN-Live: ") < x("V2.1.0"));

    // The four tabs; firmware and expert pages are not among them.
    QTabWidget *tabs = m_central->tabWidget();
    // Four tabs in this order; the expert and firmware pages exist but are not shown.
    QCOMPARE(tabs->count(), 4);
    QStringList tabCaptions;
    for (int i = 0; i < tabs->count(); ++i)
        tabCaptions << tabs->tabText(i);
    QCOMPARE(tabCaptions, (QStringList{"Settings", "Calibration Data", "Fluid Data", "CAN"}));
    QVERIFY(!m_central->masterSettingsPage()->isVisible());
    QVERIFY(!m_central->firmwarePage()->isVisible());
    // The fluid page starts disabled: "Basic" has no temperature compensation.
    QVERIFY(!m_central->fluidPage()->isEnabled());
}

void TestResponseDispatch::targetSetSlots()
{
    const TargetSet before = m_window->targetSet();
    auto table = recordFromBytes<qv__pc_link__calib_table_t>(patterned(944));
    table.curveIndex = 3;
    emit m_central->sig_fillTargetSetWithCalibData(table);
    // A reference, so it shows the changes made by the later emissions too.
    const TargetSet &after = m_window->targetSet();
    for (int i = 0; i < 5; ++i)
        QCOMPARE(bytesOf(after.calibTables[i]), i == 3 ? bytesOf(table) : bytesOf(before.calibTables[i]));

    // Indexes 5 and 0xFFFFFFFF are outside slots 0 to 4 and must change no table.
    table.curveIndex = 5;
    emit m_central->sig_fillTargetSetWithCalibData(table);
    auto fluid = recordFromBytes<qv__pc_link__fluid_table_t>(patterned(624));
    fluid.fluidIndex = 0xFFFFFFFFu;
    emit m_central->sig_fillTargetSetWithFluidData(fluid);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(bytesOf(after.fluidTables[i]), bytesOf(before.fluidTables[i]));
        QCOMPARE(after.calibTables[i].curveIndex, quint32(i));
    }

    const auto config = recordFromBytes<qv__pc_link__calib_config_t>(patterned(108));
    emit m_central->sig_fillTargetSetWithCalibConfig(config);
    QCOMPARE(bytesOf(after.calibConfig), bytesOf(config));
    const auto hw = recordFromBytes<qv__pc_link__hardware_config_t>(patterned(136));
    emit m_central->sig_fillTargetSetWithHwConfig(hw);
    QCOMPARE(bytesOf(after.hwConfig), bytesOf(hw));
}

void TestResponseDispatch::f1OpensHelpEachTime()
{
    // Counts visible help windows among all top-level widgets, since they are not children of the
    // main window.
    const auto helpWindows = [] {
        int count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            count += widget->inherits("HelpDialog") && widget->isVisible() ? 1 : 0;
        return count;
    };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    QCOMPARE(helpWindows(), 1);
    // From inside a page as well.
    m_central->tabWidget()->setCurrentIndex(3);
    QTest::keyClick(m_central->tabWidget()->currentWidget(), Qt::Key_F1);
    QCOMPARE(helpWindows(), 2);
    QTest::keyClick(m_window.get(), Qt::Key_F2);
    QCOMPARE(helpWindows(), 2);
}

void TestResponseDispatch::closeWithoutTargetClosesAtOnce()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // With no target connected, close is accepted at once and returns true.
    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
}

void TestResponseDispatch::helpWindowsDoNotOutliveTheTool()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    QVERIFY(m_window->close());
    // The event loop ends when no visible top-level window that counts for quitting is left.
    int helpOpen = 0;
    // Only visible windows without a parent count for quitting; the help window may stay open, but
    // neither it nor any other such window may have WA_QuitOnClose.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->parentWidget())
            continue;
        helpOpen += widget->inherits("HelpDialog") ? 1 : 0;
        QVERIFY2(!widget->testAttribute(Qt::WA_QuitOnClose), widget->metaObject()->className());
    }
    QCOMPARE(helpOpen, 1);
    // Destroying the main window must take the help window with it.
    m_window.reset();
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!widget->inherits("HelpDialog"));
}

QTEST_MAIN(TestResponseDispatch)
#include "tst_response_dispatch.moc"
