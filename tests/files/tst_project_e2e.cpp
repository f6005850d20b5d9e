/*
 * Runs the real main window against two simulated converters in turn. The first converter is read
 * and saved as a project through file dialogs that are answered in code. The first converter is
 * then removed and a second one with other contents is connected. A hand-edited copy of the
 * project must be refused without change, and the real project is loaded and written to the second
 * converter's external memory. Finally the second converter's EEPROM is compared with the first
 * converter's records, and its own factory fields are checked to be unchanged. m_responses
 * collects every response id the link emits, and settle() and the read step wait on those counts.
 */
#include "../app/app_test_support.h"
#include "../app/sim_bridge.h"
#include "project_fixtures.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/my_main_window.h"
#include "link/message_catalogue.h"
#include "settings/tab_settings.h"
#include "widgets/file_dialogs.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <memory>

namespace {

constexpr int kConnectTimeoutMs = 10000;
constexpr int kSequenceTimeoutMs = 20000;

// What a project keeps of a float: every bit of it.
float kept(float value)
{
    // Used as the rounding for the fixture helpers, so the comparisons require the records' bytes
    // to match exactly.
    return value;
}

// The first converter's own configuration: nothing a fresh simulator holds by chance, and floats
// that need more than 6 digits.
void makeFirstConverter(SimConfiguration &memory)
{
    memory.hwConfig.calibSource = 2;
    memory.hwConfig.aivCount = 3;
    // Values with more than six significant digits show whether the file loses precision.
    memory.hwConfig.aivTable[0] = {0.1234567f, -40.123456f};
    memory.hwConfig.aivTable[1] = {5.0f, 50.0f};
    memory.hwConfig.aivTable[2] = {9.87654321f, 149.999f};
    memory.calibConfig.method = 4;
    memory.calibConfig.alpha = 0.000723456789f;
    memory.calibConfig.minFrequency = 1.75f;
    memory.calibConfig.canSettings = 0x0102;
    qv__pc_link__calib_table_t &curve = memory.calibTables[2];
    // The curve is put in slot 2, not slot 0, so slot placement is tested too.
    curve.curveIndex = 2;
    curve.tableState = 2;
    curve.pointCount = 5;
    curve.averageTemperature = 23.456789f;
    setTextField(curve.serialNumber, "FM-A-0042");
    setTextField(curve.calibrationName, "first converter");
    for (quint32 i = 0; i < curve.pointCount; ++i)
        curve.points[i] = {12.345678f * float(i + 1), 1.1111111f * float(i + 1), 140.123456f + float(i)};
    qv__pc_link__fluid_table_t &fluid = memory.fluidTables[3];
    fluid.fluidIndex = 3;
    fluid.tableState = 1;
    fluid.viscosityCount = 2;
    fluid.densityCount = 2;
    setTextField(fluid.fluidName, "Skydrol LD-4");
    fluid.viscosityPoints[0] = {-20.0f, 123.456789f};
    fluid.viscosityPoints[1] = {60.0f, 4.4444444f};
    fluid.densityPoints[0] = {-20.0f, 1.0123456f};
    fluid.densityPoints[1] = {60.0f, 0.9543219f};
}

// The second converter: other tables and other factory adjustments, which a project must not touch.
void makeSecondConverter(SimConfiguration &memory)
{
    // Every slot's names are changed, so any slot the project does not overwrite shows up in the
    // EEPROM comparison.
    for (int slot = 0; slot < kTableSlotCount; ++slot) {
        setTextField(memory.calibTables[slot].calibrationName, "second converter");
        setTextField(memory.fluidTables[slot].fluidName, "second fluid");
    }
    memory.calibConfig.method = 1;
    memory.hwConfig.calibSource = 0;
    memory.hwConfig.masterCode = 0x427F; // every function, so the pages keep every loaded choice
    memory.hwConfig.crystalFactorPt100 = 1.0125f;
    memory.hwConfig.flowDacGain = 0.2411f;
    memory.hwConfig.tempDacOffset = -0.2511f;
}

// Answers every file dialog with `answer`.
class AnsweredDialogs
{
public:
    // Installs a handler that returns `answer`, keeping the previous handler; the destructor puts
    // it back, even when a test returns early.
    explicit AnsweredDialogs(QString answer)
    {
        m_previous = FileDialogs::setHandler([answer](const FileDialogs::Request &) { return answer; });
    }
    ~AnsweredDialogs() { FileDialogs::setHandler(m_previous); }

private:
    FileDialogs::Handler m_previous;
};

} // namespace

