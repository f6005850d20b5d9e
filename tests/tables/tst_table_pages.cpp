/*
 * Exercises the calibration and fluid pages without a converter. Each test builds a
 * GroupCalibData, a GroupFluidData or a tab and drives it through file dialogs, table edits,
 * buttons or emitted signals. It then checks the records the widget emits, through QSignalSpy, and
 * the boxes captured by RecordedBoxes. init() gives every test function and data row a fresh
 * temporary folder and box recorder, and cleanup() drops them. File-dialog, message-box and
 * support-log hooks are swapped in and put back within a test.
 */
#include "table_test_support.h"

#include "files/checksum_library.h"
#include "services/support_log.h"
#include "tables/group_calib_data.h"
#include "tables/group_fluid_data.h"
#include "tables/tab_calibration_data.h"
#include "tables/tab_fluid_data.h"
#include "widgets/switch.h"

#include <QDir>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <functional>
#include <memory>

#include <csignal>
#include <sys/resource.h>

using namespace table_test;

namespace {

// What the support log holds after `action`, the log living in `folder`.
QString supportLogAfter(const QString &folder, const std::function<void()> &action)
{
    // When the log cannot be installed, the action is not run and a marker text is returned, so
    // the caller's contains() check fails with a readable message.
    if (!SupportLog::install(folder))
        return QStringLiteral("<no support log>");
    action();
    // The path is taken while the log is still installed; the file is read only after uninstall.
    const QString path = SupportLog::currentPath();
    SupportLog::uninstall();
    QFile log(path);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QStringLiteral("<unreadable log>");
}

} // namespace

// The calibration and fluid pages as the engineer uses them: files, edits, activation, function code.
class TstTablePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadCalibrationFile_data();
    void loadCalibrationFile();
    void loadedCurveShownSorted();
    void calibCellEdits_data();
    void calibCellEdits();
    void activationMarksOneCurve();
    void hybridMethodsMarkAllCurves();
    void functionCodeWithoutFiveCurves();
    void recordFromTargetWithZeroPoint();
    void recordFromTargetWithBadIndexIgnored();

    void fluidLoadAndSave();
    void fluidLoadFailures_data();
    void fluidLoadFailures();
    void fluidCellEdits_data();
    void fluidCellEdits();
    void fluidSaveAsksBeforeLeavingPointsOut_data();
    void fluidSaveAsksBeforeLeavingPointsOut();
    void fluidFailedSaveKeepsOldFile();
    void fluidClearAndEmptyTarget();
    void fluidSwitchShowsDensity();
    void fluidPageFollowsMethodAndCode();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordedBoxes> m_boxes;
};

void TstTablePages::initTestCase()
{
    // Test mode sends QStandardPaths locations to test folders instead of the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    registerRecordTypes();
    // Stamped calibration files are made with this library, so without it every load row would
    // fail for a reason unrelated to the page.
    QVERIFY2(ChecksumLibrary().loaded, "the checksum library is built beside the tests");
}

void TstTablePages::init()
{
    // A fresh folder per row keeps names such as rig.sav from meeting files left by earlier rows.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_boxes = std::make_unique<RecordedBoxes>();
}

void TstTablePages::cleanup()
{
    m_boxes.reset();
    m_dir.reset();
}

void TstTablePages::loadCalibrationFile_data()
{
    // stamp inserts a checksum into the written file. library=false points the group at a folder
    // without the checksum library. box is every box shown, as "title: text" joined by " / ", and
    // empty when the load must succeed.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("stamp");
    QTest::addColumn<bool>("library");
    QTest::addColumn<QString>("box");

    const QString good = savText(kRows);
    QTest::newRow("stamped file") << "rig.sav" << good << true << true << "";
    QTest::newRow("blank before the extension") << "rig run .sav" << good << true << true << "";
    // The extension check is case-sensitive: the same stamped content under .SAV is refused.
    QTest::newRow("extension in capitals") << "rig.SAV" << good << true << true
                                           << "Failure: File is not a calibration file";
    // A null content means nothing is created, so the dialog answers a path that does not exist.
    QTest::newRow("missing file") << "absent.sav" << QString() << false << true << "Failure: cannot open file";
    QTest::newRow("library missing") << "rig.sav" << good << true << false << "Failure: dll missing";
    QTest::newRow("not stamped") << "rig.sav" << good << false << true
                                 << "Failure: Checksum of calibration-file not valid";
    // The first row has only three fields, so the file is refused although its checksum is valid.
    QTest::newRow("stamped but short rows") << "rig.sav" << savText({"1\t100\t1203", "2\t40\t1210\t20\t21"})
                                            << true << true << "Failure: Calibration File not valid";
    // The count line says 65 while three well-formed rows follow; a count above 64 alone makes the
    // file invalid.
    QTest::newRow("stamped, N above 64") << "rig.sav" << savText(kRows, "65") << true << true
                                         << "Failure: Calibration File not valid";
    // Only regular files are read: a folder or a pipe is named, never opened.
    QTest::newRow("a folder") << "folder.sav" << "<folder>" << false << true
                              << "Failure: cannot open file (is a folder, not a file)";
    QTest::newRow("a named pipe") << "pipe.sav" << "<fifo>" << false << true
                                  << "Failure: cannot open file (is a named pipe (FIFO), not a file)";
}

