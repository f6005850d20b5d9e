/*
 * Draws three stacked time plots, for volume flow, temperature and input frequency, that share one
 * clock-time axis over the last kWindowSeconds. liveRunStarted clears them and starts recording.
 * Each addLiveData call then appends a point per trace at the clock's current time, trims older
 * points and rescales both axes, and liveRunStopped ends recording. Drawing is put off while the
 * widget is hidden and done once on the next show.
 */
#include "live/group_live_trend.h"

#include "calc/live_flow_display.h"

#include <QDateTime>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

#include <qcustomplot.h>

namespace {

constexpr int kMinimumHeightPx = 360;
// Room for three clock-time tick labels under the plots.
constexpr int kMinimumWidthPx = 300;

} // namespace

GroupLiveTrend::GroupLiveTrend(const QString &title, QWidget *parent)
    : QGroupBox(title, parent),
      m_plot(new QCustomPlot(this)),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // The live table beside it and the page's entry fields write numbers with a decimal point:
    // the axes do the same in every language, so one page never shows two decimal separators.
    m_plot->setLocale(QLocale::c());
    // The default single axis rect is removed so that the three traces can be placed one per
    // layout row.
    m_plot->plotLayout()->clear();
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
    // One ticker object serves all three bottom axes, so their time labels follow the same
    // two-tick format.
    ticker->setTickCount(2);
    ticker->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    const QColor colours[TraceCount] = {QColor(0, 90, 200), QColor(200, 60, 20), QColor(20, 140, 60)};
    const QString labels[TraceCount] = {tr("Volflow") + QStringLiteral(" [l/min]"), tr("Temperature") + QStringLiteral(" [°C]"),
                                        tr("Frequency") + QStringLiteral(" [Hz]")};
    auto *group = new QCPMarginGroup(m_plot);
    for (int trace = 0; trace < TraceCount; ++trace) {
        auto *rect = new QCPAxisRect(m_plot);
        m_plot->plotLayout()->addElement(trace, 0, rect);
        // The shared margin group gives all rects the same left and right margins, so the time
        // axes line up even when the axis labels differ in width.
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, group);
        rect->axis(QCPAxis::atBottom)->setTicker(ticker);
        // Only the bottom plot prints clock times; the others share its scale.
        rect->axis(QCPAxis::atBottom)->setTickLabels(trace == TraceCount - 1);
        m_graphs[trace] = addTrace(rect, labels[trace], colours[trace]);
    }
    // Keys are seconds since the epoch, the unit the date-time ticker reads, so the clock's
    // milliseconds are divided by 1000.
    const double now = double(m_clock()) / 1000.0;
    for (QCPGraph *graph : m_graphs)
        graph->keyAxis()->setRange(now - kWindowSeconds, now);
    setMinimumHeight(kMinimumHeightPx);
    setMinimumWidth(kMinimumWidthPx);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_plot);
}

QCPGraph *GroupLiveTrend::addTrace(QCPAxisRect *rect, const QString &label, const QColor &colour)
{
    QCPGraph *graph = m_plot->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    graph->setPen(QPen(colour, 1.5));
    rect->axis(QCPAxis::atLeft)->setLabel(label);
    return graph;
}

void GroupLiveTrend::setFlowUnit(const QString &unit)
{
    // trimmed drops surrounding spaces, so a unit given as " l/min" appears as [l/min].
    m_graphs[TraceVolumeFlow]->valueAxis()->setLabel(tr("Volflow") + QStringLiteral(" [") + unit.trimmed()
                                                     + QStringLiteral("]"));
}

void GroupLiveTrend::liveRunStarted()
{
    for (QCPGraph *graph : m_graphs)
        graph->data()->clear();
    m_recording = true;
    const double now = double(m_clock()) / 1000.0;
    for (QCPGraph *graph : m_graphs)
        graph->keyAxis()->setRange(now - kWindowSeconds, now);
    redraw();
}

void GroupLiveTrend::liveRunStopped()
{
    m_recording = false;
}

void GroupLiveTrend::setCalibConfig(qv__pc_link__calib_config_t calibConfig)
{
    m_flowDisplayUnit = calibConfig.displaySettings;
    // A zero flow is converted only to learn the unit text for the axis label.
    setFlowUnit(liveVolumeFlow(0, m_flowDisplayUnit).unit);
}

void GroupLiveTrend::addLiveData(qv__pc_link__live_data_t liveData)
{
    if (!m_recording)
        return;
    const double now = double(m_clock()) / 1000.0;
    const LiveFlowReading flow = liveVolumeFlow(liveData.volumeFlow, m_flowDisplayUnit);
    const double values[TraceCount] = {flow.value, liveData.temperatureIn, liveData.frequencyIn};
    for (int trace = 0; trace < TraceCount; ++trace) {
        QCPGraph *graph = m_graphs[trace];
        // A value the target could not measure leaves a gap instead of wrecking the axis range.
        if (std::isfinite(values[trace]))
            graph->addData(now, values[trace]);
        // Points older than the window are dropped, so memory stays bounded over a long run and
        // the value range covers only what is shown.
        graph->data()->removeBefore(now - kWindowSeconds);
        graph->keyAxis()->setRange(now - kWindowSeconds, now);
        bool found = false;
        const QCPRange range = graph->data()->valueRange(found);
        if (found) {
            // The margin is 10% of the span, but at least 1% of the centre's size and never below
            // 1e-6. E.g. 10..20 gives 9..21, while a flat 50 gives 49.5..50.5 instead of a
            // zero-height axis.
            const double margin = std::max(range.size() * 0.1, std::max(std::abs(range.center()) * 0.01, 1e-6));
            graph->valueAxis()->setRange(range.lower - margin, range.upper + margin);
        }
    }
    redraw();
}

void GroupLiveTrend::redraw()
{
    // Drawing is most of a live run's cost; behind another page nobody sees it.
    if (!isVisible()) {
        m_drawPending = true;
        return;
    }
    m_drawPending = false;
    // One replot per poll at most: queued replots within one event-loop pass collapse.
    m_plot->replot(QCustomPlot::rpQueuedReplot);
    // Counts replot requests, not frames drawn.
    ++m_replots;
}

void GroupLiveTrend::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // Catches up the draw that was skipped while hidden, using the data as they are now.
    if (m_drawPending)
        redraw();
}
