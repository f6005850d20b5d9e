#include "table_test_support.h"

#include "files/checksum_library.h"
#include "tables/group_calib_data.h"
#include "tables/group_fluid_data.h"
#include "tables/switch.h"
#include "tables/tab_calibration_data.h"
#include "tables/tab_fluid_data.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using namespace table_test;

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
    void fluidFillerPairs();
    void fluidClearAndEmptyTarget();
    void fluidSwitchShowsDensity();
    void fluidPageFollowsMethodAndCode();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordedBoxes> m_boxes;
};

void TstTablePages::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    registerRecordTypes();
    QVERIFY2(ChecksumLibrary().loaded, "the checksum library is built beside the tests");
}

void TstTablePages::init()
{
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
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("stamp");
    QTest::addColumn<bool>("library");
    QTest::addColumn<QString>("box");

    const QString good = savText(kRows);
    QTest::newRow("stamped file") << "rig.sav" << good << true << true << "";
    QTest::newRow("blank before the extension") << "rig run .sav" << good << true << true << "";
    QTest::newRow("extension in capitals") << "rig.SAV" << good << true << true
                                           << "Failure: File is not a calibration file";
    QTest::newRow("missing file") << "absent.sav" << QString() << false << true << "Failure: cannot open file";
    QTest::newRow("library missing") << "rig.sav" << good << true << false << "Failure: dll missing";
    QTest::newRow("not stamped") << "rig.sav" << good << false << true
                                 << "Failure: Checksum of calibration-file not valid";
    QTest::newRow("stamped but short rows") << "rig.sav" << savText({"1\t100\t1203", "2\t40\t1210\t20\t21"})
                                            << true << true << "Failure: Calibration File not valid";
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
    if (content == QLatin1String("<folder>")) {
        QVERIFY(QDir().mkpath(path));
    } else if (content == QLatin1String("<fifo>")) {
        QVERIFY(QFile::exists(path) || ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (!content.isNull()) {
        QVERIFY(writeFile(path, content));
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
    button(&group, "Load *.sav")->click();

    QCOMPARE(dialogs.requests.size(), 1);
    QCOMPARE(dialogs.requests[0].caption, QStringLiteral("Open Calibration File"));
    QCOMPARE(dialogs.requests[0].filter, QStringLiteral("sav-File (*.sav)"));
    QStringList shown;
    for (const auto &b : m_boxes->boxes) {
        shown << b.title + ": " + b.text;
        QCOMPARE(b.parent, &group);
        QCOMPARE(b.icon, QMessageBox::Critical);
    }
    QCOMPARE(shown.join(" / "), box);
    QVERIFY(!emitted.isEmpty());
    const auto last = spiedRecord<qv__pc_link__calib_table_t>(emitted, emitted.count() - 1);
    QCOMPARE(emitted.last().at(1).toString(), QStringLiteral("grCalibData_3"));
    if (box.isEmpty()) {
        QCOMPARE(last.pointCount, 3u);
        QCOMPARE(last.tableState, 2u);
        QCOMPARE(QByteArray(last.serialNumber), QByteArray("SN9"));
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
    QCOMPARE(group.findChild<QLineEdit *>("leAverageTemp")->text(), QStringLiteral("21"));
    QCOMPARE(group.findChild<QLineEdit *>("leSerialNumber")->text(), QStringLiteral("SN9"));
    QCOMPARE(group.findChild<QLineEdit *>("leModelNumber")->text(), QStringLiteral("TM-25"));
    QCOMPARE(group.findChild<QLineEdit *>("leJobNumber")->text(), QStringLiteral("JOB-1"));
    QCOMPARE(group.findChild<QLineEdit *>("leCalibrationDate")->text(), QStringLiteral("2026-03-14"));
    QCOMPARE(group.findChild<QLineEdit *>("leCalibration")->text(), QStringLiteral("Curve A"));
    const auto record = spiedRecord<qv__pc_link__calib_table_t>(emitted, emitted.count() - 1);
    QCOMPARE(record.points[0].fv, 20.0f);
    QCOMPARE(record.points[2].frequency, 41.0f);
    QCOMPARE(record.averageTemperature, 21.0f);
}

void TstTablePages::calibCellEdits_data()
{
    QTest::addColumn<QStringList>("edits"); // "row,column,text" applied in order
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("fvs"); // F/V of the record's points

    QTest::newRow("clearing one cell removes the point")
        << QStringList{"0,1,"} << QStringList{"10|<cleared>|1", "20|910|2", "30|920|3"} << 2 << "2,3";
    QTest::newRow("clearing a second cell of that row removes nothing more")
        << QStringList{"0,1,", "0,0,"} << QStringList{"<cleared>|<cleared>|1", "20|910|2", "30|920|3"} << 2
        << "2,3";
    QTest::newRow("0 in all three cells removes the point")
        << QStringList{"1,0,0", "1,1,0", "1,2,0"} << QStringList{"10|900|1", "0|0|0", "30|920|3"} << 2 << "1,3";
    QTest::newRow("0 in the first empty row adds nothing")
        << QStringList{"3,0,0"} << QStringList{"10|900|1", "20|910|2", "30|920|3", "0|<none>|<none>"} << 3
        << "1,2,3";
    QTest::newRow("a new point below; the record stays sorted by F/V")
        << QStringList{"3,0,5", "3,1,800", "3,2,0.5"}
        << QStringList{"10|900|1", "20|910|2", "30|920|3", "5|800|0.5"} << 4 << "0.5,1,2,3";
    QTest::newRow("a text that is no number counts as 0")
        << QStringList{"2,2,-"} << QStringList{"10|900|1", "20|910|2", "30|920|-"} << 3 << "0,1,2";
}

void TstTablePages::calibCellEdits()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, shown);
    GroupCalibData group(QStringLiteral("grCalibData_2"));
    group.setCalibDataFromTarget(calibRecord(1, {{10, 1, 900}, {20, 2, 910}, {30, 3, 920}}));
    QSignalSpy emitted(&group, &GroupCalibData::sig_writeCalibTable);
    for (const QString &edit : edits) {
        const QStringList parts = edit.split(',');
        const int row = parts[0].toInt();
        const int column = parts[1].toInt();
        if (QTableWidgetItem *item = group.table()->item(row, column))
            item->setText(parts[2]);
        else
            group.table()->setItem(row, column, new QTableWidgetItem(parts[2]));
    }
    QStringList expected = shown;
    expected.replaceInStrings("<cleared>", "");
    QCOMPARE(tableTexts(group.table(), shown.size()), expected);
    const auto record = spiedRecord<qv__pc_link__calib_table_t>(emitted, emitted.count() - 1);
    QTEST(int(record.pointCount), "count");
    QStringList fvs;
    for (quint32 i = 0; i < record.pointCount; ++i)
        fvs << QString::number(double(record.points[i].fv));
    QTEST(fvs.join(','), "fvs");
    QCOMPARE(record.tableState, 2u);
}

void TstTablePages::activationMarksOneCurve()
{
    TabCalibrationData page(nullptr);
    QSignalSpy filled(&page, &TabCalibrationData::sig_fillTargetSetWithCalibData);
    QVector<uint32_t> active;
    connect(&page, &TabCalibrationData::sig_selectionCalibActive, this, [&active](uint32_t i) { active << i; });
    page.group(4)->findChild<QLineEdit *>("leCalibration")->setText("fifth");
    filled.clear();
    active.clear();
    page.show();

    button(page.group(4), "Activate")->click();
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(page.group(i)->styleSheet(), i == 4 ? kGreen : kWhite);
        QCOMPARE(button(page.group(i), "Activate")->isVisible(), i != 4);
    }
    QCOMPARE(page.activeCalibIndex(), 4u);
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
    config.method = 3;
    emit page.sig_CalibConfig(config);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(page.group(i)->styleSheet(), i == 2 ? kGreen : kWhite);
        QCOMPARE(button(page.group(i), "Activate")->isVisible(), i != 2);
    }
    // The settings page's hybrid switch does the same.
    page.hybridActive(true);
    QCOMPARE(page.group(0)->styleSheet(), kGreen);
    page.hybridActive(false);
    QCOMPARE(page.group(0)->styleSheet(), kWhite);
    QCOMPARE(page.group(2)->styleSheet(), kGreen);
}

