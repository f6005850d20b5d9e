#pragma once

#include "link/device_records.h"

#include <QWidget>

class MorvikComm;
struct TargetSet;

// The expert page: master code, ADC/DAC adjustment and crystal factors; its groups come later.
class TabMasterSettings : public QWidget
{
    Q_OBJECT
public:
    TabMasterSettings(MorvikComm *link, TargetSet *targetSet, QWidget *parent = nullptr);

    MorvikComm *link() const { return m_link; }
    TargetSet *targetSet() const { return m_targetSet; }

signals:
    void sig_LiveData(qv__pc_link__live_data_t liveDataIN);
    void sig_HWConfig(qv__pc_link__hardware_config_t hwConfigIN);

private:
    MorvikComm *m_link = nullptr;
    TargetSet *m_targetSet = nullptr;
};
