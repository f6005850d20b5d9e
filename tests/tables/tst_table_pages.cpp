#include "../app/app_test_support.h"

#include "curves/graph_sampling.h"
#include "curves/morvik_graph.h"
#include "files/checksum_library.h"
#include "tables/delegate_calib.h"
#include "tables/delegate_fluid.h"
#include "tables/file_dialogs.h"
#include "tables/group_calib_data.h"
#include "tables/group_fluid_data.h"
#include "tables/own_validator.h"
#include "tables/own_validator_fluid.h"
#include "tables/switch.h"
#include "tables/tab_calibration_data.h"
#include "tables/tab_fluid_data.h"

#include <qcustomplot.h>

#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kGreen = QStringLiteral("QGroupBox {background-color: lightgreen;}");
const QString kWhite = QStringLiteral("QGroupBox {background-color: white;}");

QString savText(const QStringList &rows, const QString &count = QString())
{
    QStringList lines{"", "rig 7", count.isEmpty() ? QString::number(rows.size()) : count,
                      "Point\tMeter Frequency\tMeter K-factor\tMeter F/V\tMeter Temperature\tReynolds"};
    lines += rows;
    lines += QStringList{"Curve A", "JOB-1", "2026-03-14", "op", "TM-25", "SN9"};
    return lines.join("\r\n") + "\r\n";
}

const QStringList kRows{"1\t100\t1203.4\t50\t20", "2\t40\t1210\t20\t21", "3\t250\t1199.8\t125\t22"};

// Answers file dialogs with a fixed path and remembers what was asked.
class AnsweredFileDialogs
{
public:
    explicit AnsweredFileDialogs(const QString &answer)
    {
        m_previous = FileDialogs::setHandler([this, answer](const FileDialogs::Request &request) {
            requests.append(request);
            return answer;
        });
    }
    ~AnsweredFileDialogs() { FileDialogs::setHandler(m_previous); }
    QVector<FileDialogs::Request> requests;

private:
    FileDialogs::Handler m_previous;
};

// Lets every graph dialog run through `inspect` instead of exec().
class InspectedGraphs
{
public:
    explicit InspectedGraphs(std::function<void(MorvikGraph &)> inspect)
    {
        m_previous = MorvikGraph::setExecHandler([inspect](MorvikGraph &graph) {
            inspect(graph);
            return 0;
        });
    }
    ~InspectedGraphs() { MorvikGraph::setExecHandler(m_previous); }

private:
    MorvikGraph::ExecHandler m_previous;
};

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    return true;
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

QPushButton *button(QWidget *group, const QString &caption)
{
    return findButton(group, caption);
}

qv__pc_link__calib_table_t calibRecord(quint32 index, std::initializer_list<qv__pc_link__calib_point_t> points)
{
    qv__pc_link__calib_table_t record;
    record.curveIndex = index;
    record.tableState = 2;
    for (const auto &p : points)
        record.points[record.pointCount++] = p;
    std::strcpy(record.calibrationName, "Target curve");
    return record;
}

} // namespace

class TstTablePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void validators_data();
    void validators();
    void delegatesAttachTheirValidator();
    void switchSlidesAndAnnounces();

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

    void calibrationGraph();
    void fluidGraph();
    void graphOfAFarOffTableDrawsAtOnce();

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

void TstTablePages::validators_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");
    const int ok = QValidator::Acceptable;
    const int refused = QValidator::Invalid;
    QTest::newRow("empty: how a point is removed") << "" << ok;
    QTest::newRow("lone minus") << "-" << ok;
    QTest::newRow("negative decimal") << "-12.5" << ok;
    QTest::newRow("trailing dot") << "12." << ok;
    QTest::newRow("pasted exponent") << "1.5e3" << ok;
    QTest::newRow("exponent being typed") << "1.5e" << refused;
    QTest::newRow("decimal comma") << "1,5" << refused;
    QTest::newRow("group separator") << "1,000.5" << refused;
    QTest::newRow("letters") << "abc" << refused;
    QTest::newRow("minus minus") << "--" << refused;
}

void TstTablePages::validators()
{
    QFETCH(QString, input);
    QFETCH(int, state);
    OwnValidator calib;
    OwnValidatorFluid fluid;
    for (QValidator *validator : std::initializer_list<QValidator *>{&calib, &fluid}) {
        QString text = input;
        int pos = text.size();
        QCOMPARE(int(validator->validate(text, pos)), state);
    }
}

