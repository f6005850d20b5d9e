/*
 * Checks that reading a simulated converter and writing it back unedited leaves its memory byte
 * for byte as it was. Each test seeds RAM, flash and EEPROM of the simulator with one fixture
 * through startOn, which starts the window and presses READ. The test then writes the
 * configuration back, either straight away or after a project file or a fluid file has been saved
 * and loaded, and judges the result in two ways: the SET requests recorded after a chosen point
 * must match the seeded records (changedRecords), and the simulator's memory must match them too
 * (sameMemory). init gives every test a fresh temporary directory and window, and it routes
 * message boxes into m_boxes, so an empty m_boxes means no dialog appeared.
 */
#include "app/app_test_support.h"
#include "support/window_on_simulator.h"

#include "app/dialog_reonnect.h"
#include "link/float_text.h"
#include "link/message_catalogue.h"
#include "settings/tab_settings.h"
#include "sim/sim_configuration.h"
#include "tables/group_fluid_data.h"
#include "tables/tab_calibration_data.h"
#include "tables/tab_fluid_data.h"
#include "widgets/file_dialogs.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

constexpr int kSequenceTimeoutMs = 30000;
// Cleared from hwConfig.masterCode to build the WithoutFiveTables fixture, and
// fixtureNeedsNineDigits checks that it ends up zero there.
constexpr quint32 kFiveTablesBit = 0x08;

enum Fixture { EveryFunction, WithoutFiveTables };

// The simulator's configuration with floats that need nine digits. Without the five-table bit it
// also holds a curve of 64 points in slot 2 and an empty fluid in slot 1, which the pages disable
// but must still give back unchanged.
SimConfiguration converterMemory(Fixture fixture)
{
    SimConfiguration memory = freshSimConfiguration();
    memory.calibConfig.alpha = 0.00084f;
    memory.calibConfig.temperatureOffset = -0.25f;
    if (fixture == WithoutFiveTables) {
        // Masking with the complement clears only this bit and keeps every other bit of the master
        // code.
        memory.hwConfig.masterCode &= ~kFiveTablesBit;
        qv__pc_link__calib_table_t &curve = memory.calibTables[2];
        curve.curveIndex = 2;
        curve.tableState = 2;
        // Every point slot is filled: i = 0 gives {10, 1, 140}, and i = 1 gives {17.5, 1.5,
        // 139.9}.
        curve.pointCount = kCalibPointCount;
        curve.averageTemperature = 19.75f;
        setTextField(curve.calibrationName, "full curve");
        for (int i = 0; i < kCalibPointCount; ++i)
            curve.points[i] = {10.0f + 7.5f * float(i), 1.0f + 0.5f * float(i), 140.0f - 0.1f * float(i)};
        // Value-initialising the table zeroes every field, and then only the slot index is set.
        memory.fluidTables[1] = qv__pc_link__fluid_table_t{};
        memory.fluidTables[1].fluidIndex = 1;
    }
    // Runs after the fixture-specific edits, so whatever it changes applies on top of them.
    useNineDigitFloats(memory);
    return memory;
}

template <typename Record>
QByteArray recordBytes(const Record &record)
{
    // Takes the raw object bytes, so records compare equal only when every byte matches, not
    // merely when their floats compare equal (0.0f and -0.0f differ here).
    return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof record));
}

quint32 indexOf(const QByteArray &body)
{
    // Copies the first four bytes of the body into an integer in host byte order; memcpy avoids an
    // unaligned read.
    quint32 index = 0;
    std::memcpy(&index, body.constData(), sizeof index);
    return index;
}