void TstTablePages::loadCalibrationFile()
{
    QFETCH(QString, fileName);
    QFETCH(QString, content);
    QFETCH(bool, stamp);
    QFETCH(bool, library);
    QFETCH(QString, box);

    const QString path = m_dir->filePath(fileName);
    // The markers <folder> and <fifo> create a directory or a named pipe at the path instead of a
    // file; mkfifo is skipped when the path already exists.
    if (content == QLatin1String("<folder>")) {
        QVERIFY(QDir().mkpath(path));
    } else if (content == QLatin1String("<fifo>")) {
        QVERIFY(QFile::exists(path) || ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (!content.isNull()) {
        QVERIFY(writeFile(path, content));
        // Stamping comes after the text is written, so the checksum goes into the final file.
        if (stamp)
            QCOMPARE(ChecksumLibrary().InsertChecksumIntoFile(path), 0);
    }
    GroupCalibData group(QStringLiteral("grCalibData_3"));
    if (!library)
        group.setChecksumLibraryDir(m_dir->filePath("no-library-here"));
    // A curve from before the load: a failed load leaves the group cleared.
    group.setCalibDataFromTarget(calibRecord(2, {{10, 1, 900}, {20, 2, 910}}));
    QSignalSpy emitted(&group, &GroupCalibData::sig_writeCalibTable);
    AnsweredFileDialogs dialogs(path);
    // The click runs inside supportLogAfter, so the load's log line lands in the file read back.
    const QString log = supportLogAfter(m_dir->filePath("log"), [&group] { button(&group, "Load *.sav")->click(); });

    QCOMPARE(dialogs.requests.size(), 1);
    QCOMPARE(dialogs.requests[0].caption, QStringLiteral("Open Calibration File"));
    QCOMPARE(dialogs.requests[0].filter, QStringLiteral("sav-File (*.sav)"));
    QStringList shown;
    // Every box must be critical and parented to the group itself.
    for (const auto &b : m_boxes->boxes) {
        shown << b.title + ": " + b.text;
        QCOMPARE(b.parent, &group);
        QCOMPARE(b.icon, QMessageBox::Critical);
    }
    QCOMPARE(shown.join(" / "), box);
    // One line says which file and why, in the words the box showed.
    const QString line = box.isEmpty()
        ? QStringLiteral(" I pelmar.tables: calibration file loaded from %1\n").arg(path)
        : QStringLiteral(" W pelmar.tables: calibration file %1 refused: %2\n").arg(path, box.mid(int(strlen("Failure: "))));
    QVERIFY2(log.contains(line), qPrintable(log));
    // A record is emitted in every case: the loaded curve on success, or the cleared one with no
    // points and state 0 on failure.
    QVERIFY(!emitted.isEmpty());
    const auto last = spiedRecord<qv__pc_link__calib_table_t>(emitted, emitted.count() - 1);
    // The signal's second argument carries the group's object name.
    QCOMPARE(emitted.last().at(1).toString(), QStringLiteral("grCalibData_3"));
    if (box.isEmpty()) {
        QCOMPARE(last.pointCount, 3u);
        QCOMPARE(last.tableState, 2u);
        QCOMPARE(QByteArray(last.serialNumber), QByteArray("SN9"));
        // After a good load the table becomes editable by double click.
        QCOMPARE(group.table()->editTriggers(), QAbstractItemView::DoubleClicked);
    } else {
        QCOMPARE(last.pointCount, 0u);
        QCOMPARE(last.tableState, 0u);
        QVERIFY(!group.table()->item(0, 0));
        QVERIFY(group.findChild<QLineEdit *>("leCalibration")->text().isEmpty());
    }
}

void TstTablePages::loadedCurveShownSorted()
{
    const QString path = m_dir->filePath("rig.sav");
    // The third row's K-factor is "abc", which the page must read as 0.
    QVERIFY(writeFile(path, savText({"1\t100\t1203.4\t50\t20", "2\t40\t1210\t20\t21", "3\t41\tabc\t50\t22"})));
    QCOMPARE(ChecksumLibrary().InsertChecksumIntoFile(path), 0);
    GroupCalibData group(QStringLiteral("grCalibData_1"));
    QSignalSpy emitted(&group, &GroupCalibData::sig_writeCalibTable);
    AnsweredFileDialogs dialogs(path);
    group.openCalibFile();
    QVERIFY(m_boxes->boxes.isEmpty());
    // Sorted by F/V, equal F/V in file order; a K-factor that is no number reads as 0.
    QCOMPARE(tableTexts(group.table(), 4),
             (QStringList{"40|1210|20", "100|1203.4|50", "41|0|50", "<none>|<none>|<none>"}));
    // The average of the temperatures 20, 21 and 22 is 21.
    QCOMPARE(group.findChild<QLineEdit *>("leAverageTemp")->text(), QStringLiteral("21"));
    QCOMPARE(group.findChild<QLineEdit *>("leSerialNumber")->text(), QStringLiteral("SN9"));
    QCOMPARE(group.findChild<QLineEdit *>("leModelNumber")->text(), QStringLiteral("TM-25"));
    QCOMPARE(group.findChild<QLineEdit *>("leJobNumber")->text(), QStringLiteral("JOB-1"));
    QCOMPARE(group.findChild<QLineEdit *>("leCalibrationDate")->text(), QStringLiteral("2026-03-14"));
    QCOMPARE(group.findChild<QLineEdit *>("leCalibration")->text(), QStringLiteral("Curve A"));
    const auto record = spiedRecord<qv__pc_link__calib_table_t>(emitted, emitted.count() - 1);
    // The record follows the sorted table: points[0] is file row 2 (F/V 20), and points[2] is file
    // row 3 (frequency 41).
    QCOMPARE(record.points[0].fv, 20.0f);
    QCOMPARE(record.points[2].frequency, 41.0f);
    QCOMPARE(record.averageTemperature, 21.0f);
}

namespace {

// Applies "row,column,text" to a table as the user does: into the cell's item, or a new one.
void editTable(QTableWidget *table, const QString &edit)
{
    // Expects exactly "row,column,text"; "0,1," still splits into three parts with an empty text.
    const QStringList parts = edit.split(',');
    const int row = parts[0].toInt();
    const int column = parts[1].toInt();
    // An existing item is edited in place, as a user editing a filled cell does; an empty cell
    // gets a new item.
    if (QTableWidgetItem *item = table->item(row, column))
        item->setText(parts[2]);
    else
        table->setItem(row, column, new QTableWidgetItem(parts[2]));
}

QString calibPoints(const qv__pc_link__calib_table_t &record)
{
    QStringList out;
    // Capped at kCalibPointCount, so a pointCount beyond the array never reads past points.
    for (quint32 i = 0; i < record.pointCount && i < quint32(kCalibPointCount); ++i)
        out << QString::number(double(record.points[i].frequency)) + "|"
                + QString::number(double(record.points[i].kFactor)) + "|" + QString::number(double(record.points[i].fv));
    return out.join(';');
}

// Prints the first count points as temperature|value; count comes from the caller unchecked.
QString fluidPoints(const qv__pc_link__fluid_point_t *points, quint32 count)
{
    QStringList out;
    for (quint32 i = 0; i < count; ++i)
        out << QString::number(double(points[i].temperature)) + "|" + QString::number(double(points[i].value));
    return out.join(';');
}

} // namespace

void TstTablePages::calibCellEdits_data()
{
    QTest::addColumn<QStringList>("edits");   // "row,column,text" applied in order
    QTest::addColumn<QStringList>("records"); // the record's points after each edit, sorted by F/V
    QTest::addColumn<QStringList>("shown");   // the table at the end

    // The three starting points in calibPoints' form frequency|K-factor|F/V, as calibCellEdits
    // sets them (calibRecord takes frequency, F/V, K-factor).
    const QString all = "10|900|1;20|910|2;30|920|3";
    // Clearing row 0's K-factor drops point 10 from the record, while its frequency and F/V stay
    // shown.
    QTest::newRow("clearing one cell drops the point")
        << QStringList{"0,1,"} << QStringList{"20|910|2;30|920|3"}
        << QStringList{"10|<cleared>|1", "20|910|2", "30|920|3"};
    QTest::newRow("cleared row 1, then row 3 typed: row 3's point changes")
        << QStringList{"0,1,", "2,1,999"} << QStringList{"20|910|2;30|920|3", "20|910|2;30|999|3"}
        << QStringList{"10|<cleared>|1", "20|910|2", "30|999|3"};
    // Clearing row 1's frequency drops the point; typing 25 there brings it back between the
    // others by F/V 2.
    QTest::newRow("a cleared cell filled again brings its point back")
        << QStringList{"1,0,", "1,0,25"} << QStringList{"10|900|1;30|920|3", "10|900|1;25|910|2;30|920|3"}
        << QStringList{"10|900|1", "25|910|2", "30|920|3"};
    // While row 1 is emptied cell by cell, the record stays without it. Editing row 2's F/V to 4
    // then changes only that point.
    QTest::newRow("a row cleared cell by cell, then the row below edited")
        << QStringList{"1,0,", "1,1,", "1,2,", "2,2,4"}
        << QStringList{"10|900|1;30|920|3", "10|900|1;30|920|3", "10|900|1;30|920|3", "10|900|1;30|920|4"}
        << QStringList{"10|900|1", "<cleared>|<cleared>|<cleared>", "30|920|4"};
    // Row 1 becomes 0|910|2, then 0|0|2, then 0|0|0. Once its F/V is 0, the point sorts first and
    // is still counted, because the row already held a point.
    QTest::newRow("0 in all three cells is a point like the table shows")
        << QStringList{"1,0,0", "1,1,0", "1,2,0"}
        << QStringList{"10|900|1;0|910|2;30|920|3", "10|900|1;0|0|2;30|920|3", "0|0|0;10|900|1;30|920|3"}
        << QStringList{"10|900|1", "0|0|0", "30|920|3"};
    // A lone 0 in the empty row 3 leaves an incomplete row, so the record is unchanged.
    QTest::newRow("0 in the first empty row adds nothing")
        << QStringList{"3,0,0"} << QStringList{all}
        << QStringList{"10|900|1", "20|910|2", "30|920|3", "0|<none>|<none>"};
    // Only the third cell completes the row; its F/V 0.5 puts 5|800|0.5 ahead of F/V 1.
    QTest::newRow("a new point below counts once complete; the record stays sorted by F/V")
        << QStringList{"3,0,5", "3,1,800", "3,2,0.5"} << QStringList{all, all, "5|800|0.5;" + all}
        << QStringList{"10|900|1", "20|910|2", "30|920|3", "5|800|0.5"};
    QTest::newRow("a row far below brings neither zero points nor the record's hidden slots")
        << QStringList{"6,1,850", "6,0,60", "6,2,6"} << QStringList{all, all, all + ";60|850|6"}
        << QStringList{"10|900|1", "20|910|2", "30|920|3", "<none>|<none>|<none>"};
    // "-" reads as F/V 0, so point 30 sorts first while the cell keeps showing "-".
    QTest::newRow("a text that is no number counts as 0")
        << QStringList{"2,2,-"} << QStringList{"30|920|0;10|900|1;20|910|2"}
        << QStringList{"10|900|1", "20|910|2", "30|920|-"};
}

void TstTablePages::calibCellEdits()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, records);
    QFETCH(QStringList, shown);
    GroupCalibData group(QStringLiteral("grCalibData_2"));
    auto target = calibRecord(1, {{10, 1, 900}, {20, 2, 910}, {30, 3, 920}});
    // The slots beyond the three points get 77/7/777, so any hidden slot leaking into the record
    // shows in calibPoints.
    for (int i = 3; i < kCalibPointCount; ++i)
        target.points[i] = {77, 7, 777};
    group.setCalibDataFromTarget(target);
    QSignalSpy emitted(&group, &GroupCalibData::sig_writeCalibTable);
    for (int i = 0; i < edits.size(); ++i) {
        editTable(group.table(), edits[i]);
        // After each edit the newest emitted record is checked, and its state must stay 2.
        const auto record = spiedRecord<qv__pc_link__calib_table_t>(emitted, emitted.count() - 1);
        QVERIFY2(calibPoints(record) == records[i], qPrintable(edits[i] + " gave " + calibPoints(record)));
        QCOMPARE(record.tableState, 2u);
    }
    QStringList expected = shown;
    // <cleared> marks a cell that holds an item with empty text, which tableTexts prints as an
    // empty string.
    expected.replaceInStrings("<cleared>", "");
    QCOMPARE(tableTexts(group.table(), shown.size()), expected);
}

