#include "tables/tab_calibration_data.h"

#include "tables/group_calib_data.h"
#include "tables/tables_log.h"
#include "widgets/table_groups.h"

#include <QApplication>
#include <QHBoxLayout>

namespace {

constexpr uint32_t kHybridMethodFirst = 5;
constexpr uint32_t kHybridMethodLast = 6;

} // namespace

TabCalibrationData::TabCalibrationData(TargetLink *link, QWidget *parent)
    : QWidget(parent), m_link(link)
{
    setObjectName(QStringLiteral("TabCalibrationData"));
    auto *row = new QHBoxLayout(this);
    for (int i = 0; i < kTableSlotCount; ++i) {
        auto *group = new GroupCalibData(QStringLiteral("grCalibData_%1").arg(i + 1), this);
        m_groups[size_t(i)] = group;
        row->addWidget(group, 1);
        connect(group, &GroupCalibData::sig_writeCalibTable, this, &TabCalibrationData::writeToTarget);
        connect(group, &GroupCalibData::sig_ActivateCalib, this, &TabCalibrationData::setActiveCalib);
    }
    connect(this, &TabCalibrationData::sig_CalibData, this, &TabCalibrationData::CalibDataReceived);
    connect(this, &TabCalibrationData::sig_CalibConfig, this, &TabCalibrationData::setCalibConfigFromTarget);
    connect(this, &TabCalibrationData::sig_HWConfig, this, &TabCalibrationData::setHWConfigFromTarget);
}

void TabCalibrationData::writeToTarget(qv__pc_link__calib_table_t calibTable, QString sender)
{
    const int index = slotOfGroupName(sender, QStringLiteral("grCalibData_"));
    if (index < 0)
        return;
    calibTable.curveIndex = quint32(index);
    emit sig_fillTargetSetWithCalibData(calibTable);
    emit sig_selectionCalibActive(m_activeCalibIndex);
}

void TabCalibrationData::setActiveCalib(uint32_t activeCalibIndex)
{
    m_activeCalibIndex = activeCalibIndex;
    if (!markActiveGroup(m_groups, activeCalibIndex))
        return;
    m_groups[activeCalibIndex]->writeToTargetSet();
}

void TabCalibrationData::CalibDataReceived(qv__pc_link__calib_table_t calibTable)
{
    qCDebug(lcTables) << "CalibDataReceived";
    if (calibTable.curveIndex < uint32_t(kTableSlotCount))
        m_groups[calibTable.curveIndex]->setCalibDataFromTarget(calibTable);
    setEnabled(true);
}

void TabCalibrationData::setCalibConfigFromTarget(qv__pc_link__calib_config_t calibConfigIN)
{
    if (calibConfigIN.method == kHybridMethodFirst || calibConfigIN.method == kHybridMethodLast) {
        // Kept although no single curve is marked: every curve emission reports it to the target set,
        // which must not lose the converter's own active index.
        m_activeCalibIndex = calibConfigIN.activeCalibIndex;
        hybridActive(true);
        return;
    }
    hybridActive(false);
    setActiveCalib(calibConfigIN.activeCalibIndex);
}

void TabCalibrationData::hybridActive(bool active)
{
    m_hybridActive = active;
    if (active) {
        // All curves are in use together.
        for (GroupCalibData *group : m_groups) {
            group->setActivateButtonVisible(false);
            setGroupStyle(group, kActiveGroupStyle);
        }
        return;
    }
    // Each group goes straight to its mark: first white and then green again would restyle the active one twice.
    if (m_activeCalibIndex >= uint32_t(kTableSlotCount)) {
        for (GroupCalibData *group : m_groups) {
            group->setActivateButtonVisible(true);
            setGroupStyle(group, kInactiveGroupStyle);
        }
    }
    setActiveCalib(m_activeCalibIndex);
}

void TabCalibrationData::setUpGUIFunctionalCode(uint32_t code)
{
    // Groups 2 to 5 are only disabled: their tables stay, in the pages and in the target set.
    m_groups[0]->setEnabled(true);
    const bool fiveCurves = (code & kFiveTablesCodeBit) != 0;
    for (int i = 1; i < kTableSlotCount; ++i) {
        m_groups[size_t(i)]->setEnabled(fiveCurves);
    }
}

void TabCalibrationData::setHWConfigFromTarget(qv__pc_link__hardware_config_t hwConfigIN)
{
    setUpGUIFunctionalCode(hwConfigIN.masterCode);
    // The arrow is the normal cursor: end the read's wait cursor without stacking another override.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    setEnabled(true);
}
