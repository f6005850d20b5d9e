#pragma once

#include "link/device_records.h"

#include <QString>

#include <array>
#include <cstdint>

// What the calibration page and the fluid page share about their five groups.

// Group styles of both pages.
extern const char *const kActiveGroupStyle;
extern const char *const kInactiveGroupStyle;

// Bit of the function code that enables all five curves and fluids.
constexpr uint32_t kFiveTablesCodeBit = 8;

// The slot 0..4 a group's object name ("<prefix>1" .. "<prefix>5") stands for; -1 for any other name.
int slotOfGroupName(const QString &objectName, const QString &prefix);

// A style sheet set again, even the same one, restyles and lays out the whole group's table.
template <typename Group>
void setGroupStyle(Group *group, const char *style)
{
    const QLatin1String sheet(style);
    if (group->styleSheet() != sheet)
        group->setStyleSheet(sheet);
}

// Marks the group of slot `active` and offers "Activate" on the others; nothing for a slot beyond 4.
template <typename Group>
bool markActiveGroup(const std::array<Group *, kTableSlotCount> &groups, uint32_t active)
{
    if (active >= uint32_t(kTableSlotCount))
        return false;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const bool isActive = i == active;
        setGroupStyle(groups[i], isActive ? kActiveGroupStyle : kInactiveGroupStyle);
        groups[i]->setActivateButtonVisible(!isActive);
    }
    return true;
}