void TstTablePages::activationMarksOneCurve()
{
    TabCalibrationData page(nullptr);
    QSignalSpy filled(&page, &TabCalibrationData::sig_fillTargetSetWithCalibData);
    QVector<uint32_t> active;
    connect(&page, &TabCalibrationData::sig_selectionCalibActive, this, [&active](uint32_t i) { active << i; });
    // Setting the name emits on its own, so both the spy and the list are cleared before the
    // activation is measured.
    page.group(4)->findChild<QLineEdit *>("leCalibration")->setText("fifth");
    filled.clear();
    active.clear();
    // Shown, so isVisible() of the Activate buttons reflects the page's own hiding.
    page.show();

    // Activating group 4 turns it green and hides its button; the other four stay white with
    // visible buttons.
    button(page.group(4), "Activate")->click();
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(page.group(i)->styleSheet(), i == 4 ? kGreen : kWhite);
        QCOMPARE(button(page.group(i), "Activate")->isVisible(), i != 4);
    }
    QCOMPARE(page.activeCalibIndex(), 4u);
    // Activation also emits curve 4's record with the name typed before.
    const auto record = spiedRecord<qv__pc_link__calib_table_t>(filled, filled.count() - 1);
    QCOMPARE(record.curveIndex, 4u);
    QCOMPARE(QByteArray(record.calibrationName), QByteArray("fifth"));
    QCOMPARE(active.last(), 4u);

    // An index outside 0..4 changes no mark.
    page.setActiveCalib(7);
    QCOMPARE(page.group(4)->styleSheet(), kGreen);
}

