#include "app_test_support.h"
#include "sim_bridge.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/my_main_window.h"
#include "link/message_catalogue.h"
#include "widgets/morvik_comm.h"

#include <QtTest>

#include <cstring>

// READ and Write EXT, again and again, while the line loses and garbles answers: every run ends, and
// the converter's EEPROM holds exactly what the tool held. The harness in bench/ runs the long version.

namespace {

constexpr int kConnectTimeoutMs = 20000;
// A store whose answer is lost is given up after the link's 30 s; the sequence still ends.
constexpr int kSequenceTimeoutMs = 60000;
constexpr int kRuns = 3;
constexpr double kFaultFraction = 0.1;


} // namespace

class TestEnduranceE2e : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readAndWriteExtUnderLostAndGarbledAnswers();
};

void TestEnduranceE2e::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("PELMAR_PORTS");
    registerRecordTypes();
}

void TestEnduranceE2e::readAndWriteExtUnderLostAndGarbledAnswers()
{
    RecordedBoxes boxes;
    SimBridge sim;
    QVERIFY(sim.isOpen());
    sim.target().memoryDelays() = {300, 100, 150, 50};
    sim.target().faults().setDropFraction(kFaultFraction);
    sim.target().faults().setCorruptFraction(kFaultFraction);

    myMainWindow window(nullptr, {sim.portPath()});
    QVector<quint32> answers;
    int losses = 0;
    connect(window.link(), &MorvikComm::sig_DataReceived, this, [&](unsigned int id, unsigned char *) { answers.append(id); });
    connect(window.link(), &MorvikComm::sig_ConnectionChanged, this, [&](int connected) { losses += connected == 0; });
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.link()->connected() == 1 && window.targetSet().hwConfig.masterCode != 0,
                             kConnectTimeoutMs);
    window.reconnectDialog()->reject();
    CentralWidget *central = window.centralPanel();

    for (int run = 1; run <= kRuns; ++run) {
        // Each run brings new values from the converter's RAM (its two curves and fluids in use), so an
        // EEPROM left as it was cannot pass.
        SimConfiguration &ram = sim.target().ram();
        ram.calibConfig.alpha = 0.001f * float(run);
        ram.calibTables[run % 2].points[0].kFactor = 100.0f + float(run);
        ram.fluidTables[run % 2].densityPoints[0].value = 0.8f + 0.01f * float(run);

        const int readsBefore = int(answers.count(responseId(MSG_CALIB_CONFIG_GET)));
        findButton(central, QStringLiteral("READ"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(answers.count(responseId(MSG_CALIB_CONFIG_GET)) > readsBefore && central->isEnabled(),
                                 kSequenceTimeoutMs);
        QVERIFY2(differingRecords(ram, window.targetSet()).isEmpty(),
                 qPrintable(QStringLiteral("run %1, read: %2").arg(run).arg(differingRecords(ram, window.targetSet()).join(", "))));

        const int storesBefore = int(answers.count(responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM)));
        findButton(central, QStringLiteral("Write EXT"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(answers.count(responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM)) > storesBefore
                                     && central->isEnabled(),
                                 kSequenceTimeoutMs);
        QVERIFY2(differingRecords(sim.target().eeprom(), window.targetSet()).isEmpty(),
                 qPrintable(QStringLiteral("run %1, EEPROM: %2").arg(run).arg(differingRecords(sim.target().eeprom(), window.targetSet()).join(", "))));
    }
    QCOMPARE(losses, 0);
    QVERIFY(boxes.boxes.isEmpty());
    // The faults did strike: more tables were asked for than the runs needed.
    QVERIFY(sim.countOf(MSG_CALIB_TABLE_GET) + sim.countOf(MSG_CALIB_TABLE_SET) > 2 * kRuns * kTableSlotCount);
}

QTEST_MAIN(TestEnduranceE2e)
#include "tst_endurance_e2e.moc"