void TstTablePages::delegatesAttachTheirValidator()
{
    QTableWidget table(2, 2);
    DelegateCalib calib;
    DelegateFluid fluid;
    for (QItemDelegate *delegate : std::initializer_list<QItemDelegate *>{&calib, &fluid}) {
        std::unique_ptr<QWidget> editor(delegate->createEditor(table.viewport(), {}, table.model()->index(0, 0)));
        auto *line = qobject_cast<QLineEdit *>(editor.get());
        QVERIFY(line);
        QCOMPARE(line->parentWidget(), table.viewport());
        QVERIFY(line->validator());
        QCOMPARE(line->validator()->parent(), line);
        QCOMPARE(line->validator()->locale().language(), QLocale::C);
        QVERIFY(line->validator()->locale().numberOptions() & QLocale::RejectGroupSeparator);
        // What the user can type.
        QTest::keyClicks(line, "-1,2.5x");
        QCOMPARE(line->text(), QStringLiteral("-12.5"));
    }
}

void TstTablePages::switchSlidesAndAnnounces()
{
    Switch sw;
    QCOMPARE(sw.sizeHint(), QSize(38, 22));
    sw.resize(sw.sizeHint());
    sw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sw));
    QSignalSpy clicked(&sw, &QAbstractButton::clicked);
    const auto thumbPixel = [&sw] { return sw.grab().toImage().pixelColor(sw.offset(), sw.height() / 2); };
    QCOMPARE(sw.offset(), 11);
    QCOMPARE(thumbPixel(), QColor("#d5d5d5"));

    QTest::mouseClick(&sw, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(sw.isChecked());
    QTRY_COMPARE(sw.offset(), 27);
    QCOMPARE(thumbPixel(), QColor("#cd5533"));

    sw.setChecked(false);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.last().at(0).toBool(), false);
    QTRY_COMPARE(sw.offset(), 11);

    sw.setEnabled(false);
    QCOMPARE(thumbPixel(), QColor("#BDBDBD"));

    Switch blue(QBrush(Qt::blue), nullptr);
    blue.resize(blue.sizeHint());
    QCOMPARE(blue.grab().toImage().pixelColor(11, 11), QColor("#a1a1a1"));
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
}