void TstTablePages::hybridMethodsMarkAllCurves()
{
    TabCalibrationData page(nullptr);
    page.show();
    QVector<uint32_t> active;
    connect(&page, &TabCalibrationData::sig_selectionCalibActive, this, [&active](uint32_t i) { active << i; });
    qv__pc_link__calib_config_t config;
    config.activeCalibIndex = 2;
    // Methods 5 and 6 mark all five curves green and hide every Activate button.
    for (quint32 method : {5u, 6u}) {
        config.method = method;
        emit page.sig_CalibConfig(config);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(page.group(i)->styleSheet(), kGreen);
            QVERIFY(!button(page.group(i), "Activate")->isVisible());
        }
        // An edit meanwhile reports the converter's active curve, not a stale one.
        page.group(0)->findChild<QLineEdit *>("leCalibration")->setText(QString::number(method));
        QCOMPARE(active.last(), 2u);
    }
    // Method 3 goes back to marking the single curve activeCalibIndex names (2).
    config.method = 3;
    emit page.sig_CalibConfig(config);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(page.group(i)->styleSheet(), i == 2 ? kGreen : kWhite);
        QCOMPARE(button(page.group(i), "Activate")->isVisible(), i != 2);
    }
    // The settings page's hybrid switch does the same.
    page.hybridActive(true);
    QCOMPARE(page.group(0)->styleSheet(), kGreen);
    // Switching hybrid off restores the single mark on curve 2, taken from the last configuration.
    page.hybridActive(false);
    QCOMPARE(page.group(0)->styleSheet(), kWhite);
    QCOMPARE(page.group(2)->styleSheet(), kGreen);
}

void TstTablePages::functionCodeWithoutFiveCurves()
{
    TabCalibrationData calib(nullptr);
    TabFluidData fluid(nullptr);
    // All five calibration and fluid groups get two points each, so a cleared table would show in
    // the checks below.
    for (int i = 0; i < 5; ++i) {
        calib.group(i)->setCalibDataFromTarget(calibRecord(quint32(i), {{10, 1, 900}, {20, 2, 910}}));
        qv__pc_link__fluid_table_t table;
        table.fluidIndex = quint32(i);
        table.tableState = 1;
        table.viscosityCount = 2;
        table.viscosityPoints[0] = {10, 5};
        table.viscosityPoints[1] = {20, 4};
        fluid.setFluidData(table);
    }
    QSignalSpy calibFilled(&calib, &TabCalibrationData::sig_fillTargetSetWithCalibData);
    QSignalSpy fluidFilled(&fluid, &TabFluidData::sig_fillTargetSetWithFluidData);
    qv__pc_link__hardware_config_t hw;
    // 0x77 is binary 0111 0111, with bit 3 (value 8) clear; 0x08 below sets only that bit.
    hw.masterCode = 0x77; // no bit value 8
    // The wait cursor set here must be gone once both pages have handled the hardware
    // configuration.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    emit calib.sig_HWConfig(hw);
    emit fluid.sig_HwConfig(hw);
    QVERIFY(!QApplication::overrideCursor());
    // Group 0 stays enabled whatever the code.
    QVERIFY(calib.group(0)->isEnabled() && fluid.group(0)->isEnabled());
    // Groups 2 to 5 are disabled, but their tables stay: nothing is cleared in the target set.
    QCOMPARE(calibFilled.count(), 0);
    QCOMPARE(fluidFilled.count(), 0);
    for (int i = 1; i < 5; ++i) {
        QVERIFY(!calib.group(i)->isEnabled() && !fluid.group(i)->isEnabled());
        QCOMPARE(calib.group(i)->table()->item(1, 0)->text(), QStringLiteral("20"));
        QCOMPARE(fluid.group(i)->viscosityTable()->item(1, 1)->text(), QStringLiteral("4"));
    }
    QCOMPARE(calib.group(0)->table()->item(1, 0)->text(), QStringLiteral("20"));

    // With bit 3 set, group 4, the fifth curve, is enabled again.
    hw.masterCode = 0x08;
    emit calib.sig_HWConfig(hw);
    QVERIFY(calib.group(4)->isEnabled());
}

