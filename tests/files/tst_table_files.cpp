/*
 * Tests the text parsers and writers for calibration curve exports and fluid tables. It also tests
 * the conversion of both to and from the fixed-size records sent to the target, and the sampling
 * of graph abscissae. Helpers in the anonymous namespace build input text line by line. They also
 * flatten parsed points to "a|b|c" strings, so each case can be stated as a short string list.
 * Curve and fluid tables are checked in both directions: parsing or building from a record, then
 * editing cells, then writing a record back. The checks cover sorting, rounding, clamping to the
 * record's room and which record slots stay untouched.
 */
#include "curves/graph_sampling.h"
#include "files/calibration_file.h"
#include "files/fluid_file.h"

#include <QtTest>

#include <cmath>

namespace {

// A rig export: two unread lines, the count, the header, the rows, then the trailing text lines.
QString savText(const QString &count, const QString &header, const QStringList &rows, const QString &eol = "\n",
                int trailingLines = 6)
{
    // The first two lines are never read by the parser; the third holds the point count and the
    // fourth the column header.
    QStringList lines{"#STAMP#", "rig 7", count, header};
    lines += rows;
    // The parser takes the name, job, date, model and serial from these, in this order of lines;
    // savParser checks all of them except "operator".
    const QStringList trailing{"Curve A", "JOB-4711", "2026-03-14", "operator", "TM-25", "SN123456"};
    // mid(0, n) keeps the first n trailing lines, so 5 drops the serial-number line and 0 drops
    // them all.
    lines += trailing.mid(0, trailingLines);
    return lines.join(eol) + eol;
}

// Six tab-separated columns; only the four "Meter" ones are needed, and "Re" is extra.
const QString kHeader = "Point\tMeter Frequency\tMeter K-factor\tMeter F/V\tMeter Temperature\tRe";

// Each point as "frequency|K-factor|F/V", the order savParser's expected lists use.
QStringList pointTexts(const CalibrationCurveData &curve)
{
    QStringList out;
    for (const auto &p : curve.points)
        out << p.text[0] + "|" + p.text[1] + "|" + p.text[2];
    return out;
}

QStringList pairTexts(const FluidPointList &list)
{
    QStringList out;
    for (const auto &p : list.pairs)
        out << p.temperature + "|" + p.value;
    return out;
}

// Each list is padded with "0,0" fillers up to 20 lines, density first, then viscosity, giving the
// 40 lines a fluid file needs. Longer lists are not cut.
QString fluidLines(const QStringList &density, const QStringList &viscosity, const QString &eol = "\n")
{
    QStringList lines = density;
    while (lines.size() < 20)
        lines << "0,0";
    QStringList visc = viscosity;
    while (visc.size() < 20)
        visc << "0,0";
    return (lines + visc).join(eol) + eol;
}

} // namespace

class TstTableFiles : public QObject
{
    Q_OBJECT

private slots:
    void savParser_data();
    void savParser();
    void savBroken_data();
    void savBroken();
    void curveRecordSortedAndRounded();
    void curveCellEdits_data();
    void curveCellEdits();
    void curveFromTargetRecord();

    void fluidImport_data();
    void fluidImport();
    void fluidExportRoundTrip();
    void fluidCellEdits();
    void fluidRecordSortedAndClamped();

    void graphSampling();
};

