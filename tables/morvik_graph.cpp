/*
 * Shows one table in a modal QCustomPlot dialog, next to the line the linearisation engine draws
 * through its points. First, setCalibData or setFluidData copies the table's points into measured
 * Series and loads them into the engine. It then samples the engine's output into interpolated
 * Series and records a refusal message if the engine rejects the table or returns fewer than two
 * samples. Next, buildCalibPlot or buildFluidPlot turns those Series and the stored title into
 * graphs, so the data call must come first. runModal then shows the dialog, unless a process-wide
 * handler has been installed; afterwards the log/lin button and the Ctrl key change the scale and
 * the zoom direction.
 */
#include "tables/morvik_graph.h"

#include "curves/curve_refusal.h"
#include "curves/graph_sampling.h"
#include "curves/linearisation.h"

#include <qcustomplot.h>

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Every qCDebug in this file goes to this category, so its messages can be switched on or off with
// Qt logging rules without touching other output.
Q_LOGGING_CATEGORY(lcGraph, "pelmar.graph")

namespace {

constexpr int kDialogWidthPx = 823;
constexpr int kDialogHeightPx = 477;
// Out of 255, so lines and scatter points are drawn about half transparent.
constexpr int kCurveAlpha = 128;
constexpr int kLegendAlpha = 230;
constexpr double kScatterSizePx = 6;
// The same slot is used both when loading the table and when reading it back, so the samples
// always come from the table just set.
constexpr int kCalibSlot = 0;
// A relative path, so it is looked up in the process's current working directory, not beside the
// executable.
const QString kTextureFile = QStringLiteral("./riduvu.jpg");

// A function-local static is built on first use and is shared by every dialog, so one installed
// handler affects all later runModal calls.
MorvikGraph::ExecHandler &installedExecHandler()
{
    static MorvikGraph::ExecHandler handler;
    return handler;
}

// The texture fill under the interpolated lines, when the picture is there.
QBrush textureBrush()
{
    // If the picture is missing, lines are drawn with no fill at all rather than with an empty
    // pixmap.
    if (!QFile::exists(kTextureFile))
        return Qt::NoBrush;
    return QBrush(QPixmap(kTextureFile));
}

QPen subGridPen()
{
    return QPen(QColor(192, 192, 192, kCurveAlpha), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

MorvikGraph::MorvikGraph(QWidget *parent) : QDialog(parent)
{
    buildForm();
    // Must follow buildForm: the on_pB_* slots are matched by the object names set there, so
    // connecting earlier would bind nothing.
    QMetaObject::connectSlotsByName(this);
    // A failed engine start is only logged; the dialog is still built and can still show the
    // measured points.
    if (linInit() != kLinOk)
        qCDebug(lcGraph) << "lin Init failed";
}

void MorvikGraph::buildForm()
{
    setWindowTitle(QStringLiteral("Dialog"));
    resize(kDialogWidthPx, kDialogHeightPx);

    m_plot = new QCustomPlot(this);
    m_plot->setObjectName(QStringLiteral("plot"));
    m_back = new QPushButton(tr("back"), this);
    m_back->setObjectName(QStringLiteral("pB_Back"));
    m_showOriginal = new QPushButton(tr("show original Graph"), this);
    m_showOriginal->setObjectName(QStringLiteral("pB_ShowOriginal"));
    m_showLogLin = new QPushButton(tr("log."), this);
    m_showLogLin->setObjectName(QStringLiteral("pB_ShowLogLin"));
    // Checkable, so the button keeps an on/off state that on_pB_ShowLogLin_clicked reads to choose
    // the scale.
    m_showLogLin->setCheckable(true);
    m_zoomHint = new QLabel(
        tr("Only Viscosity is zoomable\nzoom vertical with mousewheel\nzoom horizontal with ctrl-mousewheel"), this);
    m_zoomHint->setObjectName(QStringLiteral("lblZoomHint"));
    m_dragHint = new QLabel(tr("Drag graph by moving mouse while\nleft mouse-button pressed"), this);
    m_dragHint->setObjectName(QStringLiteral("lblDragHint"));

    auto *controls = new QHBoxLayout;
    controls->addWidget(m_zoomHint);
    controls->addSpacing(20);
    controls->addWidget(m_dragHint);
    // The stretch pushes the three buttons to the right edge and leaves the hints on the left.
    controls->addStretch(1);
    controls->addWidget(m_showLogLin);
    controls->addWidget(m_showOriginal);
    controls->addWidget(m_back);

    auto *layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the plot all the extra height when the dialog is resized.
    layout->addWidget(m_plot, 1);
    layout->addLayout(controls);
}

int MorvikGraph::runModal()
{
    // An empty std::function tests false, so exec() runs until a handler is installed.
    if (installedExecHandler())
        return installedExecHandler()(*this);
    return exec();
}

MorvikGraph::ExecHandler MorvikGraph::setExecHandler(ExecHandler handler)
{
    // Hands back the handler that was active, so a caller can put it back when finished; passing
    // an empty one returns to exec().
    ExecHandler previous = std::move(installedExecHandler());
    installedExecHandler() = std::move(handler);
    return previous;
}

void MorvikGraph::setTitle(const char (&name)[kTextFieldSize])
{
    // qstrnlen stops at the field size, so a name that fills the whole array with no terminator is
    // still read within bounds, at length kTextFieldSize.
    m_title = QString::fromUtf8(name, int(qstrnlen(name, kTextFieldSize)));
    setWindowTitle(m_title.isEmpty() ? QStringLiteral("Graph") : m_title);
}

void MorvikGraph::setCalibData(const qv__pc_link__calib_table_t &calibTable)
{
    setTitle(calibTable.calibrationName);
    // A record that claims more points than the array holds is read only up to kCalibPointCount;
    // with zero points nothing is drawn and no refusal is recorded.
    const int count = int(std::min(calibTable.pointCount, quint32(kCalibPointCount)));
    if (count == 0)
        return;
    // The measured points are copied before the engine sees them, so they are still plotted as
    // table entries even if the table is refused.
    for (int i = 0; i < count; ++i) {
        m_measured1.x.append(double(calibTable.points[i].fv));
        m_measured1.y.append(double(calibTable.points[i].kFactor));
    }
    // The message is built only when something fails; if interpolationRefusal finds no specific
    // reason, a generic sentence is used instead.
    const auto refuse = [this, &calibTable, count] {
        const QString why = interpolationRefusal(
            count, kCalibPointCount,
            [&calibTable](int i) { return std::pair{calibTable.points[i].fv, calibTable.points[i].kFactor}; },
            QStringLiteral("F/V"), tr("curve"));
        m_refusals << (why.isEmpty() ? tr("curve cannot be interpolated") : why);
    };
    // A refused table leaves the engine's slot as it was: sampling it would draw the previous table's line.
    if (linSetCalibTable(calibTable.points, count, kCalibSlot) != kLinOk) {
        qCDebug(lcGraph) << "set Table failed";
        refuse();
        return;
    }
    // Samples span only from the first to the last F/V in the table; the early return for zero
    // points means index count - 1 is at least 0 here.
    for (double x : calibrationSampleAbscissae(calibTable.points[0].fv, calibTable.points[count - 1].fv)) {
        float k = 0;
        if (linKFactorAtFv(float(x), k, kCalibSlot) != kLinOk) {
            // A sample the engine cannot give is left out rather than drawn at a made-up value.
            qCDebug(lcGraph) << "Interpolation failed";
            continue;
        }
        m_interpolated1.x.append(x);
        m_interpolated1.y.append(double(k));
    }
    // A line needs two points. If every sample but one failed, that single point is dropped and
    // the table is reported as refused.
    if (m_interpolated1.x.size() < 2) {
        m_interpolated1 = {};
        refuse();
    }
}

void MorvikGraph::setFluidData(const qv__pc_link__fluid_table_t &fluidTable)
{
    setTitle(fluidTable.fluidName);
    const int densityCount = int(std::min(fluidTable.densityCount, quint32(kDensityPointCount)));
    const int viscosityCount = int(std::min(fluidTable.viscosityCount, quint32(kViscosityPointCount)));
    // One routine serves both fluid curves; the engine's setter and lookup are passed in as
    // function pointers, together with the Series to fill.
    const auto sample = [this](const qv__pc_link__fluid_point_t *points, int count, int capacity,
                               int (*set)(const qv__pc_link__fluid_point_t *, int), int (*at)(float, float &),
                               const QString &curve, Series &measured, Series &interpolated) {
        for (int i = 0; i < count; ++i) {
            measured.x.append(double(points[i].temperature));
            measured.y.append(double(points[i].value));
        }
        const auto refuse = [&] {
            const QString why = interpolationRefusal(
                count, capacity, [points](int i) { return std::pair{points[i].temperature, points[i].value}; },
                tr("temperature"), curve);
            m_refusals << (why.isEmpty() ? tr("%1 cannot be interpolated").arg(curve) : why);
        };
        // A refused table leaves the engine's table as it was: sampling it would draw the previous line.
        if (set(points, count) != kLinOk) {
            qCDebug(lcGraph) << "set Table failed";
            refuse();
            return;
        }
        for (double t : fluidSampleTemperatures(points[0].temperature, points[count - 1].temperature)) {
            float value = 0;
            if (at(float(t), value) != kLinOk) {
                qCDebug(lcGraph) << "Interpolation failed";
                continue;
            }
            interpolated.x.append(t);
            interpolated.y.append(double(value));
        }
        if (interpolated.x.size() < 2) {
            interpolated = {};
            refuse();
        }
    };
    // Density fills series 1 and viscosity fills series 2. A curve with zero points is skipped
    // entirely, so it gets neither measured points nor a refusal.
    if (densityCount != 0)
        sample(fluidTable.densityPoints, densityCount, kDensityPointCount, linSetDensityTable, linDensityAt,
               tr("density curve"), m_measured1, m_interpolated1);
    if (viscosityCount != 0)
        sample(fluidTable.viscosityPoints, viscosityCount, kViscosityPointCount, linSetViscosityTable,
               linViscosityAt, tr("viscosity curve"), m_measured2, m_interpolated2);
}

void MorvikGraph::addTitleRow()
{
    // Inserting row 0 moves the axis rect down one row, so the title sits above the plot.
    m_plot->plotLayout()->insertRow(0);
    m_plot->plotLayout()->addElement(0, 0, new QCPTextElement(m_plot, m_title));
}

void MorvikGraph::addRefusalText()
{
    if (m_refusals.isEmpty())
        return;
    auto *text = new QCPItemText(m_plot);
    text->setObjectName(QStringLiteral("refusal"));
    // Ratio coordinates are measured against the axis rect, not the data. At 0.5 and 0.1 the box
    // stays centred, one tenth of the way down, however the plot is dragged or zoomed.
    text->position->setType(QCPItemPosition::ptAxisRectRatio);
    text->position->setCoords(0.5, 0.1);
    text->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Each refusal gets its own line in the box, for example the density and viscosity reasons one
    // above the other.
    text->setText(m_refusals.join(QLatin1Char('\n')));
    text->setColor(Qt::red);
    text->setBrush(QColor(255, 255, 255, kLegendAlpha));
    text->setPadding(QMargins(6, 4, 6, 4));
}

void MorvikGraph::buildCalibPlot()
{
    m_mode = Mode::Calibration;
    m_zoomHint->setText(tr("Zoom vertical with mousewheel\nzoom horizontal with ctrl-mousewheel\n"));
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // The wheel zooms vertically by default; holding Ctrl switches it to horizontal through
    // keyPressEvent.
    m_plot->axisRect()->setRangeZoom(Qt::Vertical);
    // With the German locale, tick labels use a decimal comma.
    m_plot->setLocale(QLocale(QLocale::German, QLocale::Germany));

    QCPGraph *line = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis);
    line->setPen(QPen(QColor(255, 0, 0, kCurveAlpha)));
    line->setLineStyle(QCPGraph::lsLine);
    line->setBrush(textureBrush());
    line->setName(QStringLiteral("Viscosity"));
    line->setData(m_interpolated1.x, m_interpolated1.y, true);

    QCPGraph *entries = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis);
    entries->setPen(QPen(QColor(0, 0, 0, kCurveAlpha)));
    entries->setLineStyle(QCPGraph::lsNone);
    entries->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, kScatterSizePx));
    entries->setName(QStringLiteral("Table Entries"));
    entries->setData(m_measured1.x, m_measured1.y, true);

    m_plot->yAxis->setScaleType(QCPAxis::stLinear);
    m_plot->yAxis->grid()->setSubGridVisible(false);
    // Rescales to fit only the visible graphs; all of them are visible here, so the whole table
    // and its line fit the view.
    m_plot->rescaleAxes(true);
    addTitleRow();
    m_plot->xAxis->setLabel(QStringLiteral("Frequency[Hz/mm²/s]"));
    m_plot->yAxis->setLabel(QStringLiteral("K0 [p/l]"));
    addRefusalText();
    m_plot->replot();
}