void TstTablePages::recordFromTargetWithZeroPoint()
{
    // A point of three zeros in a shown curve stays in its row; the rows below keep theirs.
    GroupCalibData group(QStringLiteral("grCalibData_1"));
    QSignalSpy emitted(&group, &GroupCalibData::sig_writeCalibTable);
    // The second point is 0|0|0 and sits between filled rows, so it must keep its row rather than
    // end the table.
    group.setCalibDataFromTarget(calibRecord(0, {{10, 1, 900}, {0, 0, 0}, {30, 3, 920}, {40, 4, 930}}));
    QCOMPARE(tableTexts(group.table(), 5),
             (QStringList{"10|900|1", "0|0|0", "30|920|3", "40|930|4", "<none>|<none>|<none>"}));
    const auto record = spiedRecord<qv__pc_link__calib_table_t>(emitted, emitted.count() - 1);
    // pointCount 4 includes the zero point, and points[3] is still the last one, 40.
    QCOMPARE(record.pointCount, 4u);
    QCOMPARE(record.points[3].frequency, 40.0f);
    // Editing it afterwards follows the usual rules: the point goes when its cells are cleared.
    group.table()->item(1, 0)->setText("");
    QCOMPARE(spiedRecord<qv__pc_link__calib_table_t>(emitted, emitted.count() - 1).pointCount, 3u);
}

void TstTablePages::recordFromTargetWithBadIndexIgnored()
{
    TabCalibrationData page(nullptr);
    // Disabled first: curve index 5 is outside 0..4, so no record is emitted, yet the page is
    // enabled again.
    page.setEnabled(false);
    QSignalSpy filled(&page, &TabCalibrationData::sig_fillTargetSetWithCalibData);
    emit page.sig_CalibData(calibRecord(5, {{10, 1, 900}}));
    QCOMPARE(filled.count(), 0);
    QVERIFY(page.isEnabled());
    // A target count above 64 shows the 64 rows the table has.
    auto full = calibRecord(3, {});
    // pointCount 300 exceeds the table's 64 rows; points i get F/V i+1, so row 63 shows 64 and the
    // emitted count is clamped to 64.
    full.pointCount = 300;
    for (int i = 0; i < 64; ++i)
        full.points[i] = {float(i), float(i + 1), 1000};
    emit page.sig_CalibData(full);
    QCOMPARE(page.group(3)->table()->item(63, 2)->text(), QStringLiteral("64"));
    QCOMPARE(spiedRecord<qv__pc_link__calib_table_t>(filled, filled.count() - 1).pointCount, 64u);
}