void TstTablePages::functionCodeWithoutFiveCurves()
{
    TabCalibrationData calib(nullptr);
    TabFluidData fluid(nullptr);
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
    hw.masterCode = 0x77; // no bit value 8
    QApplication::setOverrideCursor(Qt::WaitCursor);
    emit calib.sig_HWConfig(hw);
    emit fluid.sig_HwConfig(hw);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(calib.group(0)->isEnabled() && fluid.group(0)->isEnabled());
    QSet<quint32> clearedCurves, clearedFluids;
    for (int i = 0; i < calibFilled.count(); ++i) {
        const auto r = spiedRecord<qv__pc_link__calib_table_t>(calibFilled, i);
        QCOMPARE(r.pointCount, 0u);
        QCOMPARE(r.tableState, 0u);
        clearedCurves << r.curveIndex;
    }
    for (int i = 0; i < fluidFilled.count(); ++i) {
        const auto r = spiedRecord<qv__pc_link__fluid_table_t>(fluidFilled, i);
        QCOMPARE(r.tableState, 1u);
        QCOMPARE(r.viscosityCount + r.densityCount, 0u);
        clearedFluids << r.fluidIndex;
    }
    QCOMPARE(clearedCurves, (QSet<quint32>{1, 2, 3, 4}));
    QCOMPARE(clearedFluids, (QSet<quint32>{1, 2, 3, 4}));
    for (int i = 1; i < 5; ++i) {
        QVERIFY(!calib.group(i)->isEnabled() && !fluid.group(i)->isEnabled());
        QVERIFY(!calib.group(i)->table()->item(0, 0));
        QVERIFY(!fluid.group(i)->viscosityTable()->item(0, 0));
    }
    QCOMPARE(calib.group(0)->table()->item(1, 0)->text(), QStringLiteral("20"));

    hw.masterCode = 0x08;
    emit calib.sig_HWConfig(hw);
    QVERIFY(calib.group(4)->isEnabled());
}

