/*
 * Runs the fluid page's logic. It builds one GroupFluidData per slot, forwards each group's edited
 * table to the target set with its slot number stamped in, and marks the active fluid. Target
 * records arrive on the page's own signals, which the constructor connects to its slots, so
 * setFluidData, setCalibConfigFromTarget and setHwConfigFromTarget run whenever a record is
 * emitted. The hardware record's master code decides whether the slots after the first stay
 * usable.
 */
#include "tables/tab_fluid_data.h"

#include "tables/group_fluid_data.h"
#include "tables/tables_log.h"
#include "widgets/table_groups.h"

#include <QApplication>
#include <QHBoxLayout>

namespace {

// The basic methods compensate no temperature, so they need no fluid.
constexpr uint32_t kBasicMethodFirst = 1;
constexpr uint32_t kBasicMethodLast = 2;

} // namespace

TabFluidData::TabFluidData(TargetLink *link, QWidget *parent)
    : QWidget(parent), m_link(link)
{
    setObjectName(QStringLiteral("TabFluidData"));
    auto *row = new QHBoxLayout(this);
    for (int i = 0; i < kTableSlotCount; ++i) {
        auto *group = new GroupFluidData(QStringLiteral("grFluidData_%1").arg(i + 1), this);
        m_groups[size_t(i)] = group;
        row->addWidget(group, 1);
        connect(group, &GroupFluidData::sig_writeFluidTable, this, &TabFluidData::writeToTarget);
        connect(group, &GroupFluidData::sig_ActivateFluid, this, &TabFluidData::setActiveFluid);
    }
    connect(this, &TabFluidData::sig_FluidData, this, &TabFluidData::setFluidData);
    connect(this, &TabFluidData::sig_CalibConfig, this, &TabFluidData::setCalibConfigFromTarget);
    connect(this, &TabFluidData::sig_HwConfig, this, &TabFluidData::setHwConfigFromTarget);
}

void TabFluidData::setFluidData(qv__pc_link__fluid_table_t fluidData)
{
    qCDebug(lcTables) << "setFluidData()";
    // An index past the slots would overrun m_groups, so such a table is dropped.
    if (fluidData.fluidIndex >= uint32_t(kTableSlotCount))
        return;
    m_groups[fluidData.fluidIndex]->setFluidTable(fluidData);
    qCDebug(lcTables).noquote() << QStringLiteral("case %1").arg(fluidData.fluidIndex);
}

void TabFluidData::setUpGUIFunctionalCode(uint32_t Code)
{
    // Groups 2 to 5 are only disabled: their tables stay, in the pages and in the target set.
    m_groups[0]->setEnabled(true);
    const bool fiveFluids = (Code & kFiveTablesCodeBit) != 0;
    for (int i = 1; i < kTableSlotCount; ++i) {
        m_groups[size_t(i)]->setEnabled(fiveFluids);
    }
}

void TabFluidData::writeToTarget(qv__pc_link__fluid_table_t fluidTable, QString sender)
{
    const int index = slotOfGroupName(sender, QStringLiteral("grFluidData_"));
    // A sender name that slotOfGroupName cannot place gives a negative index, and the write is
    // dropped.
    if (index < 0)
        return;
    fluidTable.fluidIndex = quint32(index);
    emit sig_fillTargetSetWithFluidData(fluidTable);
    emit sig_selectionFluidActive(m_activeFluidIndex);
}

void TabFluidData::setActiveFluid(uint32_t activeFluidIndex)
{
    // The index is stored before the check, so an unmarked value is still what later writes
    // report.
    m_activeFluidIndex = activeFluidIndex;
    if (!markActiveGroup(m_groups, activeFluidIndex))
        return;
    m_groups[activeFluidIndex]->writeToTargetSet();
}

void TabFluidData::setCalibConfigFromTarget(qv__pc_link__calib_config_t calibConfigIN)
{
    setActiveFluid(calibConfigIN.activeFluidIndex);
    // Methods 1 and 2 leave the page's enabled state as it was; any other method enables it.
    if (calibConfigIN.method < kBasicMethodFirst || calibConfigIN.method > kBasicMethodLast)
        setEnabled(true);
}

void TabFluidData::setHwConfigFromTarget(qv__pc_link__hardware_config_t hwConfigIN)
{
    setUpGUIFunctionalCode(hwConfigIN.masterCode);
    // Pops every stacked override cursor; unlike the calibration page, this does not enable the
    // page.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TabFluidData::activatButtonsVisible(bool visible)
{
    for (GroupFluidData *group : m_groups)
        group->setActivateButtonVisible(visible);
}