void TstTablePages::fluidLoadAndSave()
{
    const QString in = m_dir->filePath("oil.fcv");
    // The file is a blank line, 20 density lines, 20 viscosity lines and the name. " 0 , 0" and
    // the zero lines are not shown. "20,,8.1" reads as temperature 20, value 8.1.
    QStringList lines{"", "15,0.85", " 0 , 0", "40,0.83"};
    for (int i = 0; i < 17; ++i)
        lines << "0,0";
    lines << "10,12.5" << "20,,8.1" << "40,4.2";
    for (int i = 0; i < 17; ++i)
        lines << "0,0";
    lines << "Hydraulic oil";
    QVERIFY(writeFile(in, lines.join("\r\n") + "\r\n"));

    GroupFluidData group(QStringLiteral("grFluidData_2"));
    QSignalSpy emitted(&group, &GroupFluidData::sig_writeFluidTable);
    {
        // The guard lives only for this load, so the save below gets its own answer.
        AnsweredFileDialogs dialogs(in);
        button(&group, "Load *.fcv")->click();
        QCOMPARE(dialogs.requests.at(0).caption, QStringLiteral("Open Fluid File"));
        QCOMPARE(dialogs.requests.at(0).filter, QStringLiteral("Fluid-File (*.fcv)"));
    }
    QVERIFY(m_boxes->boxes.isEmpty());
    QCOMPARE(tableTexts(group.viscosityTable(), 4),
             (QStringList{"10|12.5", "20|8.1", "40|4.2", "<none>|<none>"}));
    QCOMPARE(tableTexts(group.densityTable(), 3), (QStringList{"15|0.85", "40|0.83", "<none>|<none>"}));
    QCOMPARE(group.nameEdit()->text(), QStringLiteral("Hydraulic oil"));
    const auto record = spiedRecord<qv__pc_link__fluid_table_t>(emitted, emitted.count() - 1);
    QCOMPARE(record.tableState, 1u);
    QCOMPARE(record.viscosityCount, 3u);
    QCOMPARE(record.densityCount, 2u);
    QCOMPARE(record.viscosityPoints[1].value, 8.1f);
    QCOMPARE(QByteArray(record.fluidName), QByteArray("Hydraulic oil"));

    // The cell notifications are attached again: an edit reaches the record.
    group.viscosityTable()->item(2, 1)->setText("4.5");
    QCOMPARE(spiedRecord<qv__pc_link__fluid_table_t>(emitted, emitted.count() - 1).viscosityPoints[2].value, 4.5f);

    const QString out = m_dir->filePath("saved.fcv");
    {
        AnsweredFileDialogs dialogs(out);
        button(&group, "Save *.fcv")->click();
        QCOMPARE(dialogs.requests.at(0).caption, QStringLiteral("Save Fluid File"));
        QCOMPARE(dialogs.requests.at(0).mode, FileDialogs::Mode::Save);
    }
    QFile saved(out);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // 41 line breaks: 20 density lines, 20 viscosity lines and the name, without the input's
    // leading blank line.
    QCOMPARE(bytes.count("\r\n"), 41);
    QVERIFY(bytes.startsWith("15,0.85\r\n40,0.83\r\n0,0\r\n"));
    // The edited 4.5 is saved, and empty slots are written as 0,0.
    QVERIFY(bytes.contains("\r\n10,12.5\r\n20,8.1\r\n40,4.5\r\n0,0\r\n"));
    QVERIFY(bytes.endsWith("0,0\r\nHydraulic oil\r\n"));

    // Loading what was saved into another group and saving again gives the same bytes.
    GroupFluidData other(QStringLiteral("grFluidData_3"));
    {
        AnsweredFileDialogs dialogs(out);
        other.openFluidFile();
    }
    const QString again = m_dir->filePath("again.fcv");
    {
        AnsweredFileDialogs dialogs(again);
        other.writeToFile();
    }
    QFile second(again);
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll(), bytes);

    // A file that cannot be written.
    AnsweredFileDialogs dialogs(m_dir->filePath("no/such/folder/x.fcv"));
    group.writeToFile();
    QCOMPARE(m_boxes->boxes.size(), 1);
    QCOMPARE(m_boxes->boxes[0].title + ": " + m_boxes->boxes[0].text, QStringLiteral("Failure: Unable to open File"));
    QCOMPARE(m_boxes->boxes[0].parent, &group);
}

void TstTablePages::fluidLoadFailures_data()
{
    QTest::addColumn<QString>("fileName");
    // lines is how many "5,1" lines to write; -1 writes nothing, -2 makes a folder and -3 a named
    // pipe.
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("box");
    // 41 lines under .FCV are refused for the extension alone.
    QTest::newRow("wrong extension") << "oil.FCV" << 41 << "Error: File is not a fluid File";
    QTest::newRow("missing file") << "absent.fcv" << -1 << "Error: cannot open File";
    // 39 lines is too few for the layout.
    QTest::newRow("39 lines") << "oil.fcv" << 39 << "Error: File is invalid";
    QTest::newRow("a folder") << "folder.fcv" << -2 << "Error: cannot open File (is a folder, not a file)";
    QTest::newRow("a named pipe") << "pipe.fcv" << -3 << "Error: cannot open File (is a named pipe (FIFO), not a file)";
}

