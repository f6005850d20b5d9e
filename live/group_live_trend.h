#pragma once

#include "link/device_records.h"

#include <QGroupBox>

#include <functional>

class QCPAxisRect;
class QCPGraph;
class QCustomPlot;

// Volume flow, temperature and input frequency of the running live run over the last minutes,
// one stacked plot each on a shared clock-time axis. Records only while the live run runs.
class GroupLiveTrend : public QGroupBox
{
    Q_OBJECT
public:
    enum Trace { TraceVolumeFlow, TraceTemperature, TraceFrequency, TraceCount };

    static constexpr double kWindowSeconds = 300;

    explicit GroupLiveTrend(const QString &title, QWidget *parent = nullptr);

    // Milliseconds since the epoch; tests step their own clock.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    QCustomPlot *plot() const { return m_plot; }
    QCPGraph *graph(Trace trace) const { return m_graphs[trace]; }
    int replotCount() const { return m_replots; }

public slots:
    // A new run starts with an empty trend.
    void liveRunStarted();
    void liveRunStopped();
    void addLiveData(qv__pc_link__live_data_t liveData);
    void setCalibConfig(qv__pc_link__calib_config_t calibConfig);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Draws now when the trend can be seen; otherwise once it is shown again.
    void redraw();
    QCPGraph *addTrace(QCPAxisRect *rect, const QString &label, const QColor &colour);
    void setFlowUnit(const QString &unit);

    QCustomPlot *m_plot = nullptr;
    QCPGraph *m_graphs[TraceCount] = {};
    std::function<qint64()> m_clock;
    quint32 m_flowDisplayUnit = 1;
    bool m_recording = false;
    int m_replots = 0;
    bool m_drawPending = false;
};
