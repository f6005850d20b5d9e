#pragma once

#include "link/device_records.h"

#include <QWidget>

#include <array>
#include <cstdint>

class GroupFluidData;
class TargetLink;

// The "Fluid Data" page: five fluid tables side by side, the active one marked.
class TabFluidData : public QWidget
{
    Q_OBJECT
public:
    explicit TabFluidData(TargetLink *link, QWidget *parent = nullptr);

    TargetLink *link() const { return m_link; }
    uint32_t activeFluidIndex() const { return m_activeFluidIndex; }
    GroupFluidData *group(int index) const { return m_groups.at(size_t(index)); }

signals:
    void sig_FluidData(qv__pc_link__fluid_table_t fluidTableIN);
    // "Hw", not "HW" as elsewhere: the fluid page's name as its peers know it, kept on purpose.
    void sig_HwConfig(qv__pc_link__hardware_config_t hwConfigIN);
    void sig_CalibConfig(qv__pc_link__calib_config_t calibConfigIN);
    void sig_fillTargetSetWithFluidData(qv__pc_link__fluid_table_t fluidTable);
    void sig_selectionFluidActive(uint32_t activeIndex);

public slots:
    void setFluidData(qv__pc_link__fluid_table_t fluidData);
    void setUpGUIFunctionalCode(uint32_t Code);
    void writeToTarget(qv__pc_link__fluid_table_t fluidTable, QString sender);
    void setActiveFluid(uint32_t activeFluidIndex);
    void setCalibConfigFromTarget(qv__pc_link__calib_config_t calibConfigIN);
    void setHwConfigFromTarget(qv__pc_link__hardware_config_t hwConfigIN);
    void activatButtonsVisible(bool visible);

private:
    TargetLink *m_link = nullptr;
    std::array<GroupFluidData *, kTableSlotCount> m_groups{};
    uint32_t m_activeFluidIndex = 0;
};
