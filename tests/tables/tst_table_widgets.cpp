/*
 * Exercises the table editing widgets and the graph dialog without a target: the two number
 * validators, the delegates that hand out line edits carrying them, the Switch toggle, and
 * MorvikGraph opened from GroupCalibData and GroupFluidData or built directly. Graph checks run
 * inside InspectedGraphs callbacks, which receive each MorvikGraph a group shows modally. Each
 * test counts the callback runs, so a dialog that never opened fails. Records come from
 * calibRecord and from hand-filled fluid table structs, and registerRecordTypes runs once before
 * all tests.
 */
#include "table_test_support.h"

#include "curves/graph_sampling.h"
#include "tables/delegate_calib.h"
#include "tables/delegate_fluid.h"
#include "tables/group_calib_data.h"
#include "tables/group_fluid_data.h"
#include "tables/morvik_graph.h"
#include "tables/own_validator.h"
#include "tables/own_validator_fluid.h"
#include "widgets/switch.h"

#include <qcustomplot.h>

#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace table_test;

// The editing widgets of the tables and the graph dialog.
class TstTableWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void validators_data();
    void validators();
    void delegatesAttachTheirValidator();
    void switchSlidesAndAnnounces();

    void calibrationGraph();
    void fluidGraph();
    void graphOfAFarOffTableDrawsAtOnce();
    void graphOfARefusedTable_data();
    void graphOfARefusedTable();
};

void TstTableWidgets::initTestCase()
{
    // Test mode keeps QStandardPaths away from the user's real folders for anything the widgets
    // write.
    QStandardPaths::setTestModeEnabled(true);
    registerRecordTypes();
}

void TstTableWidgets::validators_data()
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
    // Partial input is split: a lone minus and a trailing dot are Acceptable while typing, but an
    // exponent with no digits after it is Invalid, even though a complete one such as 1.5e3 is
    // accepted.
    QTest::newRow("exponent being typed") << "1.5e" << refused;
    // A comma is refused both as decimal mark and as group separator, which matches the C locale
    // with RejectGroupSeparator that the delegate test checks.
    QTest::newRow("decimal comma") << "1,5" << refused;
    QTest::newRow("group separator") << "1,000.5" << refused;
    QTest::newRow("letters") << "abc" << refused;
    QTest::newRow("minus minus") << "--" << refused;
}

void TstTableWidgets::validators()
{
    QFETCH(QString, input);
    QFETCH(int, state);
    OwnValidator calib;
    OwnValidatorFluid fluid;
    // Both validators must give the same state for each row; the input is copied each time because
    // validate takes its text by reference and may change it.
    for (QValidator *validator : std::initializer_list<QValidator *>{&calib, &fluid}) {
        QString text = input;
        // The cursor is put at the end of the text, as if every character had just been typed.
        int pos = text.size();
        QCOMPARE(int(validator->validate(text, pos)), state);
    }
}

void TstTableWidgets::delegatesAttachTheirValidator()
{
    QTableWidget table(2, 2);
    DelegateCalib calib;
    DelegateFluid fluid;
    for (QItemDelegate *delegate : std::initializer_list<QItemDelegate *>{&calib, &fluid}) {
        // Editors are made with an empty style option at index (0, 0); unique_ptr destroys each
        // one at the end of its iteration, and a deleted QWidget leaves its parent's child list,
        // so the viewport does not delete it again.
        std::unique_ptr<QWidget> editor(delegate->createEditor(table.viewport(), {}, table.model()->index(0, 0)));
        auto *line = qobject_cast<QLineEdit *>(editor.get());
        QVERIFY(line);
        QCOMPARE(line->parentWidget(), table.viewport());
        QVERIFY(line->validator());
        // The validator must be owned by the line edit, so it lives and dies with the editor.
        QCOMPARE(line->validator()->parent(), line);
        QCOMPARE(line->validator()->locale().language(), QLocale::C);
        QVERIFY(line->validator()->locale().numberOptions() & QLocale::RejectGroupSeparator);
        // What the user can type.
        QTest::keyClicks(line, "-1,2.5x");
        // Each keystroke runs through the validator: the comma and the x are refused, so typing
        // -1,2.5x leaves -12.5.
        QCOMPARE(line->text(), QStringLiteral("-12.5"));
    }
}

