/*
 * Declares the live-run group box. Its start and stop signals are wired to StartLiveRun and
 * StopLiveRun inside the class, so other widgets follow the run through sig_LiveRunStart and
 * sig_LiveRunStop.
 */
#pragma once

#include "link/device_records.h"

#include <QGroupBox>
#include <QString>
#include <QTimer>

class TargetLink;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The "Live-RUN" group: polls the target's live data while running and shows each record,
// with units, in a one-column table.
class GroupLiveRun : public QGroupBox
{
    Q_OBJECT
public:
    GroupLiveRun(const QString &title, TargetLink *link, QWidget *parent = nullptr);

    bool isRunning() const { return m_running; }

    static constexpr int kPollPeriodMs = 200;
    static constexpr int kRowCount = 15;

signals:
    void start();
    void stop();
    void sig_LiveRunStart();
    void sig_LiveRunStop();
    // Records for the table; this object connects it to setLiveData only while a run is shown.
    void sig_LiveData(qv__pc_link__live_data_t liveData);

public slots:
    void StartLiveRun();
    void StopLiveRun();
    void ButtonClicked();
    void processLiveRun();
    void setLiveData(qv__pc_link__live_data_t liveData);
    void setHWConfig(qv__pc_link__hardware_config_t hwConfig);
    void setCalibConfig(qv__pc_link__calib_config_t calibConfig);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitValueColumn();
    bool linkConnected() const;
    void reportNoConnection();
    QTableWidgetItem *cell(int row);

    // Not owned, and may be null, in which case the group never starts a run.
    TargetLink *m_link = nullptr;
    QPushButton *m_button = nullptr;
    QTableWidget *m_table = nullptr;
    QTimer m_pollTimer{this};
    QString m_analogOutputUnit = QStringLiteral(" V");
    quint32 m_flowDisplayUnit = 1;
    // Set by the button click handler; processLiveRun queues nothing while it is false.
    bool m_running = false;
};
