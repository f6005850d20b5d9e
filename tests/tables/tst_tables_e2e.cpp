/*
 * Drives the main window against the simulated target end to end. It reads the configuration,
 * loads a .sav file into the third calibration curve and an .fcv file into the second fluid,
 * activates both, writes them with Write RAM and checks the simulator's RAM field by field. Live
 * data then confirms that the target's k-factor follows the new curve, and a later read after
 * unsaved edits restores the target's content. init gives each test a fresh temporary folder and
 * simulator window and records every message box in m_boxes; cleanup tears the window down and
 * clears the handlers and cursors.
 */
#include "../app/app_test_support.h"
#include "support/window_on_simulator.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/my_main_window.h"
#include "curves/linearisation_engine.h"
#include "files/checksum_library.h"
#include "link/message_catalogue.h"
#include "live/group_live_run.h"
#include "settings/tab_settings.h"
#include "tables/group_calib_data.h"
#include "tables/group_fluid_data.h"
#include "tables/tab_calibration_data.h"
#include "tables/tab_fluid_data.h"
#include "widgets/file_dialogs.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Upper bound for a button's message sequence, and for the live-data wait.
constexpr int kSequenceTimeoutMs = 20000;
// Zero-based indexes: 2 is the third curve, and 1 is the second fluid.
constexpr int kCurve3 = 2;
constexpr int kFluid2 = 1;

// A rig export with its rows out of F/V order, CRLF line ends.
const char kSavFile[] =
    "\r\n"
    "Rig 7 calibration export\r\n"
    "5\r\n"
    "Point\tMeter Frequency\tMeter K-factor\tMeter F/V\tMeter Temperature\tReynolds\r\n"
    "1\t400\t2008\t200\t21.0\t1\r\n"
    "2\t20\t2000\t1\t20.5\t1\r\n"
    "3\t900\t2010\t800\t21.5\t1\r\n"
    "4\t120\t2004\t50\t20.0\t1\r\n"
    "5\t130\t2005\t60\t22.0\t1\r\n"
    "Rig curve 3\r\n"
    "JOB-0042\r\n"
    "2026-11-30\r\n"
    "operator\r\n"
    "TM-15 LV\r\n"
    "SN 26-0303\r\n";

QString fcvFile()
{
    QStringList lines{"60,0.84", "10,0.87", "35,0.855"};
    while (lines.size() < 20)
        lines << "0,0";
    lines << "80,2.1" << "" << "10,19.5" << "40,7.25" << "20,13";
    while (lines.size() < 41)
        lines << "0,0";
    lines << "Test fluid 2";
    // Every line, the last included, ends in CRLF, as in the .sav export.
    return lines.join("\r\n") + "\r\n";
}

QStringList tableTexts(QTableWidget *table, int rows)
{
    QStringList out;
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QStringLiteral("<none>"));
        out << cells.join('|');
    }
    return out;
}

} // namespace

// The calibration and fluid pages against the simulated target: what the engineer loads and activates
// is what the target holds and uses after "Write RAM", and a fresh read shows it again.
class TstTablesE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadActivateWriteAndReadBack();

private:
    void startWindow();
    void pressAndWait(const QString &button, quint32 lastRequest, int lastCount);
    void load(QWidget *group, const QString &caption, const QString &path);

    // Holds the test files; QTemporaryDir removes the folder and its content when it is reset by
    // the next init or destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<WindowOnSimulator> m_run;
    CentralWidget *m_central = nullptr;
    // Every message box shown, as title: text; an empty list means none appeared.
    QStringList m_boxes;
};

void TstTablesE2e::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Removed once so the run does not take its value from the caller's environment.
    qunsetenv("PELMAR_PORTS");
    registerRecordTypes();
}

void TstTablesE2e::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_run = std::make_unique<WindowOnSimulator>();
    QVERIFY(m_run->simulatorOpen());
    m_boxes.clear();
    // Each box is recorded and answered Ok at once, so none blocks the test.
    MessageBoxes::setHandler([this](const MessageBoxes::Request &r) {
        m_boxes << r.title + ": " + r.text;
        return QMessageBox::Ok;
    });
}