// A project taken from one simulated converter and written into another, as an engineer does it:
// read, save, change converter, load, "Write EXT".
class TestProjectEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void projectMovesBetweenConverters();

private:
    void settle(SimBridge &sim);
    void click(const QString &settingsButton, const QString &answer);

    std::unique_ptr<SimBridge> m_first;
    std::unique_ptr<SimBridge> m_second;
    std::unique_ptr<myMainWindow> m_window;
    CentralWidget *m_central = nullptr;
    // Response ids in arrival order, appended by the lambda connected in
    // projectMovesBetweenConverters and cleared when the second converter comes.
    QVector<quint32> m_responses;
};

void TestProjectEndToEnd::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The window is then limited to the ports given on construction and by setExtraPorts.
    qunsetenv("PELMAR_PORTS");
    registerRecordTypes();
}

void TestProjectEndToEnd::cleanup()
{
    // The window is destroyed before the simulators it is linked to.
    m_window.reset();
    m_first.reset();
    m_second.reset();
    // Override cursors stack, so each one must be restored until none is left.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// Connected, the converter's own first requests answered, the reconnect question declined.
void TestProjectEndToEnd::settle(SimBridge &sim)
{
    QTRY_COMPARE_WITH_TIMEOUT(m_window->connectionLampState(), 1, kConnectTimeoutMs);
    // Waits until the simulator has seen at least one hardware-config request and the window has
    // had two live-data responses; the reconnect dialog is dismissed only after that.
    QTRY_VERIFY_WITH_TIMEOUT(sim.countOf(MSG_HW_CONFIG_GET) >= 1 && m_responses.count(responseId(MSG_GET_LIVE_DATA)) >= 2,
                             kConnectTimeoutMs);
    m_window->reconnectDialog()->reject();
}

void TestProjectEndToEnd::click(const QString &settingsButton, const QString &answer)
{
    AnsweredDialogs dialogs(answer);
    m_central->settingsPage()->findChild<QPushButton *>(settingsButton)->click();
}

void TestProjectEndToEnd::projectMovesBetweenConverters()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString project = dir.filePath(QStringLiteral("converter A.lin"));
    RecordedBoxes boxes;

    m_first = std::make_unique<SimBridge>();
    QVERIFY(m_first->isOpen());
    m_first->target().memoryDelays() = {200, 100, 150, 50};
    makeFirstConverter(m_first->target().ram());
    // A copy of RAM taken before the read becomes the reference for the final comparison.
    const SimConfiguration first = m_first->target().ram();

    m_window = std::make_unique<myMainWindow>(nullptr, QStringList{m_first->portPath()});
    m_central = m_window->centralPanel();
    connect(m_window->link(), &MorvikComm::sig_DataReceived, this,
            [this](unsigned int id, unsigned char *) { m_responses.append(id); });
    m_window->show();
    settle(*m_first);

    // Read the first converter and keep it as a project.
    const int before = int(m_responses.count(responseId(MSG_CALIB_CONFIG_GET)));
    findButton(m_central, QStringLiteral("READ"))->click();
    // The read is complete once one more calib-config response has come in and the central panel
    // is enabled again.
    QTRY_COMPARE_WITH_TIMEOUT(int(m_responses.count(responseId(MSG_CALIB_CONFIG_GET))), before + 1, kSequenceTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_central->isEnabled(), kSequenceTimeoutMs);
    click(QStringLiteral("pbSaveProject"), project);
    QVERIFY(QFile::exists(project));

    // The first converter goes, a second one with other contents comes.
    m_first.reset();
    // State 2 after the first simulator is destroyed, so the window notices the lost converter
    // before the second one appears.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->connectionLampState(), 2, kConnectTimeoutMs);
    m_second = std::make_unique<SimBridge>();
    QVERIFY(m_second->isOpen());
    m_second->target().memoryDelays() = {200, 100, 150, 50};
    m_second->target().identity().deviceId = 4712;
    // RAM, flash and EEPROM all get the second converter's contents, so whichever memory is read,
    // nothing from the first converter is already in it.
    for (SimConfiguration *memory : {&m_second->target().ram(), &m_second->target().flash(), &m_second->target().eeprom()})
        makeSecondConverter(*memory);
    const SimConfiguration second = m_second->target().ram();
    m_responses.clear();
    m_window->link()->setExtraPorts({m_second->portPath()});
    settle(*m_second);
    // The window now holds the second converter's hardware record, which the project must not
    // overwrite.
    QCOMPARE(m_window->targetSet().hwConfig.masterCode, second.hwConfig.masterCode);

    // A project edited by hand is refused and changes nothing.
    const QString edited = dir.filePath(QStringLiteral("edited.lin"));
    QVERIFY(QFile::copy(project, edited));
    {
        QFile file(edited);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        // The saved project must contain this line; changing the digit without restamping makes
        // the checksum fail.
        QVERIFY(text.contains("$14:4\n"));
        text.replace("$14:4\n", "$14:6\n");
        // The replacement has the same length, so rewriting from offset 0 leaves no old bytes at
        // the end.
        file.seek(0);
        file.write(text);
    }
    const QByteArray setBefore = recordToBytes(m_window->targetSet());
    click(QStringLiteral("pbLoadProject"), edited);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Failure"));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Checksum of project-file not valid"));
    // A refused load leaves every byte of the target set as it was before.
    QCOMPARE(recordToBytes(m_window->targetSet()), setBefore);
    boxes.boxes.clear();

    // The real project, then into the second converter's external memory.
    click(QStringLiteral("pbLoadProject"), project);
    QVERIFY(boxes.boxes.isEmpty());
    findButton(m_central, QStringLiteral("Write EXT"))->click();
    // Write lamp state 1 for external memory means the write sequence has finished.
    QTRY_COMPARE_WITH_TIMEOUT(m_central->writeLampState(CentralWidget::MemoryExternal), 1, kSequenceTimeoutMs);
    QVERIFY(boxes.boxes.isEmpty());

    const SimConfiguration &eeprom = m_second->target().eeprom();
    // Whole records are compared as bytes, including unused point slots and text padding.
    QCOMPARE(recordToBytes(eeprom.calibConfig), recordToBytes(roundedConfig(first.calibConfig, kept)));
    for (int slot = 0; slot < kTableSlotCount; ++slot) {
        QCOMPARE(recordToBytes(eeprom.calibTables[slot]), recordToBytes(roundedCalibTable(first.calibTables[slot], kept)));
        QCOMPARE(recordToBytes(eeprom.fluidTables[slot]), recordToBytes(roundedFluidTable(first.fluidTables[slot], kept)));
    }
    QCOMPARE(eeprom.hwConfig.calibSource, first.hwConfig.calibSource);
    QCOMPARE(eeprom.hwConfig.aivCount, first.hwConfig.aivCount);
    for (int i = 0; i < kAivEntryCount; ++i) {
        QCOMPARE(eeprom.hwConfig.aivTable[i].voltage, kept(first.hwConfig.aivTable[i].voltage));
        QCOMPARE(eeprom.hwConfig.aivTable[i].temperature, kept(first.hwConfig.aivTable[i].temperature));
    }
    // The second converter keeps its own factory adjustment.
    QCOMPARE(eeprom.hwConfig.masterCode, second.hwConfig.masterCode);
    QCOMPARE(eeprom.hwConfig.crystalFactorPt100, second.hwConfig.crystalFactorPt100);
    QCOMPARE(eeprom.hwConfig.flowDacGain, second.hwConfig.flowDacGain);
    QCOMPARE(eeprom.hwConfig.tempDacOffset, second.hwConfig.tempDacOffset);
    // Slot 2 holds the first converter's curve name in place of the "second converter" name set in
    // every slot.
    QCOMPARE(textField(eeprom.calibTables[2].calibrationName), QByteArray("first converter"));
}

QTEST_MAIN(TestProjectEndToEnd)
#include "tst_project_e2e.moc"