// Which records of `sent` came back from the tool with other bytes; every record must come back.
QStringList changedRecords(const QVector<SimBridge::Request> &requests, int from, const SimConfiguration &sent)
{
    // Only requests from index `from` on are examined, so the traffic of the earlier READ is not
    // judged.
    QStringList changed;
    QSet<QString> received;
    for (int i = from; i < requests.size(); ++i) {
        const SimBridge::Request &r = requests.at(i);
        QString name;
        QByteArray expected;
        // Every send of a record is compared, so a repeated send with other bytes is reported even
        // when an earlier send matched.
        if (r.id == MSG_HW_CONFIG_SET) {
            name = QStringLiteral("hardware configuration");
            expected = recordBytes(sent.hwConfig);
        } else if (r.id == MSG_CALIB_CONFIG_SET) {
            name = QStringLiteral("calibration configuration");
            expected = recordBytes(sent.calibConfig);
        } else if (r.id == MSG_CALIB_TABLE_SET && indexOf(r.body) < quint32(kTableSlotCount)) {
            name = QStringLiteral("calibration table %1").arg(indexOf(r.body));
            expected = recordBytes(sent.calibTables[indexOf(r.body)]);
        } else if (r.id == MSG_FLUID_TABLE_SET && indexOf(r.body) < quint32(kTableSlotCount)) {
            name = QStringLiteral("fluid table %1").arg(indexOf(r.body));
            expected = recordBytes(sent.fluidTables[indexOf(r.body)]);
        } else {
            continue;
        }
        received << name;
        if (r.body != expected)
            changed << name;
    }
    // `received` is a set, so repeated sends count once; the hardware and calibration
    // configurations plus one calibration and one fluid table per slot give 2 + 2 *
    // kTableSlotCount distinct names.
    if (received.size() != 2 + 2 * kTableSlotCount)
        changed << QStringLiteral("only %1 records received").arg(received.size());
    return changed;
}

bool sameMemory(const SimConfiguration &a, const SimConfiguration &b)
{
    // Compares the whole struct, padding included, so it is exact only for copies made bytewise
    // like those in startOn.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// A converter read and written back with nothing edited holds exactly what it held: through the
// window, through a project file saved and loaded, and through a fluid file saved and loaded.
class TstExactRoundTripE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fixtureNeedsNineDigits();
    void readThenWriteBack_data();
    void readThenWriteBack();
    void throughProjectFile_data();
    void throughProjectFile();
    void throughFluidFile();
    void writeWaitsForTheHardwareConfiguration();

private:
    void startOn(Fixture fixture);
    // `count` is how many times `lastRequest` must be seen before the wait ends.
    void press(const QString &button, quint32 lastRequest, int count = 1);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<WindowOnSimulator> m_run;
    // The fixture seeded into the simulator, and the reference that every comparison uses.
    SimConfiguration m_sent{};
    QStringList m_boxes;
};

void TstExactRoundTripE2e::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("PELMAR_PORTS");
    registerRecordTypes();
}

void TstExactRoundTripE2e::init()
{
    // A new directory for each test, so files saved in one test are never found by the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_run = std::make_unique<WindowOnSimulator>();
    QVERIFY(m_run->simulatorOpen());
    m_boxes.clear();
    // Answering Ok keeps a box from blocking the event loop; the "title: text" form is what
    // writeWaitsForTheHardwareConfiguration compares against.
    MessageBoxes::setHandler([this](const MessageBoxes::Request &r) {
        m_boxes << r.title + ": " + r.text;
        return QMessageBox::Ok;
    });
}