void TstTablesE2e::cleanup()
{
    // The window and simulator are torn down before the handlers are cleared.
    m_run.reset();
    MessageBoxes::setHandler({});
    FileDialogs::setHandler({});
    // Override cursors stack, so each one left behind is popped until none remains.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TstTablesE2e::startWindow()
{
    QVERIFY(m_run->start());
    m_central = m_run->central();
}

void TstTablesE2e::pressAndWait(const QString &button, quint32 lastRequest, int lastCount)
{
    // Besides m_run's own rule on the last request and its count, both pages must be enabled again
    // before the sequence counts as finished.
    QVERIFY(m_run->pressAndWait(button, lastRequest, lastCount, kSequenceTimeoutMs, [this] { return m_central->calibrationPage()->isEnabled() && m_central->fluidPage()->isEnabled(); }));
}

void TstTablesE2e::load(QWidget *group, const QString &caption, const QString &path)
{
    // The next file dialog gets this path; the handler is cleared right after the click so no
    // later dialog receives it.
    FileDialogs::setHandler([path](const FileDialogs::Request &) { return path; });
    QPushButton *button = findButton(group, caption);
    QVERIFY(button);
    button->click();
    FileDialogs::setHandler({});
}

void TstTablesE2e::loadActivateWriteAndReadBack()
{
    const QString savPath = m_dir->filePath("rig 7 curve.sav");
    const QString fcvPath = m_dir->filePath("fluid.fcv");
    {
        QFile sav(savPath);
        QVERIFY(sav.open(QIODevice::WriteOnly));
        sav.write(kSavFile);
        QFile fcv(fcvPath);
        QVERIFY(fcv.open(QIODevice::WriteOnly));
        fcv.write(fcvFile().toUtf8());
    }
    // The export gets its checksum before the window reads it; 0 is the result this test expects.
    QCOMPARE(ChecksumLibrary().InsertChecksumIntoFile(savPath), 0);

    startWindow();
    // A first READ fills both pages from the target, so the groups are enabled.
    pressAndWait("READ", MSG_CALIB_CONFIG_GET, 1);
    TabCalibrationData *calibPage = m_central->calibrationPage();
    TabFluidData *fluidPage = m_central->fluidPage();
    GroupCalibData *curve3 = calibPage->group(kCurve3);
    GroupFluidData *fluid2 = fluidPage->group(kFluid2);
    QVERIFY(curve3->isEnabled() && fluid2->isEnabled());
    // Curve 0 is captured so the final read can show it untouched.
    const QStringList otherCurveBefore = tableTexts(calibPage->group(0)->table(), 10);

    load(curve3, "Load *.sav", savPath);
    load(fluid2, "Load *.fcv", fcvPath);
    QCOMPARE(m_boxes, QStringList());
    findButton(curve3, "Activate")->click();
    findButton(fluid2, "Activate")->click();
    // Activation turns the curve group light green and hides the fluid's Activate button.
    QCOMPARE(curve3->styleSheet(), QStringLiteral("QGroupBox {background-color: lightgreen;}"));
    QVERIFY(!findButton(fluid2, "Activate")->isVisible());
    const QStringList curveShown = tableTexts(curve3->table(), 6);
    // The rows appear as frequency|K-factor|F/V, sorted by F/V from 1 to 800, although the file
    // lists 200 first; the sixth row is empty.
    QCOMPARE(curveShown, (QStringList{"20|2000|1", "120|2004|50", "130|2005|60", "400|2008|200", "900|2010|800",
                                      "<none>|<none>|<none>"}));
    const QStringList viscosityShown = tableTexts(fluid2->viscosityTable(), 5);
    const QStringList densityShown = tableTexts(fluid2->densityTable(), 4);

    pressAndWait("Write RAM", MSG_FLUID_TABLE_SET, 5);
    QCOMPARE(m_boxes, QStringList());
    const SimConfiguration &ram = m_run->sim().target().ram();
    QCOMPARE(ram.calibConfig.activeCalibIndex, quint32(kCurve3));
    QCOMPARE(ram.calibConfig.activeFluidIndex, quint32(kFluid2));
    const qv__pc_link__calib_table_t &calib = ram.calibTables[kCurve3];
    QCOMPARE(calib.curveIndex, quint32(kCurve3));
    QCOMPARE(calib.tableState, 2u);
    QCOMPARE(calib.pointCount, 5u);
    // The mean of the five temperatures: 105.0 / 5 = 21.0.
    QCOMPARE(calib.averageTemperature, 21.0f);
    // The name and the serial number come from the lines after the points in the export.
    QCOMPARE(QByteArray(calib.calibrationName), QByteArray("Rig curve 3"));
    QCOMPARE(QByteArray(calib.serialNumber), QByteArray("SN 26-0303"));
    // The points are stored in the same F/V order that the table showed.
    const float fvs[] = {1, 50, 60, 200, 800};
    const float frequencies[] = {20, 120, 130, 400, 900};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(calib.points[i].fv, fvs[i]);
        QCOMPARE(calib.points[i].frequency, frequencies[i]);
    }
    const qv__pc_link__fluid_table_t &fluid = ram.fluidTables[kFluid2];
    QCOMPARE(fluid.fluidIndex, quint32(kFluid2));
    // The 0,0 fillers and the empty line were not stored as points.
    QCOMPARE(fluid.viscosityCount, 4u);
    QCOMPARE(fluid.densityCount, 3u);
    const float viscosityTemps[] = {10, 20, 40, 80};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(fluid.viscosityPoints[i].temperature, viscosityTemps[i]);
    // The points are stored sorted by temperature, so viscosity index 1 holds 13 (at 20) and
    // density index 2 holds 0.84 (at 60).
    QCOMPARE(fluid.viscosityPoints[1].value, 13.0f);
    QCOMPARE(fluid.densityPoints[0].temperature, 10.0f);
    QCOMPARE(fluid.densityPoints[2].value, 0.84f);
    QCOMPARE(QByteArray(fluid.fluidName), QByteArray("Test fluid 2"));

    // The target's live k-factor now comes from curve 3 (UVC, linear over F/V).
    GroupLiveRun *live = m_central->settingsPage()->liveRunGroup();
    QPushButton *liveButton = live->findChild<QPushButton *>();
    QVERIFY(liveButton);
    // Counts the live responses before starting, so the wait needs two new ones.
    const int polled = int(m_run->responses.count(responseId(MSG_GET_LIVE_DATA)));
    liveButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_run->responses.count(responseId(MSG_GET_LIVE_DATA)) >= polled + 2, kSequenceTimeoutMs);
    liveButton->click();
    const int last = int(m_run->responses.lastIndexOf(responseId(MSG_GET_LIVE_DATA)));
    // The body at the index of the last live-data response is decoded as the live record.
    const auto liveData = recordFromBytes<qv__pc_link__live_data_t>(m_run->bodies[last]);
    LinearisationEngine engine;
    // The expected K-factor is computed on the PC from the same RAM record at the live F/V, and it
    // must equal the target's value exactly.
    QCOMPARE(engine.loadCalibRecord(calib, 0), kLinOk);
    float expected = 0;
    QCOMPARE(engine.kFactorLinearAt(liveData.fv, expected, 0), kLinOk);
    QVERIFY2(std::isfinite(liveData.fv) && liveData.fv > 0, qPrintable(QString::number(double(liveData.fv))));
    QCOMPARE(liveData.kFactor, expected);
    // The curve's K-factors run from 2000 to 2010, so a value between 1900 and 2100 shows it came
    // from this curve.
    QVERIFY2(liveData.kFactor > 1900 && liveData.kFactor < 2100, qPrintable(QString::number(double(liveData.kFactor))));

    // Edits made after the write, then a read: the pages show the target's curves again.
    curve3->table()->item(0, 1)->setText("1");
    fluid2->viscosityTable()->item(0, 1)->setText("");
    pressAndWait("READ", MSG_CALIB_CONFIG_GET, 1);
    QCOMPARE(tableTexts(curve3->table(), 6), curveShown);
    // The fluid comes back in the target's order, by temperature; the points are the loaded ones.
    QCOMPARE(viscosityShown, (QStringList{"80|2.1", "10|19.5", "40|7.25", "20|13", "<none>|<none>"}));
    // After the read the viscosity rows appear sorted, from 10 to 80.
    QCOMPARE(tableTexts(fluid2->viscosityTable(), 5),
             (QStringList{"10|19.5", "20|13", "40|7.25", "80|2.1", "<none>|<none>"}));
    QCOMPARE(densityShown, (QStringList{"60|0.84", "10|0.87", "35|0.855", "<none>|<none>"}));
    // The density rows likewise come back sorted, from 10 to 60.
    QCOMPARE(tableTexts(fluid2->densityTable(), 4), (QStringList{"10|0.87", "35|0.855", "60|0.84", "<none>|<none>"}));
    QCOMPARE(curve3->findChild<QLineEdit *>("leCalibration")->text(), QStringLiteral("Rig curve 3"));
    QCOMPARE(fluid2->nameEdit()->text(), QStringLiteral("Test fluid 2"));
    QCOMPARE(tableTexts(calibPage->group(0)->table(), 10), otherCurveBefore);
    QCOMPARE(calibPage->activeCalibIndex(), quint32(kCurve3));
    QCOMPARE(fluidPage->activeFluidIndex(), quint32(kFluid2));
    // The window's copy of curve 3 must match the RAM record byte for byte.
    QCOMPARE(bytesOf(m_run->window()->targetSet().calibTables[kCurve3]), bytesOf(ram.calibTables[kCurve3]));
    QCOMPARE(m_boxes, QStringList());
}

QTEST_MAIN(TstTablesE2e)
#include "tst_tables_e2e.moc"
