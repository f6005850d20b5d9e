#pragma once

#include "link/device_records.h"

#include <QWidget>

class MorvikComm;
struct TargetSet;

// The "CAN" page: CAN output settings; its controls come with the expert settings.
class TabCAN : public QWidget
{
    Q_OBJECT
public:
    TabCAN(MorvikComm *link, TargetSet *targetSet, QWidget *parent = nullptr);

    MorvikComm *link() const { return m_link; }
    TargetSet *targetSet() const { return m_targetSet; }

signals:
    void sig_CalibConfig(qv__pc_link__calib_config_t calibConfigIN);
    void sig_HWConfig(qv__pc_link__hardware_config_t hwConfigIN);

private:
    MorvikComm *m_link = nullptr;
    TargetSet *m_targetSet = nullptr;
};