void TstTableWidgets::switchSlidesAndAnnounces()
{
    Switch sw;
    // The rest positions follow from this size: unchecked, the thumb is at x = 11, half the
    // 22-pixel height; checked, it is at x = 27, which is 38 minus 11.
    QCOMPARE(sw.sizeHint(), QSize(38, 22));
    sw.resize(sw.sizeHint());
    sw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sw));
    QSignalSpy clicked(&sw, &QAbstractButton::clicked);
    // The colour is read at the thumb's current centre, so the sample follows the slide.
    const auto thumbPixel = [&sw] { return sw.grab().toImage().pixelColor(sw.offset(), sw.height() / 2); };
    QCOMPARE(sw.offset(), 11);
    QCOMPARE(thumbPixel(), QColor("#d5d5d5"));

    QTest::mouseClick(&sw, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(sw.isChecked());
    // The thumb slides over time; QTRY_COMPARE polls until the offset reaches the checked end.
    QTRY_COMPARE(sw.offset(), 27);
    QCOMPARE(thumbPixel(), QColor("#cd5533"));

    sw.setChecked(false);
    // Unchecking from code also emits clicked, with false as its argument, so listeners hear of
    // programmatic changes too.
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.last().at(0).toBool(), false);
    QTRY_COMPARE(sw.offset(), 11);

    sw.setEnabled(false);
    // The offset is already back at 11, so this samples the thumb in its disabled colour.
    QCOMPARE(thumbPixel(), QColor("#BDBDBD"));

    Switch blue(QBrush(Qt::blue), nullptr);
    blue.resize(blue.sizeHint());
    // A switch given its own brush still draws the unchecked thumb centre at (11, 11) in a gray,
    // not in the brush colour.
    QCOMPARE(blue.grab().toImage().pixelColor(11, 11), QColor("#a1a1a1"));
}