void TstTableFiles::savParser_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("points");
    QTest::addColumn<float>("average");
    QTest::addColumn<QString>("name");

    // Points come out sorted by F/V: 20, then the two 50.25 rows in file order, then 125. The
    // average temperature is (20+21+22+23)/4 = 21.5.
    QTest::newRow("rows in any F/V order, ties keep file order")
        << savText("4", kHeader, {"1\t100.5\t1203.4\t50.25\t20\t9", "2\t40\t1210\t20\t21\t9",
                                  "3\t41\t1211.123456\t50.25\t22\t9", "4\t250\t1199.8\t125\t23\t9"})
        << 4 << QStringList{"40|1210|20", "100.5|1203.4|50.25", "41|1211.1234|50.25", "250|1199.8|125"} << 21.5f
        << "Curve A";
    // Columns are found by header name, and a run of tabs counts as one separator. For example,
    // the row "30,1,80,1000,160,0" maps to temperature 30, F/V 80, K-factor 1000 and frequency
    // 160. That gives the averages (30+10)/2 = 20.
    QTest::newRow("other columns in another order, runs of tabs")
        << savText("2", "Meter Temperature\t\tRe\tMeter F/V\tMeter K-factor\tMeter Frequency\tX",
                   {"30\t\t1\t80\t1000\t160\t0", "10\t7\t\t40\t1100\t80\t0"})
        << 2 << QStringList{"80|1100|40", "160|1000|80"} << 20.0f << "Curve A";
    // Rows end in "\r" and are then joined by "\r\n", so each carries a doubled CR. The count line
    // has blanks around it, and the stray CR lands on "Re", which is not needed, so the file still
    // parses.
    QTest::newRow("CRLF line ends, header not ending on a needed column")
        << savText(" 2 \r", kHeader + "\r", {"1\t10\t900\t5\t19\t1\r", "2\t20\t910\t10\t21\t1\r"}, "\r\n")
        << 2 << QStringList{"10|900|5", "20|910|10"} << 20.0f << "Curve A";
    // A count of 0 with no rows is valid and gives an empty curve with average 0.
    QTest::newRow("N = 0") << savText("0", kHeader, {}) << 0 << QStringList{} << 0.0f << "Curve A";
}

void TstTableFiles::savParser()
{
    QFETCH(QString, text);
    const CalibrationFileResult result = parseCalibrationFile(text);
    QVERIFY2(result.ok, qPrintable(result.reason));
    QTEST(result.curve.pointCount, "count");
    QTEST(pointTexts(result.curve), "points");
    QTEST(result.curve.averageTemperature, "average");
    QTEST(result.curve.calibrationName, "name");
    QCOMPARE(result.curve.jobNumber, QStringLiteral("JOB-4711"));
    QCOMPARE(result.curve.calibrationDate, QStringLiteral("2026-03-14"));
    QCOMPARE(result.curve.modelNumber, QStringLiteral("TM-25"));
    QCOMPARE(result.curve.serialNumber, QStringLiteral("SN123456"));
}

void TstTableFiles::savBroken_data()
{
    QTest::addColumn<QString>("text");
    const QStringList rows{"1\t10\t900\t5\t19\t1", "2\t20\t910\t10\t21\t1"};
    // Unlike the CRLF case above, the CR here sticks to the needed "Meter Temperature" cell, so
    // that column is not found.
    QTest::newRow("trailing CR on the last header cell")
        << savText("2", "Meter Frequency\tMeter K-factor\tMeter F/V\tMeter Temperature\r", rows, "\r\n");
    QTest::newRow("missing temperature column")
        << savText("2", "Meter Frequency\tMeter K-factor\tMeter F/V\tRe", rows);
    // Header names are matched case-sensitively.
    QTest::newRow("header name in other case")
        << savText("2", "Meter frequency\tMeter K-factor\tMeter F/V\tMeter Temperature", rows);
    // The first row has only four cells, so the temperature cell is missing.
    QTest::newRow("short row") << savText("2", kHeader, {"1\t10\t900\t5", rows[1]});
    QTest::newRow("last trailing line missing") << savText("2", kHeader, rows, "\n", 5);
    // Nine points are claimed but only two rows and no trailing lines follow.
    QTest::newRow("fewer rows than N") << savText("9", kHeader, rows, "\n", 0);
    // 64 is the largest count accepted.
    QTest::newRow("N above 64") << savText("65", kHeader, rows);
    QTest::newRow("N negative") << savText("-1", kHeader, rows);
    QTest::newRow("N not a number") << savText("two", kHeader, rows);
    QTest::newRow("only two lines") << QString("a\nb\n");
    QTest::newRow("empty") << QString();
}

// Every broken input must fail and must say why.
void TstTableFiles::savBroken()
{
    QFETCH(QString, text);
    const CalibrationFileResult result = parseCalibrationFile(text);
    QVERIFY(!result.ok);
    QVERIFY(!result.reason.isEmpty());
}