void TstTablePages::fluidLoadFailures()
{
    QFETCH(QString, fileName);
    QFETCH(int, lines);
    const QString path = m_dir->filePath(fileName);
    if (lines >= 0)
        QVERIFY(writeFile(path, QStringList(QVector<QString>(lines, "5,1").toList()).join("\n") + "\n"));
    else if (lines == -2)
        QVERIFY(QDir().mkpath(path));
    else if (lines == -3)
        QVERIFY(QFile::exists(path) || ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    GroupFluidData group(QStringLiteral("grFluidData_1"));
    // A point entered before the load shows that a refused load leaves the group as it was.
    group.viscosityTable()->setItem(0, 0, new QTableWidgetItem("10"));
    group.viscosityTable()->setItem(0, 1, new QTableWidgetItem("3"));
    QSignalSpy emitted(&group, &GroupFluidData::sig_writeFluidTable);
    AnsweredFileDialogs dialogs(path);
    const QString log = supportLogAfter(m_dir->filePath("log"), [&group] { group.openFluidFile(); });
    QCOMPARE(m_boxes->boxes.size(), 1);
    QTEST(m_boxes->boxes[0].title + ": " + m_boxes->boxes[0].text, "box");
    // The log quotes the box text without its title.
    const QString line = QStringLiteral(" W pelmar.tables: fluid file %1 refused: %2\n").arg(path, m_boxes->boxes[0].text);
    QVERIFY2(log.contains(line), qPrintable(log));
    // Unlike the calibration page, fluid refusal boxes have no parent.
    QCOMPARE(m_boxes->boxes[0].parent, nullptr);
    // The group is unchanged, and its table edits still reach the record.
    QCOMPARE(emitted.count(), 0);
    QCOMPARE(tableTexts(group.viscosityTable(), 1), QStringList{"10|3"});
    // One edit gives exactly one emission, carrying the new value.
    group.viscosityTable()->item(0, 1)->setText("4");
    QCOMPARE(emitted.count(), 1);
    QCOMPARE(spiedRecord<qv__pc_link__fluid_table_t>(emitted).viscosityPoints[0].value, 4.0f);
}

void TstTablePages::fluidCellEdits_data()
{
    QTest::addColumn<QStringList>("edits");   // viscosity table, "row,column,text" applied in order
    QTest::addColumn<QStringList>("records"); // the record's viscosity points after each edit

    const QString all = "10|12.5;20|8.1;40|4.2";
    // Typing only the value in row 7 leaves the record unchanged; the temperature completes the
    // row and adds 60|3.5.
    QTest::newRow("a value typed far below is no point until its row is complete")
        << QStringList{"7,1,3.5", "7,0,60"} << QStringList{all, all + ";60|3.5"};
    QTest::newRow("cleared row 1, then row 3 typed: row 3's point changes")
        << QStringList{"0,1,", "2,1,4.5"} << QStringList{"20|8.1;40|4.2", "20|8.1;40|4.5"};
    QTest::newRow("a cleared cell filled again brings its point back")
        << QStringList{"0,1,", "0,1,13"} << QStringList{"20|8.1;40|4.2", "10|13;20|8.1;40|4.2"};
    // Emptying row 1 removes 20|8.1; changing row 2's temperature to 50 keeps its value 4.2.
    QTest::newRow("a row emptied, then the row below edited")
        << QStringList{"1,0,", "1,1,", "2,0,50"} << QStringList{"10|12.5;40|4.2", "10|12.5;40|4.2", "10|12.5;50|4.2"};
    // The new point 5|20 has the lowest temperature, so it sorts first.
    QTest::newRow("a new point sorts by temperature")
        << QStringList{"3,0,5", "3,1,20"} << QStringList{all, "5|20;" + all};
}

void TstTablePages::fluidCellEdits()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, records);
    GroupFluidData group(QStringLiteral("grFluidData_4"));
    qv__pc_link__fluid_table_t target;
    target.fluidIndex = 3;
    target.tableState = 1;
    target.viscosityCount = 3;
    target.viscosityPoints[0] = {10, 12.5f};
    target.viscosityPoints[1] = {20, 8.1f};
    target.viscosityPoints[2] = {40, 4.2f};
    group.setFluidTable(target);
    QSignalSpy emitted(&group, &GroupFluidData::sig_writeFluidTable);
    for (int i = 0; i < edits.size(); ++i) {
        editTable(group.viscosityTable(), edits[i]);
        const auto record = spiedRecord<qv__pc_link__fluid_table_t>(emitted, emitted.count() - 1);
        const QString points = fluidPoints(record.viscosityPoints, record.viscosityCount);
        QVERIFY2(points == records[i], qPrintable(edits[i] + " gave " + points));
    }
}

void TstTablePages::fluidSaveAsksBeforeLeavingPointsOut_data()
{
    QTest::addColumn<int>("viscosity");
    QTest::addColumn<int>("density");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question"); // empty: no question
    QTest::addColumn<bool>("written");

    // Points beyond 20 per list are counted: 22 viscosity gives 2 and 21 density gives 1.
    const QString both = "A fluid file holds 20 points per list. 2 viscosity and 1 density points would be left "
                         "out of the file. Save anyway?";
    QTest::newRow("20 and 20: no question") << 20 << 20 << int(QMessageBox::No) << "" << true;
    QTest::newRow("22 and 21, saved anyway") << 22 << 21 << int(QMessageBox::Yes) << both << true;
    QTest::newRow("22 and 21, not saved") << 22 << 21 << int(QMessageBox::No) << both << false;
    // 48 viscosity points leave 28 out; 3 density points leave none.
    QTest::newRow("48 viscosity points")
        << 48 << 3 << int(QMessageBox::Yes)
        << "A fluid file holds 20 points per list. 28 viscosity and 0 density points would be left out of the "
           "file. Save anyway?"
        << true;
}

void TstTablePages::fluidSaveAsksBeforeLeavingPointsOut()
{
    QFETCH(int, viscosity);
    QFETCH(int, density);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, written);
    qv__pc_link__fluid_table_t table;
    table.tableState = 1;
    table.viscosityCount = quint32(viscosity);
    table.densityCount = quint32(density);
    // Viscosity point i is {i, 100-i}, so the first viscosity line is "0,100" and the twentieth
    // "19,81".
    for (int i = 0; i < viscosity; ++i)
        table.viscosityPoints[i] = {float(i), 100.0f - float(i)};
    for (int i = 0; i < density; ++i)
        table.densityPoints[i] = {float(i), 0.9f};
    GroupFluidData group(QStringLiteral("grFluidData_1"));
    group.setFluidTable(table);

    QStringList questions;
    // Questions are recorded and answered with the row's fixed button; the previous handler
    // returns right after the save.
    const auto previous = MessageBoxes::setHandler([&](const MessageBoxes::Request &request) {
        questions << request.text;
        return QMessageBox::StandardButton(answer);
    });
    const QString path = m_dir->filePath("many.fcv");
    AnsweredFileDialogs dialogs(path);
    group.writeToFile();
    MessageBoxes::setHandler(previous);

    QCOMPARE(questions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(QFile::exists(path), written);
    // Asked first: a save not wanted asks for no file name either.
    QCOMPARE(dialogs.requests.size(), written ? 1 : 0);
    if (!written)
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    // 42 parts: 41 CRLF-ended lines plus the empty string after the last break. Index 20 is the
    // first viscosity line, since density fills 0..19, and index 39 the last.
    QCOMPARE(lines.size(), 42);
    QCOMPARE(lines[20], QStringLiteral("0,100"));
    QCOMPARE(lines[39], QString(viscosity >= 20 ? "19,81" : "0,0"));
}