void TstTableWidgets::calibrationGraph()
{
    GroupCalibData group(QStringLiteral("grCalibData_1"));
    // Each triple is one point; the second values (12.3, 100, 250.7) are the F/V that become x,
    // and the third is the K-factor that is read back at x = 100.
    group.setCalibDataFromTarget(calibRecord(0, {{10, 12.3f, 900}, {20, 100, 950}, {30, 250.7f, 920}}));
    int runs = 0;
    // A graph that never opened would skip every check below, so runs counts the calls.
    InspectedGraphs graphs([&runs](MorvikGraph &graph) {
        ++runs;
        QCOMPARE(graph.mode(), MorvikGraph::Mode::Calibration);
        QCOMPARE(graph.windowTitle(), QStringLiteral("Target curve"));
        QCOMPARE(graph.size(), QSize(823, 477));
        // The expected vector is filled from float literals, so its doubles match the
        // float-rounded F/V in the record exactly.
        QCOMPARE(graph.measured1().x, (QVector<double>{12.3f, 100, 250.7f}));
        QCOMPARE(graph.interpolated1().x.size(), 2380);
        // Inside the table the line passes through the points.
        const int at100 = int(graph.interpolated1().x.indexOf(100.0));
        // indexOf gives -1 when 100.0 is not sampled exactly; the > 0 test also rules out the
        // first sample.
        QVERIFY(at100 > 0);
        // Compared as float because the line must pass through the stored float K-factor 950.
        QCOMPARE(float(graph.interpolated1().y[at100]), 950.0f);
        QCustomPlot *plot = graph.plot();
        QCOMPARE(plot->graphCount(), 2);
        // graph(1) holds the measured points as circles; graph(0) is the line.
        QCOMPARE(plot->graph(1)->scatterStyle().shape(), QCPScatterStyle::ssCircle);
        QCOMPARE(plot->xAxis->label(), QStringLiteral("Frequency[Hz/mm²/s]"));
        QCOMPARE(plot->yAxis->label(), QStringLiteral("K0 [p/l]"));

        // Log and back: the F/V axis.
        auto *logLin = graph.findChild<QPushButton *>("pB_ShowLogLin");
        QCOMPARE(logLin->text(), QStringLiteral("log."));
        // One click makes the x axis logarithmic, with a sub-grid and plottable selection; the
        // button then offers the way back.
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
        // Key events go to the graph, which sets the axis rect's zoom direction on press and
        // restores it on release.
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
    // Called directly instead of through the Graph button; the cleared inspector expects the title
    // kept and both data sets empty.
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
    // One run per inspector: the Graph button, the cleared curve and the unnamed one.
    QCOMPARE(runs, 3);
}

void TstTableWidgets::fluidGraph()
{
    // Viscosity points are (temperature, value) pairs at 10, 40 and 80, and there is one density
    // point at 15.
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
        // The sampled temperatures reach past the table on both sides: they start at 5, below the
        // first point at 10, and end at 84, above the last at 80.
        QCOMPARE(graph.interpolated2().x.first(), 5.0);
        QCOMPARE(graph.interpolated2().x.last(), 84.0);
        const int at40 = int(graph.interpolated2().x.indexOf(40.0));
        // At 40 the line passes through the stored viscosity 8.
        QCOMPARE(float(graph.interpolated2().y[at40]), 8.0f);
        // One density point: a flat line, drawn on the right axis.
        QVERIFY(graph.interpolated1().y.size() > 1);
        QVERIFY(std::all_of(graph.interpolated1().y.begin(), graph.interpolated1().y.end(),
                            [](double y) { return float(y) == 0.85f; }));
        // Four graphs with density, against two without it in the second inspection.
        QCOMPARE(graph.plot()->graphCount(), 4);
        QVERIFY(graph.plot()->yAxis2->visible());
        QCOMPARE(graph.plot()->yAxis2->label(), QStringLiteral("Density [kg/dm³]"));
        QVERIFY(graph.plot()->legend->visible());
        // In fluid mode the Log button makes the y axis logarithmic and leaves x linear, the
        // reverse of the calibration graph.
        graph.findChild<QPushButton *>("pB_ShowLogLin")->click();
        QCOMPARE(graph.plot()->yAxis->scaleType(), QCPAxis::stLogarithmic);
        QCOMPARE(graph.plot()->xAxis->scaleType(), QCPAxis::stLinear);
    });
    group.ShowGraphModal();

    // Without density points there is no right axis.
    table.densityCount = 0;
    // The same group is refilled from the edited struct; its viscosity points are unchanged.
    group.setFluidTable(table);
    InspectedGraphs noDensity([&runs](MorvikGraph &graph) {
        ++runs;
        QCOMPARE(graph.plot()->graphCount(), 2);
        QVERIFY(!graph.plot()->yAxis2->visible());
    });
    group.ShowGraphModal();
    QCOMPARE(runs, 2);
}