// Writing a record sorts the points by F/V with the numeric values, while the curve's own text
// list keeps its order. The average is rounded to four decimals, 21.1234567 becoming 21.1235. The
// name is cut to 31 characters plus a terminator. A filled curve gives table state 2 and a cleared
// one 0.
void TstTableFiles::curveRecordSortedAndRounded()
{
    CalibrationCurveData curve;
    curve.calibrationName = QString(40, QLatin1Char('n'));
    curve.serialNumber = "SN1";
    curve.averageTemperature = 21.1234567f;
    curve.pointCount = 4;
    curve.points = {{{"3", "30", "300"}}, {{"1", "10", "x"}}, {{"2", "20", "100"}}, {{"4", "40", "100"}}};
    qv__pc_link__calib_table_t record;
    // Set beforehand to show that toRecord keeps the record's own curve index.
    record.curveIndex = 3;
    // Slot 10 lies beyond the four written points; checking it afterwards shows toRecord leaves
    // slots past pointCount alone.
    record.points[10] = {7, 7, 7};
    curve.toRecord(record);
    QCOMPARE(record.curveIndex, 3u);
    QCOMPARE(record.tableState, 2u);
    QCOMPARE(record.pointCount, 4u);
    QCOMPARE(record.averageTemperature, 21.1235f);
    // Not a number counts as 0 and so comes first; equal F/V keep their list order.
    const float expected[4][3] = {{1, 0, 10}, {2, 100, 20}, {4, 100, 40}, {3, 300, 30}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(record.points[i].frequency, expected[i][0]);
        QCOMPARE(record.points[i].fv, expected[i][1]);
        QCOMPARE(record.points[i].kFactor, expected[i][2]);
    }
    QCOMPARE(record.points[10].fv, 7.0f);
    QCOMPARE(QByteArray(record.calibrationName), QByteArray(31, 'n'));
    QCOMPARE(record.calibrationName[31], '\0');
    // The list still starts with the point that sorted last in the record.
    QCOMPARE(curve.points[0].text[0], QStringLiteral("3"));

    curve.clear();
    curve.toRecord(record);
    QCOMPARE(record.tableState, 0u);
    QCOMPARE(record.pointCount, 0u);
    QCOMPARE(QByteArray(record.serialNumber), QByteArray());
}

// The record's points as "frequency|K-factor|F/V", joined by ";".
QString recordPoints(const qv__pc_link__calib_table_t &record)
{
    QStringList out;
    // Reads no more than pointCount entries and never past the array, so stale slots beyond the
    // count in a reused record are ignored.
    for (quint32 i = 0; i < record.pointCount && i < quint32(kCalibPointCount); ++i)
        out << QString::number(double(record.points[i].frequency)) + "|" + QString::number(double(record.points[i].kFactor))
                + "|" + QString::number(double(record.points[i].fv));
    return out.join(';');
}

void TstTableFiles::curveCellEdits_data()
{
    // Column 0 is frequency, 1 is K-factor and 2 is F/V, matching the "frequency|K-factor|F/V"
    // output of recordPoints.
    QTest::addColumn<QStringList>("edits");   // "row,column,text", applied in order
    QTest::addColumn<QStringList>("records"); // the record's points after each edit

    // Starting curve: a target record of two points whose hidden slots hold 7|77|777.
    QTest::newRow("clearing a cell drops its point, refilling brings it back")
        << QStringList{"0,1,", "0,1,11"} << QStringList{"2|20|200", "1|11|100;2|20|200"};
    // Clearing row 0's frequency drops that point, but row 1 stays row 1, so the next edit changes
    // the point 2|20|200 into 2|20|250.
    QTest::newRow("a cleared row keeps its place: the row below is edited, not a neighbour")
        << QStringList{"0,0,", "1,2,250"} << QStringList{"2|20|200", "2|20|250"};
    // Row 5 counts only once all three cells hold text. Its F/V of 50 then sorts it before the
    // others, and the empty rows 2 to 4 add no points, not even the hidden 7|77|777 slots.
    QTest::newRow("a row typed far below adds no points until it is complete, and no hidden slot")
        << QStringList{"5,1,55", "5,0,5", "5,2,50"}
        << QStringList{"1|10|100;2|20|200", "1|10|100;2|20|200", "5|55|50;1|10|100;2|20|200"};
    QTest::newRow("a row emptied cell by cell, then the last row edited")
        << QStringList{"0,0,", "0,1,", "0,2,", "1,0,3"} << QStringList{"2|20|200", "2|20|200", "2|20|200", "3|20|200"};
}