void TstTablePages::recordFromTargetWithZeroPoint()
{
    // A point of three zeros in a shown curve stays in its row; the rows below keep theirs.
    GroupCalibData group(QStringLiteral("grCalibData_1"));
    QSignalSpy emitted(&group, &GroupCalibData::sig_writeCalibTable);
    group.setCalibDataFromTarget(calibRecord(0, {{10, 1, 900}, {0, 0, 0}, {30, 3, 920}, {40, 4, 930}}));
    QCOMPARE(tableTexts(group.table(), 5),
             (QStringList{"10|900|1", "0|0|0", "30|920|3", "40|930|4", "<none>|<none>|<none>"}));
    const auto record = spiedRecord<qv__pc_link__calib_table_t>(emitted, emitted.count() - 1);
    QCOMPARE(record.pointCount, 4u);
    QCOMPARE(record.points[3].frequency, 40.0f);
    // Editing it afterwards follows the usual rules: the point goes when its cells are cleared.
    group.table()->item(1, 0)->setText("");
    QCOMPARE(spiedRecord<qv__pc_link__calib_table_t>(emitted, emitted.count() - 1).pointCount, 3u);
}

void TstTablePages::recordFromTargetWithBadIndexIgnored()
{
    TabCalibrationData page(nullptr);
    page.setEnabled(false);
    QSignalSpy filled(&page, &TabCalibrationData::sig_fillTargetSetWithCalibData);
    emit page.sig_CalibData(calibRecord(5, {{10, 1, 900}}));
    QCOMPARE(filled.count(), 0);
    QVERIFY(page.isEnabled());
    // A target count above 64 shows the 64 rows the table has.
    auto full = calibRecord(3, {});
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
    QCOMPARE(bytes.count("\r\n"), 41);
    QVERIFY(bytes.startsWith("15,0.85\r\n40,0.83\r\n0,0\r\n"));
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
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("box");
    QTest::newRow("wrong extension") << "oil.FCV" << 41 << "Error: File is not a fluid File";
    QTest::newRow("missing file") << "absent.fcv" << -1 << "Error: cannot open File";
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
    group.viscosityTable()->setItem(0, 0, new QTableWidgetItem("10"));
    group.viscosityTable()->setItem(0, 1, new QTableWidgetItem("3"));
    QSignalSpy emitted(&group, &GroupFluidData::sig_writeFluidTable);
    AnsweredFileDialogs dialogs(path);
    group.openFluidFile();
    QCOMPARE(m_boxes->boxes.size(), 1);
    QTEST(m_boxes->boxes[0].title + ": " + m_boxes->boxes[0].text, "box");
    QCOMPARE(m_boxes->boxes[0].parent, nullptr);
    // The group is unchanged, and its table edits still reach the record.
    QCOMPARE(emitted.count(), 0);
    QCOMPARE(tableTexts(group.viscosityTable(), 1), QStringList{"10|3"});
    group.viscosityTable()->item(0, 1)->setText("4");
    QCOMPARE(emitted.count(), 1);
    QCOMPARE(spiedRecord<qv__pc_link__fluid_table_t>(emitted).viscosityPoints[0].value, 4.0f);
}