void TstTablePages::fluidFailedSaveKeepsOldFile()
{
    const QString path = m_dir->filePath("oil.fcv");
    const QByteArray old = QByteArray("15,0.85\r\n").repeated(40) + "Old oil\r\n";
    QVERIFY(writeFile(path, QString::fromLatin1(old)));
    GroupFluidData group(QStringLiteral("grFluidData_1"));
    // 20 rows of "12.345678" make the output far larger than the 100-byte limit set below.
    for (int row = 0; row < 20; ++row) {
        group.viscosityTable()->setItem(row, 0, new QTableWidgetItem(QString::number(row * 5)));
        group.viscosityTable()->setItem(row, 1, new QTableWidgetItem("12.345678"));
    }
    // A disk that fills up: no file may grow beyond 100 bytes while the save runs.
    struct rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG instead of killing the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Only the soft limit is lowered, so the saved limits can be put back.
    tiny.rlim_cur = 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    {
        AnsweredFileDialogs dialogs(path);
        group.writeToFile();
    }
    // Restored before any QCOMPARE, since a failing check returns early and would leave the limit
    // and handler in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(m_boxes->boxes.size(), 1);
    QCOMPARE(m_boxes->boxes[0].title + ": " + m_boxes->boxes[0].text, QStringLiteral("Failure: Unable to write File"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old file is byte for byte what it was before the save.
    QCOMPARE(file.readAll(), old);
    // No half-written file is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"oil.fcv"});
}

void TstTablePages::fluidClearAndEmptyTarget()
{
    TabFluidData page(nullptr);
    QSignalSpy filled(&page, &TabFluidData::sig_fillTargetSetWithFluidData);
    qv__pc_link__fluid_table_t table;
    table.fluidIndex = 1;
    table.tableState = 1;
    table.densityCount = 30; // beyond the record's 24: clamped
    for (int i = 0; i < 24; ++i)
        table.densityPoints[i] = {float(i), 0.8f};
    std::strcpy(table.fluidName, "Water");
    page.setFluidData(table);
    // density() keeps all 24 pairs, while the table view shows its 20 rows, the last being 19|0.8.
    QCOMPARE(page.group(1)->density().pairs.size(), 24);
    QCOMPARE(tableTexts(page.group(1)->densityTable(), 20).last(), QStringLiteral("19|0.8"));
    QCOMPARE(page.group(1)->nameEdit()->text(), QStringLiteral("Water"));
    auto last = spiedRecord<qv__pc_link__fluid_table_t>(filled, filled.count() - 1);
    QCOMPARE(last.fluidIndex, 1u);
    QCOMPARE(last.densityCount, 24u);

    // Clear emits fluid 1 with state 1, no points and an empty name.
    button(page.group(1), "Clear")->click();
    last = spiedRecord<qv__pc_link__fluid_table_t>(filled, filled.count() - 1);
    QCOMPARE(last.fluidIndex, 1u);
    QCOMPARE(last.tableState, 1u);
    QCOMPARE(last.densityCount + last.viscosityCount, 0u);
    QCOMPARE(QByteArray(last.fluidName), QByteArray());

    // A target table marked empty leaves the group empty and sends nothing.
    page.setFluidData(table);
    filled.clear();
    table.tableState = 0;
    page.setFluidData(table);
    QVERIFY(page.group(1)->density().pairs.isEmpty());
    QVERIFY(!page.group(1)->densityTable()->item(0, 0));
    QVERIFY(page.group(1)->nameEdit()->text().isEmpty());
    QCOMPARE(filled.count(), 0);
}

void TstTablePages::fluidSwitchShowsDensity()
{
    GroupFluidData group(QStringLiteral("grFluidData_1"));
    // Shown, so isVisible() tells which stacked table is on screen.
    group.show();
    QCOMPARE(group.stack()->currentWidget(), group.viscosityTable());
    QTest::mouseClick(group.tableSwitch(), Qt::LeftButton);
    QCOMPARE(group.stack()->currentWidget(), group.densityTable());
    QVERIFY(group.densityTable()->isVisible() && !group.viscosityTable()->isVisible());
    // Unchecking the switch from code also switches back, not only a mouse click.
    group.tableSwitch()->setChecked(false);
    QCOMPARE(group.stack()->currentWidget(), group.viscosityTable());
}

void TstTablePages::fluidPageFollowsMethodAndCode()
{
    TabFluidData page(nullptr);
    page.show();
    QVector<uint32_t> active;
    connect(&page, &TabFluidData::sig_selectionFluidActive, this, [&active](uint32_t i) { active << i; });
    // Disabled first: method 1 leaves the page disabled while marking fluid 3 active and reporting
    // index 3.
    page.setEnabled(false);
    qv__pc_link__calib_config_t config;
    config.method = 1;
    config.activeFluidIndex = 3;
    emit page.sig_CalibConfig(config);
    QVERIFY(!page.isEnabled());
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(page.group(i)->styleSheet(), i == 3 ? kGreen : kWhite);
        QCOMPARE(button(page.group(i), "Activate")->isVisible(), i != 3);
    }
    QCOMPARE(active.last(), 3u);
    // Method 4 enables the page, and Activate on group 0 moves the mark there.
    config.method = 4;
    emit page.sig_CalibConfig(config);
    QVERIFY(page.isEnabled());
    button(page.group(0), "Activate")->click();
    QCOMPARE(page.activeFluidIndex(), 0u);
    QCOMPARE(page.group(0)->styleSheet(), kGreen);
    page.activatButtonsVisible(false);
    QVERIFY(!button(page.group(1), "Activate")->isVisible());
}

// The test class is declared in this .cpp, so its moc output is included here.
QTEST_MAIN(TstTablePages)
#include "tst_table_pages.moc"
