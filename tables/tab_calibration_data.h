#pragma once

#include "link/device_records.h"

#include <QWidget>

#include <cstdint>

class MorvikComm;

// The "Calibration Data" page: five calibration curves; its editors come with the table tools.
class TabCalibrationData : public QWidget
{
    Q_OBJECT
public:
    explicit TabCalibrationData(MorvikComm *link, QWidget *parent = nullptr);

    MorvikComm *link() const { return m_link; }
    bool isHybridActive() const { return m_hybridActive; }

signals:
    void sig_CalibData(qv__pc_link__calib_table_t calibTableIN);
    void sig_HWConfig(qv__pc_link__hardware_config_t hwConfigIN);
    void sig_CalibConfig(qv__pc_link__calib_config_t calibConfigIN);
    void sig_fillTargetSetWithCalibData(qv__pc_link__calib_table_t calibTable);
    void sig_selectionCalibActive(uint32_t activeIndex);

public slots:
    void hybridActive(bool active);

private:
    MorvikComm *m_link = nullptr;
    bool m_hybridActive = false;
};