void TstTablePages::fluidFillerPairs()
{
    GroupFluidData group(QStringLiteral("grFluidData_4"));
    QSignalSpy emitted(&group, &GroupFluidData::sig_writeFluidTable);
    group.viscosityTable()->setItem(5, 1, new QTableWidgetItem("7.5"));
    auto record = spiedRecord<qv__pc_link__fluid_table_t>(emitted, emitted.count() - 1);
    QCOMPARE(record.viscosityCount, 6u);
    QCOMPARE(record.viscosityPoints[0].temperature, 0.0f);
    QCOMPARE(record.viscosityPoints[0].value, 0.0f);
    QCOMPARE(record.viscosityPoints[5].value, 7.5f);
    QCOMPARE(group.viscosity().pairs.first().temperature, QStringLiteral("-"));

    // A cleared cell in a row whose other cell has no item builds nothing.
    const int before = emitted.count();
    group.viscosityTable()->item(5, 1)->setText("");
    QCOMPARE(emitted.count(), before);
    QCOMPARE(group.viscosity().pairs.size(), 6);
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
    QCOMPARE(page.group(1)->density().pairs.size(), 24);
    QCOMPARE(tableTexts(page.group(1)->densityTable(), 20).last(), QStringLiteral("19|0.8"));
    QCOMPARE(page.group(1)->nameEdit()->text(), QStringLiteral("Water"));
    auto last = spiedRecord<qv__pc_link__fluid_table_t>(filled, filled.count() - 1);
    QCOMPARE(last.fluidIndex, 1u);
    QCOMPARE(last.densityCount, 24u);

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
    group.show();
    QCOMPARE(group.stack()->currentWidget(), group.viscosityTable());
    QTest::mouseClick(group.tableSwitch(), Qt::LeftButton);
    QCOMPARE(group.stack()->currentWidget(), group.densityTable());
    QVERIFY(group.densityTable()->isVisible() && !group.viscosityTable()->isVisible());
    group.tableSwitch()->setChecked(false);
    QCOMPARE(group.stack()->currentWidget(), group.viscosityTable());
}

void TstTablePages::fluidPageFollowsMethodAndCode()
{
    TabFluidData page(nullptr);
    page.show();
    QVector<uint32_t> active;
    connect(&page, &TabFluidData::sig_selectionFluidActive, this, [&active](uint32_t i) { active << i; });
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
    config.method = 4;
    emit page.sig_CalibConfig(config);
    QVERIFY(page.isEnabled());
    button(page.group(0), "Activate")->click();
    QCOMPARE(page.activeFluidIndex(), 0u);
    QCOMPARE(page.group(0)->styleSheet(), kGreen);
    page.activatButtonsVisible(false);
    QVERIFY(!button(page.group(1), "Activate")->isVisible());
}

QTEST_MAIN(TstTablePages)
#include "tst_table_pages.moc"