void TstTableFiles::curveCellEdits()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, records);
    qv__pc_link__calib_table_t target;
    // Every slot is set to 7|77|777 in "frequency|K-factor|F/V" order, so a hidden slot leaking
    // into the record would show in the expected strings.
    for (auto &point : target.points)
        point = {7, 777, 77};
    target.pointCount = 2;
    target.points[0] = {1, 100, 10};
    target.points[1] = {2, 200, 20};
    CalibrationCurveData curve = CalibrationCurveData::fromRecord(target);
    // Reused across edits; recordPoints reads only up to the new count.
    qv__pc_link__calib_table_t record;
    for (int i = 0; i < edits.size(); ++i) {
        const QStringList parts = edits[i].split(',');
        curve.editCell(parts[0].toInt(), parts[1].toInt(), parts[2]);
        curve.toRecord(record);
        QVERIFY2(recordPoints(record) == records[i], qPrintable(edits[i] + " gave " + recordPoints(record)));
    }
}

// A count of 200 is clamped to the 64 slots a record holds, and the name stops at its first NUL.
// The K-factor 1234.56789 shows as "1234.5679".
void TstTableFiles::curveFromTargetRecord()
{
    qv__pc_link__calib_table_t record;
    record.pointCount = 200;
    record.averageTemperature = 19.5f;
    record.points[1] = {12.5f, 3.0f, 1234.56789f};
    // The bytes after the NUL must not reach the name.
    std::memcpy(record.calibrationName, "Name\0garbage", 12);
    const CalibrationCurveData curve = CalibrationCurveData::fromRecord(record);
    // A count beyond the record's room is shown as a full table.
    QCOMPARE(curve.pointCount, 64);
    QCOMPARE(curve.points.size(), 64);
    QCOMPARE(pointTexts(curve).at(1), QStringLiteral("12.5|1234.5679|3"));
    QCOMPARE(curve.calibrationName, QStringLiteral("Name"));
    QCOMPARE(curve.averageTemperature, 19.5f);
}

void TstTableFiles::fluidImport_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("density");
    QTest::addColumn<QStringList>("viscosity");
    QTest::addColumn<QString>("name");

    // With exactly 40 lines there is no name. The "0,0" fillers added by fluidLines give no
    // points.
    QTest::newRow("exactly 40 lines: no name") << fluidLines({"15,0.85"}, {"10,12.5", "40,4.2"}) << true
                                               << QStringList{"15|0.85"} << QStringList{"10|12.5", "40|4.2"} << "";
    // The 41st line is taken as the name and the 42nd is ignored; CRLF endings are accepted.
    QTest::newRow("41st line is the name, 42nd ignored")
        << fluidLines({"15,0.85"}, {"10,12.5"}, "\r\n") + "Hydraulic oil\r\nextra\r\n" << true
        << QStringList{"15|0.85"} << QStringList{"10|12.5"} << "Hydraulic oil";
    // section('\n', 1) drops the first of the 40 lines, leaving 39, which is too few.
    QTest::newRow("39 lines are too few") << fluidLines({}, {}).section('\n', 1) << false << QStringList{}
                                          << QStringList{} << "";
    QString blanks = fluidLines({"15,0.85", "20,0.84"}, {"10,12.5"});
    // Empty and whitespace-only lines are inserted before and after the first density line.
    // Another blank line precedes "Oil", so "Oil" is still the 41st non-blank line.
    blanks.replace("15,0.85\n", "\n   \n15,0.85\n\n");
    QTest::newRow("blank lines do not count") << blanks + "\nOil\n" << true << QStringList{"15|0.85", "20|0.84"}
                                              << QStringList{"10|12.5"} << "Oil";
    // Only "0,0", blanks included, counts as a filler; "0.0,0" is kept as a point. A run of commas
    // is one separator, a missing temperature reads as 0 ("0|5"), and a line without a comma gets
    // value 0 ("25|0").
    QTest::newRow("fillers with blanks, 0.0,0 is a point, runs of commas, no comma")
        << fluidLines({" 0 , 0 ", "0.0,0", "10,,,0.9", ",5", "25"}, {}) << true
        << QStringList{"0.0|0", "10|0.9", "0|5", "25|0"} << QStringList{} << "";
}