void TstTableWidgets::graphOfAFarOffTableDrawsAtOnce()
{
    // F/V far beyond where 0.1 steps stop advancing a float: the graph still draws a bounded line.
    GroupCalibData group(QStringLiteral("grCalibData_1"));
    // At 3.0e7 adjacent floats are 2 apart, so adding 0.1f to such an x rounds back to the same
    // value; the sample count must stay bounded anyway.
    group.setCalibDataFromTarget(calibRecord(0, {{10, 1, 900}, {20, 2.5e6f, 950}, {30, 3.0e7f, 920}}));
    int samples = 0;
    InspectedGraphs graphs([&samples](MorvikGraph &graph) { samples = int(graph.interpolated1().x.size()); });
    QElapsedTimer timer;
    timer.start();
    group.ShowGraphModal();
    // More than 1000 samples means a real line was drawn; the upper bound allows kMaxGraphSamples
    // plus one.
    QVERIFY(samples > 1000 && samples <= kMaxGraphSamples + 1);
    // The elapsed time is printed on failure; ten seconds is the ceiling for the whole modal run.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

void TstTableWidgets::graphOfARefusedTable_data()
{
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<QVector<QPointF>>("points"); // (F/V, K-factor) or (temperature, viscosity)
    QTest::addColumn<QString>("says");

    // Each row must yield exactly the message in its says column, as the graph's only text item.
    QTest::newRow("two points with the same F/V")
        << true << QVector<QPointF>{{5, 900}, {5, 950}, {9, 960}}
        << "curve cannot be interpolated: two points with the same F/V";
    QTest::newRow("one calibration point") << true << QVector<QPointF>{{5, 900}}
                                           << "curve cannot be interpolated: fewer than two points";
    // A fluid with one viscosity point is refused, unlike a single density point, which the fluid
    // graph draws flat.
    QTest::newRow("a single-point fluid") << false << QVector<QPointF>{{20, 8.34}}
                                          << "viscosity curve cannot be interpolated: fewer than two points";
    QTest::newRow("two viscosity points at one temperature")
        << false << QVector<QPointF>{{20, 5}, {20, 6}}
        << "viscosity curve cannot be interpolated: two points with the same temperature";
}

void TstTableWidgets::graphOfARefusedTable()
{
    QFETCH(bool, calibration);
    QFETCH(QVector<QPointF>, points);
    QFETCH(QString, says);
    // A good table first, so the engine holds a line the refused table must not show.
    {
        // Scoped so this graph is destroyed before the refused one is built.
        MorvikGraph before;
        if (calibration) {
            before.setCalibData(calibRecord(0, {{10, 1, 900}, {20, 2, 950}, {30, 3, 920}}));
        } else {
            qv__pc_link__fluid_table_t good;
            good.tableState = 1;
            good.viscosityCount = 2;
            good.viscosityPoints[0] = {10, 20};
            good.viscosityPoints[1] = {40, 8};
            before.setFluidData(good);
        }
        QVERIFY(!before.interpolated1().x.isEmpty() || !before.interpolated2().x.isEmpty());
    }
    MorvikGraph graph;
    if (calibration) {
        qv__pc_link__calib_table_t record;
        // Every calibration point gets frequency 10; only the F/V and the K-factor come from the
        // row.
        record.tableState = 2;
        for (const QPointF &p : points)
            record.points[record.pointCount++] = {10, float(p.x()), float(p.y())};
        graph.setCalibData(record);
        // The plot is built by hand after setting the data, because no group opens this graph.
        graph.buildCalibPlot();
    } else {
        qv__pc_link__fluid_table_t table;
        table.tableState = 1;
        for (const QPointF &p : points)
            table.viscosityPoints[table.viscosityCount++] = {float(p.x()), float(p.y())};
        graph.setFluidData(table);
        graph.buildFluidPlot();
    }
    // The points are shown; no line is drawn, and the graph says why.
    QCustomPlot *plot = graph.plot();
    // graph(1) keeps every point, duplicates included, while graph(0), the line, stays empty.
    QCOMPARE(plot->graph(1)->dataCount(), points.size());
    QCOMPARE(plot->graph(0)->dataCount(), 0);
    QStringList texts;
    // Only QCPItemText items count, and the list must hold exactly the one message.
    for (int i = 0; i < plot->itemCount(); ++i) {
        if (auto *text = qobject_cast<QCPItemText *>(plot->item(i)))
            texts << text->text();
    }
    QCOMPARE(texts, QStringList{says});
}

QTEST_MAIN(TstTableWidgets)
#include "tst_table_widgets.moc"