void MorvikGraph::buildFluidPlot()
{
    m_mode = Mode::Fluid;
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    m_plot->axisRect()->setRangeZoom(Qt::Vertical);
    m_plot->setLocale(QLocale(QLocale::German, QLocale::Germany));
    m_plot->legend->setVisible(true);
    m_plot->legend->setBrush(QColor(255, 255, 255, kLegendAlpha));

    QCPGraph *viscosity = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis);
    viscosity->setPen(QPen(QColor(255, 0, 0, kCurveAlpha)));
    viscosity->setLineStyle(QCPGraph::lsLine);
    viscosity->setBrush(textureBrush());
    viscosity->setName(QStringLiteral("Viscosity"));
    viscosity->setData(m_interpolated2.x, m_interpolated2.y, true);

    QCPGraph *viscosityEntries = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis);
    viscosityEntries->setPen(QPen(QColor(0, 0, 0, kCurveAlpha)));
    viscosityEntries->setLineStyle(QCPGraph::lsNone);
    viscosityEntries->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, kScatterSizePx));
    viscosityEntries->setName(QStringLiteral("Table Entries"));
    viscosityEntries->setData(m_measured2.x, m_measured2.y, true);

    // Density is drawn only when its line has at least two samples. A refused density table
    // therefore shows neither its line nor its measured points, only the refusal text.
    if (m_interpolated1.x.size() > 1) {
        const QColor densityColor(Qt::blue);
        // Density goes on the right axis, so its kg/dm³ scale is independent of the viscosity
        // scale on the left.
        QCPGraph *density = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis2);
        density->setPen(QPen(densityColor));
        density->setLineStyle(QCPGraph::lsLine);
        density->setBrush(textureBrush());
        density->setName(QStringLiteral("Density"));
        density->setData(m_interpolated1.x, m_interpolated1.y, true);

        QCPGraph *densityEntries = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis2);
        densityEntries->setPen(QPen(densityColor));
        densityEntries->setLineStyle(QCPGraph::lsNone);
        densityEntries->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, kScatterSizePx));
        densityEntries->setName(QStringLiteral("Density Entries"));
        densityEntries->setData(m_measured1.x, m_measured1.y, true);

        m_plot->yAxis2->setVisible(true);
        m_plot->yAxis2->setLabel(QStringLiteral("Density [kg/dm³]"));
        // Colours each axis to match its curve, red on the left for viscosity and blue on the
        // right for density, so the reader can tell which scale belongs to which line.
        for (QCPAxis *axis : {m_plot->yAxis, m_plot->yAxis2}) {
            const QColor color = axis == m_plot->yAxis ? QColor(Qt::red) : densityColor;
            axis->setBasePen(QPen(color));
            axis->setTickPen(QPen(color));
            axis->setSubTickPen(QPen(color));
            axis->setTickLabelColor(color);
            axis->setLabelColor(color);
        }
    }

    m_plot->yAxis->setScaleType(QCPAxis::stLinear);
    m_plot->yAxis->grid()->setSubGridVisible(false);
    m_plot->rescaleAxes(true);
    addTitleRow();
    m_plot->xAxis->setLabel(QStringLiteral("Temperature[°C]"));
    m_plot->yAxis->setLabel(QStringLiteral("Viscosity [mm²/s]"));
    addRefusalText();
    m_plot->replot();
}

