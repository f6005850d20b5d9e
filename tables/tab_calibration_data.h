/*
 * Declares the calibration page, which holds kTableSlotCount GroupCalibData groups and relays
 * between them and the target. Records arriving on its own sig_ signals reach the matching slots.
 * Edited curves leave through sig_fillTargetSetWithCalibData, followed by
 * sig_selectionCalibActive.
 */
#pragma once

#include "link/device_records.h"

#include <QWidget>

#include <array>
#include <cstdint>

class GroupCalibData;
class TargetLink;

// The "Calibration Data" page: five calibration curves side by side, the active one marked.
class TabCalibrationData : public QWidget
{
    Q_OBJECT
public:
    explicit TabCalibrationData(TargetLink *link, QWidget *parent = nullptr);

    TargetLink *link() const { return m_link; }
    bool isHybridActive() const { return m_hybridActive; }
    uint32_t activeCalibIndex() const { return m_activeCalibIndex; }
    // std::array::at throws std::out_of_range for an index outside the slots.
    GroupCalibData *group(int index) const { return m_groups.at(size_t(index)); }

signals:
    void sig_CalibData(const qv__pc_link__calib_table_t &calibTableIN);
    void sig_HWConfig(qv__pc_link__hardware_config_t hwConfigIN);
    void sig_CalibConfig(qv__pc_link__calib_config_t calibConfigIN);
    void sig_fillTargetSetWithCalibData(qv__pc_link__calib_table_t calibTable);
    void sig_selectionCalibActive(uint32_t activeIndex);

public slots:
    void setUpGUIFunctionalCode(uint32_t code);
    void CalibDataReceived(qv__pc_link__calib_table_t calibTable);
    void writeToTarget(qv__pc_link__calib_table_t calibTable, QString sender);
    void setActiveCalib(uint32_t activeCalibIndex);
    void setCalibConfigFromTarget(qv__pc_link__calib_config_t calibConfigIN);
    void setHWConfigFromTarget(qv__pc_link__hardware_config_t hwConfigIN);
    void hybridActive(bool active);

private:
    TargetLink *m_link = nullptr;
    std::array<GroupCalibData *, kTableSlotCount> m_groups{};
    // Kept even when it marks no group, as in the hybrid methods or for an index past the slots;
    // each curve write reports it.
    uint32_t m_activeCalibIndex = 0;
    bool m_hybridActive = false;
};

