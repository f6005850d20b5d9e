#pragma once

#include "link/device_records.h"

#include <QWidget>

#include <cstdint>

class MorvikComm;

// The "Fluid Data" page: five fluid tables; its editors come with the table tools.
class TabFluidData : public QWidget
{
    Q_OBJECT
public:
    explicit TabFluidData(MorvikComm *link, QWidget *parent = nullptr);

    MorvikComm *link() const { return m_link; }

signals:
    void sig_FluidData(qv__pc_link__fluid_table_t fluidTableIN);
    void sig_HwConfig(qv__pc_link__hardware_config_t hwConfigIN);
    void sig_CalibConfig(qv__pc_link__calib_config_t calibConfigIN);
    void sig_fillTargetSetWithFluidData(qv__pc_link__fluid_table_t fluidTable);
    void sig_selectionFluidActive(uint32_t activeIndex);

private:
    MorvikComm *m_link = nullptr;
};