// Refits the view to all the data, undoing any drag or zoom, and also allows graphs to be selected
// by clicking.
void MorvikGraph::showOriginal()
{
    m_plot->rescaleAxes(false);
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectPlottables);
    m_plot->replot();
}

void MorvikGraph::on_pB_Back_clicked()
{
    close();
}

void MorvikGraph::on_pB_ShowOriginal_clicked()
{
    showOriginal();
}

void MorvikGraph::on_pB_ShowLogLin_clicked()
{
    // In calibration mode the F/V axis switches between log and linear; in fluid mode only the
    // left viscosity axis does, and the density axis stays linear.
    QCPAxis *axis = m_mode == Mode::Calibration ? m_plot->xAxis : m_plot->yAxis;
    // By the time clicked() fires, the checked state has already toggled, so checked means log is
    // now shown and the label offers the way back.
    if (m_showLogLin->isChecked()) {
        m_showLogLin->setText(tr("Lin."));
        axis->setScaleType(QCPAxis::stLogarithmic);
        // The log ticker puts major ticks at powers of the base, and the light sub-grid fills in
        // the decades between them.
        axis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
        axis->grid()->setSubGridPen(subGridPen());
        axis->grid()->setSubGridVisible(true);
    } else {
        m_showLogLin->setText(tr("Log."));
        axis->setScaleType(QCPAxis::stLinear);
        axis->setTicker(QSharedPointer<QCPAxisTicker>::create());
        axis->grid()->setSubGridVisible(false);
    }
    // Refits the view after the scale change, so the data are not left outside the new range.
    showOriginal();
}

void MorvikGraph::keyPressEvent(QKeyEvent *event)
{
    // Holding Ctrl makes the wheel zoom horizontally; releasing it restores vertical zoom in
    // keyReleaseEvent.
    if (event->key() == Qt::Key_Control)
        m_plot->axisRect()->setRangeZoom(Qt::Horizontal);
    // Passing the event on keeps QDialog's own handling, such as Escape closing the dialog.
    QDialog::keyPressEvent(event);
}

void MorvikGraph::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control)
        m_plot->axisRect()->setRangeZoom(Qt::Vertical);
    QDialog::keyReleaseEvent(event);
}