void TstTableFiles::fluidImport()
{
    QFETCH(QString, text);
    const FluidFileResult result = parseFluidFile(text);
    QTEST(result.ok, "ok");
    if (!result.ok) {
        // The window's words, and for the log how many lines there were of the 40 needed.
        QCOMPARE(result.text, QStringLiteral("File is invalid"));
        QVERIFY2(result.reason.contains(QStringLiteral("a fluid file has 40")), qPrintable(result.reason));
    }
    QTEST(pairTexts(result.content.density), "density");
    QTEST(pairTexts(result.content.viscosity), "viscosity");
    QTEST(result.content.name, "name");
}

void TstTableFiles::fluidExportRoundTrip()
{
    FluidPointList viscosity;
    viscosity.pairs = {{"10", "12.5"}, {"20", "8.1"}, {"40", "-"}};
    FluidPointList density;
    for (int i = 0; i < 22; ++i)
        density.pairs.append({QString::number(i), "0.8"});
    const QString saved = writeFluidFile(viscosity, density, "Oil 46");
    const QStringList lines = saved.split("\r\n");
    QCOMPARE(lines.size(), 42); // 41 lines and the empty rest after the last CR LF
    QCOMPARE(lines[19], QStringLiteral("19,0.8"));
    QCOMPARE(lines[20], QStringLiteral("10,12.5"));
    // The value "-" is written and read back as text, not turned into a number.
    QCOMPARE(lines[22], QStringLiteral("40,-"));
    QCOMPARE(lines.mid(23, 17), QStringList(QVector<QString>(17, "0,0").toList()));
    QCOMPARE(lines[40], QStringLiteral("Oil 46"));

    const FluidFileResult back = parseFluidFile(saved);
    QVERIFY(back.ok);
    QCOMPARE(pairTexts(back.content.viscosity), pairTexts(viscosity));
    QCOMPARE(back.content.density.pairs.size(), 20);
    QCOMPARE(back.content.name, QStringLiteral("Oil 46"));
    // Writing the parsed content again must give the same file as writing the original with only
    // its first 20 density pairs.
    QCOMPARE(writeFluidFile(back.content.viscosity, back.content.density, back.content.name),
             writeFluidFile(viscosity, FluidPointList{[&] {
                                FluidPointList first20;
                                first20.pairs = density.pairs.mid(0, 20);
                                return first20;
                            }()}, "Oil 46"));
}

void TstTableFiles::fluidCellEdits()
{
    FluidPointList list;
    // A value typed into row 5 of an empty table is no point until its row is complete.
    list.editCell(5, FluidPointList::Value, "3.5");
    qv__pc_link__fluid_table_t record;
    // The first argument is the viscosity list and the second the density list.
    fluidListsToRecord(list, FluidPointList{}, "x", record);
    QCOMPARE(record.viscosityCount, 0u);
    list.editCell(5, FluidPointList::Temperature, "40");
    list.editCell(1, FluidPointList::Temperature, "10");
    list.editCell(1, FluidPointList::Value, "9");
    fluidListsToRecord(list, FluidPointList{}, "x", record);
    QCOMPARE(record.viscosityCount, 2u);
    QCOMPARE(record.viscosityPoints[0].temperature, 10.0f);
    QCOMPARE(record.viscosityPoints[1].value, 3.5f);
    // Clearing a cell drops that row's point only; the other row keeps its place in the list.
    list.editCell(1, FluidPointList::Value, "");
    list.editCell(5, FluidPointList::Value, "4");
    fluidListsToRecord(list, FluidPointList{}, "x", record);
    QCOMPARE(record.viscosityCount, 1u);
    QCOMPARE(record.viscosityPoints[0].temperature, 40.0f);
    QCOMPARE(record.viscosityPoints[0].value, 4.0f);
    // Emptying the last row shortens the list to the rows in use.
    list.editCell(5, FluidPointList::Value, "");
    list.editCell(5, FluidPointList::Temperature, "");
    QCOMPARE(pairTexts(list), (QStringList{"|", "10|"}));

    // Pairs from the target beyond the visible rows stay in the record while visible rows are edited.
    FluidPointList fromTarget;
    for (int i = 0; i < 30; ++i)
        fromTarget.pairs.append({QString::number(i), "1"});
    fromTarget.editCell(3, FluidPointList::Value, "2");
    fluidListsToRecord(fromTarget, FluidPointList{}, "x", record);
    QCOMPARE(record.viscosityCount, 30u);
    QCOMPARE(record.viscosityPoints[3].value, 2.0f);
    QCOMPARE(record.viscosityPoints[29].temperature, 29.0f);
}