void TstTablePages::loadCalibrationFile()
{
    QFETCH(QString, fileName);
    QFETCH(QString, content);
    QFETCH(bool, stamp);
    QFETCH(bool, library);
    QFETCH(QString, box);

    const QString path = m_dir->filePath(fileName);
    if (!content.isNull()) {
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
}

void TstTablePages::fluidLoadFailures()
{
    QFETCH(QString, fileName);
    QFETCH(int, lines);
    const QString path = m_dir->filePath(fileName);
    if (lines >= 0)
        QVERIFY(writeFile(path, QStringList(QVector<QString>(lines, "5,1").toList()).join("\n") + "\n"));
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

void TstTablePages::calibrationGraph()
{
    GroupCalibData group(QStringLiteral("grCalibData_1"));
    group.setCalibDataFromTarget(calibRecord(0, {{10, 12.3f, 900}, {20, 100, 950}, {30, 250.7f, 920}}));
    int runs = 0;
    InspectedGraphs graphs([&runs](MorvikGraph &graph) {
        ++runs;
        QCOMPARE(graph.mode(), MorvikGraph::Mode::Calibration);
        QCOMPARE(graph.windowTitle(), QStringLiteral("Target curve"));
        QCOMPARE(graph.size(), QSize(823, 477));
        QCOMPARE(graph.measured1().x, (QVector<double>{12.3f, 100, 250.7f}));
        QCOMPARE(graph.interpolated1().x.size(), 2380);
        // Inside the table the line passes through the points.
        const int at100 = int(graph.interpolated1().x.indexOf(100.0));
        QVERIFY(at100 > 0);
        QCOMPARE(float(graph.interpolated1().y[at100]), 950.0f);
        QCustomPlot *plot = graph.plot();
        QCOMPARE(plot->graphCount(), 2);
        QCOMPARE(plot->graph(1)->scatterStyle().shape(), QCPScatterStyle::ssCircle);
        QCOMPARE(plot->xAxis->label(), QStringLiteral("Frequency[Hz/mm²/s]"));
        QCOMPARE(plot->yAxis->label(), QStringLiteral("K0 [p/l]"));

        // Log and back: the F/V axis.
        auto *logLin = graph.findChild<QPushButton *>("pB_ShowLogLin");
        QCOMPARE(logLin->text(), QStringLiteral("log."));
        logLin->click();
        QCOMPARE(logLin->text(), QStringLiteral("Lin."));
        QCOMPARE(plot->xAxis->scaleType(), QCPAxis::stLogarithmic);
        QVERIFY(plot->xAxis->grid()->subGridVisible());
        QVERIFY(plot->interactions().testFlag(QCP::iSelectPlottables));
        logLin->click();
        QCOMPARE(logLin->text(), QStringLiteral("Log."));
        QCOMPARE(plot->xAxis->scaleType(), QCPAxis::stLinear);

        // Control turns wheel zoom horizontal while it is held.
        QCOMPARE(plot->axisRect()->rangeZoom(), Qt::Vertical);
        QTest::keyPress(&graph, Qt::Key_Control);
        QCOMPARE(plot->axisRect()->rangeZoom(), Qt::Horizontal);
        QTest::keyRelease(&graph, Qt::Key_Control);
        QCOMPARE(plot->axisRect()->rangeZoom(), Qt::Vertical);
    });
    button(&group, "Graph")->click();
    QCOMPARE(runs, 1);

    // A cleared curve keeps its name in the record but draws nothing.
    group.clearCalibData();
    InspectedGraphs cleared([&runs](MorvikGraph &graph) {
        ++runs;
        QCOMPARE(graph.windowTitle(), QStringLiteral("Target curve"));
        QVERIFY(graph.interpolated1().x.isEmpty() && graph.measured1().x.isEmpty());
    });
    group.ShowGraphModal();
    // A curve without a name: the window title "Graph".
    GroupCalibData unnamed(QStringLiteral("grCalibData_2"));
    InspectedGraphs empty([&runs](MorvikGraph &graph) {
        ++runs;
        QCOMPARE(graph.windowTitle(), QStringLiteral("Graph"));
        QVERIFY(graph.interpolated1().x.isEmpty());
        QCOMPARE(graph.plot()->graph(0)->dataCount(), 0);
    });
    unnamed.ShowGraphModal();
    QCOMPARE(runs, 3);
}

void TstTablePages::fluidGraph()
{
    qv__pc_link__fluid_table_t table;
    table.tableState = 1;
    table.viscosityCount = 3;
    table.viscosityPoints[0] = {10, 20};
    table.viscosityPoints[1] = {40, 8};
    table.viscosityPoints[2] = {80, 3};
    table.densityCount = 1;
    table.densityPoints[0] = {15, 0.85f};
    std::strcpy(table.fluidName, "Oil");
    GroupFluidData group(QStringLiteral("grFluidData_1"));
    group.setFluidTable(table);
    int runs = 0;
    InspectedGraphs graphs([&runs](MorvikGraph &graph) {
        ++runs;
        QCOMPARE(graph.mode(), MorvikGraph::Mode::Fluid);
        QCOMPARE(graph.windowTitle(), QStringLiteral("Oil"));
        QCOMPARE(graph.interpolated2().x.first(), 5.0);
        QCOMPARE(graph.interpolated2().x.last(), 84.0);
        const int at40 = int(graph.interpolated2().x.indexOf(40.0));
        QCOMPARE(float(graph.interpolated2().y[at40]), 8.0f);
        // One density point: a flat line, drawn on the right axis.
        QVERIFY(graph.interpolated1().y.size() > 1);
        QVERIFY(std::all_of(graph.interpolated1().y.begin(), graph.interpolated1().y.end(),
                            [](double y) { return float(y) == 0.85f; }));
        QCOMPARE(graph.plot()->graphCount(), 4);
        QVERIFY(graph.plot()->yAxis2->visible());
        QCOMPARE(graph.plot()->yAxis2->label(), QStringLiteral("Density [kg/dm³]"));
        QVERIFY(graph.plot()->legend->visible());
        graph.findChild<QPushButton *>("pB_ShowLogLin")->click();
        QCOMPARE(graph.plot()->yAxis->scaleType(), QCPAxis::stLogarithmic);
        QCOMPARE(graph.plot()->xAxis->scaleType(), QCPAxis::stLinear);
    });
    group.ShowGraphModal();

    // Without density points there is no right axis.
    table.densityCount = 0;
    group.setFluidTable(table);
    InspectedGraphs noDensity([&runs](MorvikGraph &graph) {
        ++runs;
        QCOMPARE(graph.plot()->graphCount(), 2);
        QVERIFY(!graph.plot()->yAxis2->visible());
    });
    group.ShowGraphModal();
    QCOMPARE(runs, 2);
}

void TstTablePages::graphOfAFarOffTableDrawsAtOnce()
{
    // F/V far beyond where 0.1 steps stop advancing a float: the graph still draws a bounded line.
    GroupCalibData group(QStringLiteral("grCalibData_1"));
    group.setCalibDataFromTarget(calibRecord(0, {{10, 1, 900}, {20, 2.5e6f, 950}, {30, 3.0e7f, 920}}));
    int samples = 0;
    InspectedGraphs graphs([&samples](MorvikGraph &graph) { samples = int(graph.interpolated1().x.size()); });
    QElapsedTimer timer;
    timer.start();
    group.ShowGraphModal();
    QVERIFY(samples > 1000 && samples <= kMaxGraphSamples + 1);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_MAIN(TstTablePages)
#include "tst_table_pages.moc"
