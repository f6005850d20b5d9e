#pragma once

#include "link/device_records.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QCustomPlot;
class QLabel;
class QPushButton;

// The modal graph of one table: K-factor over F/V for a calibration curve, viscosity (left axis) and
// density (right axis) over temperature for a fluid, each beside the line the interpolation engine draws
// through its points.
class MorvikGraph : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Calibration, Fluid };
    struct Series {
        QVector<double> x;
        QVector<double> y;
    };

    explicit MorvikGraph(QWidget *parent = nullptr);

    void setCalibData(const qv__pc_link__calib_table_t &calibTable);
    void setFluidData(const qv__pc_link__fluid_table_t &fluidTable);
    void buildCalibPlot();
    void buildFluidPlot();

    // Runs the dialog modally, or hands it to the installed handler (tests).
    int runModal();
    using ExecHandler = std::function<int(MorvikGraph &)>;
    // An empty handler restores exec(); returns the handler installed before.
    static ExecHandler setExecHandler(ExecHandler handler);

    Mode mode() const { return m_mode; }
    QString title() const { return m_title; }
    QCustomPlot *plot() const { return m_plot; }
    // Calibration: 1 = K over F/V. Fluid: 1 = density, 2 = viscosity.
    const Series &interpolated1() const { return m_interpolated1; }
    const Series &interpolated2() const { return m_interpolated2; }
    const Series &measured1() const { return m_measured1; }
    const Series &measured2() const { return m_measured2; }
    // Why a table got no interpolated line, as the graph says it; empty when it has its line.
    QStringList refusals() const { return m_refusals; }

public slots:
    void on_pB_Back_clicked();
    void on_pB_ShowOriginal_clicked();
    void on_pB_ShowLogLin_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void setTitle(const char (&name)[kTextFieldSize]);
    void addTitleRow();
    void showOriginal();
    void addRefusalText();

    Mode m_mode = Mode::Calibration;
    QString m_title;
    Series m_interpolated1;
    Series m_interpolated2;
    Series m_measured1;
    Series m_measured2;
    QStringList m_refusals;

    QCustomPlot *m_plot = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_showOriginal = nullptr;
    QPushButton *m_showLogLin = nullptr;
    QLabel *m_zoomHint = nullptr;
    QLabel *m_dragHint = nullptr;
};