// Density pairs are sorted by temperature, ties keeping list order: 10 first, then 40/0.83 before
// 40/0.82. Slot 5 beyond the three written points stays 9. A density-only table gives state 1.
void TstTableFiles::fluidRecordSortedAndClamped()
{
    FluidPointList density;
    density.pairs = {{"40", "0.83"}, {"10", "0.86"}, {"40", "0.82"}};
    qv__pc_link__fluid_table_t record;
    record.fluidIndex = 2;
    record.densityPoints[5] = {9, 9};
    fluidListsToRecord(FluidPointList{}, density, "Diesel", record);
    QCOMPARE(record.fluidIndex, 2u);
    QCOMPARE(record.tableState, 1u);
    QCOMPARE(record.densityCount, 3u);
    QCOMPARE(record.viscosityCount, 0u);
    QCOMPARE(record.densityPoints[0].temperature, 10.0f);
    QCOMPARE(record.densityPoints[1].value, 0.83f);
    QCOMPARE(record.densityPoints[2].value, 0.82f);
    QCOMPARE(record.densityPoints[5].value, 9.0f);
    QCOMPARE(QByteArray(record.fluidName), QByteArray("Diesel"));

    // Counts from the target beyond the record's room are clamped.
    qv__pc_link__fluid_table_t target;
    target.densityCount = 1000;
    target.viscosityCount = 49;
    target.densityPoints[23] = {80, 0.8f};
    // A count of 1000 is cut to the 24 slots given, so the last pair is slot 23 with temperature
    // 80.
    QCOMPARE(FluidPointList::fromPoints(target.densityPoints, target.densityCount, kDensityPointCount).pairs.size(), 24);
    QCOMPARE(FluidPointList::fromPoints(target.densityPoints, target.densityCount, kDensityPointCount).pairs.last().temperature,
             QStringLiteral("80"));
    // The viscosity count of 49 is cut to 48.
    QCOMPARE(FluidPointList::fromPoints(target.viscosityPoints, target.viscosityCount, kViscosityPointCount).pairs.size(), 48);
}

void TstTableFiles::graphSampling()
{
    // 12.3 .. 250.7: 12.0, 12.1, ... up to just below 250.
    const QVector<double> calib = calibrationSampleAbscissae(12.3f, 250.7f);
    // Steps of 0.1 from 12.0 (12.3 rounded down) up to just below 250.0: (250.0 - 12.0) / 0.1 =
    // 2380 values.
    QCOMPARE(calib.size(), 2380);
    QCOMPARE(calib.first(), 12.0);
    QVERIFY(std::abs(calib[1] - 12.1) < 1e-5);
    QVERIFY(std::abs(calib.last() - 249.9) < 1e-4);
    // Far beyond where 0.1 steps stop advancing a float: bounded, ascending, and it ends.
    const QVector<double> huge = calibrationSampleAbscissae(1.0f, 3.0e7f);
    QVERIFY(huge.size() <= kMaxGraphSamples + 1 && huge.size() > 1000);
    QVERIFY(std::is_sorted(huge.begin(), huge.end()));
    QVERIFY(huge.last() < 3.0e7);
    // At 3e6 a float's spacing is 0.25, so a bare 0.1 step would not advance it; the range must
    // still yield samples.
    QVERIFY(calibrationSampleAbscissae(3.0e6f, 3.0e6f + 16).size() > 0);
    // A non-finite bound at either end yields no samples.
    QCOMPARE(calibrationSampleAbscissae(NAN, 10.0f).size(), 0);
    QCOMPARE(calibrationSampleAbscissae(1.0f, INFINITY).size(), 0);

    // 10 .. 80 degrees C: every degree from 5 to 84.
    const QVector<double> fluid = fluidSampleTemperatures(10.0f, 80.0f);
    // From 5 degrees below the lower bound to 4 above the upper, one per degree: 5 to 84 is 80
    // values.
    QCOMPARE(fluid.size(), 80);
    QCOMPARE(fluid.first(), 5.0);
    QCOMPARE(fluid.last(), 84.0);
    // Even a range of about 2e30 degrees stays within the sample limit.
    QVERIFY(fluidSampleTemperatures(-1.0e30f, 1.0e30f).size() <= kMaxGraphSamples + 1);
}

QTEST_GUILESS_MAIN(TstTableFiles)
#include "tst_table_files.moc"