void TstExactRoundTripE2e::cleanup()
{
    // The window goes first, so any box it shows while closing still reaches the recording handler
    // and not a real dialog.
    m_run.reset();
    MessageBoxes::setHandler({});
    FileDialogs::setHandler({});
    // Override cursors stack, so the loop pops every level a test left behind.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TstExactRoundTripE2e::startOn(Fixture fixture)
{
    m_sent = converterMemory(fixture);
    SimTarget &target = m_run->sim().target();
    // Seeding all three stores alike means that whichever store a Write button ends in, that store
    // must end equal to m_sent.
    target.ram() = m_sent;
    target.flash() = m_sent;
    target.eeprom() = m_sent;
    QVERIFY(m_run->start());
    // After this the window holds the converter's configuration, so every test starts writing from
    // what it read.
    press(QStringLiteral("READ"), MSG_CALIB_CONFIG_GET);
}

void TstExactRoundTripE2e::press(const QString &button, quint32 lastRequest, int count)
{
    CentralWidget *central = m_run->central();
    // Besides seeing the last request, the wait needs both pages enabled again, so a sequence
    // still running does not pass.
    QVERIFY(m_run->pressAndWait(button, lastRequest, count, kSequenceTimeoutMs, [central] {
        return central->calibrationPage()->isEnabled() && central->settingsPage()->isEnabled();
    }));
}

void TstExactRoundTripE2e::fixtureNeedsNineDigits()
{
    // The fixture is what it claims: six digits would not carry these floats.
    for (Fixture fixture : {EveryFunction, WithoutFiveTables}) {
        const SimConfiguration memory = converterMemory(fixture);
        for (float value : {memory.calibConfig.alpha, memory.calibConfig.temperatureOffset, memory.calibConfig.freqOutFreqMax,
                            memory.calibTables[0].points[3].kFactor, memory.calibTables[0].averageTemperature,
                            memory.fluidTables[0].densityPoints[0].value, memory.hwConfig.aivTable[1].voltage,
                            memory.hwConfig.crystalFactorPt100}) {
            // A float that six digits could carry would make the test pass without proving
            // anything about nine-digit text.
            QVERIFY2(significantDigits(value) >= 8, floatBytes(value).constData());
            float back = 0;
            QVERIFY(parseFloatText(floatText(value), &back));
            // Text and back must give the same bits, not just a float that compares equal.
            QCOMPARE(recordBytes(back), recordBytes(value));
        }
    }
    // Where a decade has floats that need nine digits, the fixture uses them.
    int nine = 0;
    const SimConfiguration memory = converterMemory(EveryFunction);
    for (const qv__pc_link__calib_table_t &curve : memory.calibTables) {
        // Counts the used points whose frequency needs exactly nine digits; at least one must
        // exist.
        for (quint32 i = 0; i < curve.pointCount; ++i)
            nine += significantDigits(curve.points[i].fv) == 9 ? 1 : 0;
    }
    QVERIFY(nine > 0);
    QCOMPARE(converterMemory(WithoutFiveTables).hwConfig.masterCode & kFiveTablesBit, 0u);
}

void TstExactRoundTripE2e::readThenWriteBack_data()
{
    QTest::addColumn<int>("fixture");
    QTest::addColumn<QString>("button");
    QTest::addColumn<quint32>("lastRequest");
    QTest::addColumn<int>("storedIn"); // 0 RAM only, 1 flash, 2 EEPROM
    for (Fixture fixture : {EveryFunction, WithoutFiveTables}) {
        const char *name = fixture == EveryFunction ? "every function" : "without five tables";
        // Write RAM has no store step, so its sequence ends with the fluid table sends, one for
        // each slot.
        QTest::addRow("%s, Write RAM", name) << int(fixture) << "Write RAM" << quint32(MSG_FLUID_TABLE_SET) << 0;
        QTest::addRow("%s, Write INT", name) << int(fixture) << "Write INT" << quint32(MSG_CALIB_FLUID_DATA_TO_FLASH)
                                             << 1;
        QTest::addRow("%s, Write EXT", name)
            << int(fixture) << "Write EXT" << quint32(MSG_CALIB_FLUID_DATA_TO_EEPROM) << 2;
    }
}

void TstExactRoundTripE2e::readThenWriteBack()
{
    QFETCH(int, fixture);
    QFETCH(QString, button);
    QFETCH(quint32, lastRequest);
    QFETCH(int, storedIn);
    startOn(Fixture(fixture));
    const int from = m_run->sim().requests.size();
    // Only the fluid-table request repeats per slot; the store requests of Write INT and Write EXT
    // are waited for once.
    press(button, lastRequest, lastRequest == MSG_FLUID_TABLE_SET ? kTableSlotCount : 1);
    QCOMPARE(m_boxes, QStringList());
    QCOMPARE(changedRecords(m_run->sim().requests, from, m_sent), QStringList());
    SimTarget &target = m_run->sim().target();
    QVERIFY(sameMemory(target.ram(), m_sent));
    // For Write RAM (storedIn 0) flash is checked as well: it was seeded with m_sent and must be
    // left untouched.
    QVERIFY(sameMemory(storedIn == 2 ? target.eeprom() : target.flash(), m_sent));
}

void TstExactRoundTripE2e::throughProjectFile_data()
{
    QTest::addColumn<int>("fixture");
    QTest::newRow("every function") << int(EveryFunction);
    QTest::newRow("without five tables") << int(WithoutFiveTables);
}

void TstExactRoundTripE2e::throughProjectFile()
{
    QFETCH(int, fixture);
    startOn(Fixture(fixture));
    const QString path = m_dir->filePath(QStringLiteral("nine digits.lin"));
    CentralWidget *central = m_run->central();
    central->writeToProjectFile(path);
    // Another configuration in the tool, then the project back over it.
    TargetSet &held = m_run->window()->targetSet();
    // Changes three records in the held set, so that a project file that failed to restore any of
    // them would send these values and changedRecords would report it.
    held.calibConfig.alpha = 0.5f;
    held.calibTables[0].points[0].kFactor = 1.0f;
    held.fluidTables[4].viscosityCount = 0;
    central->readFromProjectFile(path);
    QCOMPARE(m_boxes, QStringList());
    const int from = m_run->sim().requests.size();
    // Writes from the loaded project, not from the earlier READ, because the held set was changed
    // in between.
    press(QStringLiteral("Write RAM"), MSG_FLUID_TABLE_SET, kTableSlotCount);
    QCOMPARE(m_boxes, QStringList());
    QCOMPARE(changedRecords(m_run->sim().requests, from, m_sent), QStringList());
    QVERIFY(sameMemory(m_run->sim().target().ram(), m_sent));
}

void TstExactRoundTripE2e::throughFluidFile()
{
    startOn(EveryFunction);
    const QString path = m_dir->filePath(QStringLiteral("oil.fcv"));
    GroupFluidData *group = m_run->central()->fluidPage()->group(0);
    // The same path answers both the save and the load dialog.
    FileDialogs::setHandler([path](const FileDialogs::Request &) { return path; });
    findButton(group, QStringLiteral("Save *.fcv"))->click();
    QVERIFY(QFile::exists(path));
    // The page forgets the fluid; the file brings it back.
    findButton(group, QStringLiteral("Clear"))->click();
    findButton(group, QStringLiteral("Load *.fcv"))->click();
    // Restores the plain handler at once, so no later dialog is answered with this path.
    FileDialogs::setHandler({});
    QCOMPARE(m_boxes, QStringList());
    const int from = m_run->sim().requests.size();
    press(QStringLiteral("Write RAM"), MSG_FLUID_TABLE_SET, kTableSlotCount);
    QCOMPARE(m_boxes, QStringList());
    QCOMPARE(changedRecords(m_run->sim().requests, from, m_sent), QStringList());
    QVERIFY(sameMemory(m_run->sim().target().ram(), m_sent));
}

void TstExactRoundTripE2e::writeWaitsForTheHardwareConfiguration()
{
    startOn(EveryFunction);
    MorvikComm *link = m_run->window()->link();
    // As right after another converter was identified: its hardware configuration is on its way.
    link->setHardwareConfigArrived(false);
    const int from = m_run->sim().requests.size();
    findButton(m_run->central(), QStringLiteral("Write RAM"))->click();
    QCOMPARE(m_boxes, QStringList{"Failure: The converter's hardware configuration has not arrived yet, so nothing "
                                  "was written. Try again in a moment."});
    // Gives any sequence that started anyway time to send something before the check below.
    QTest::qWait(500);
    // The refused write must not have sent the hardware configuration.
    for (int i = from; i < m_run->sim().requests.size(); ++i)
        QVERIFY(m_run->sim().requests.at(i).id != MSG_HW_CONFIG_SET);
    m_boxes.clear();

    // Another converter on the line: the window fetches its hardware configuration, then writes.
    const int configs = m_run->answers(MSG_HW_CONFIG_GET);
    // A new device id makes the simulator look like another converter, which leads the window to
    // fetch its hardware configuration.
    m_run->sim().target().identity().deviceId = 4712;
    QVERIFY(QTest::qWaitFor([&] { return m_run->answers(MSG_HW_CONFIG_GET) > configs; }, kSequenceTimeoutMs));
    QVERIFY(link->hardwareConfigArrived());
    // Dismisses the reconnect dialog before the second write is started.
    m_run->window()->reconnectDialog()->reject();
    // Counting from here judges only the second write, not the refused one.
    const int second = m_run->sim().requests.size();
    press(QStringLiteral("Write RAM"), MSG_FLUID_TABLE_SET, kTableSlotCount);
    QCOMPARE(m_boxes, QStringList());
    QCOMPARE(changedRecords(m_run->sim().requests, second, m_sent), QStringList());
}

QTEST_MAIN(TstExactRoundTripE2e)
#include "tst_exact_round_trip_e2e.moc"
