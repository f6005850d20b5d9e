/*
 * Holds the two group styles that both pages share, and maps a group's object name to its
 * zero-based slot.
 */
#include "widgets/table_groups.h"

const char *const kActiveGroupStyle = "QGroupBox {background-color: lightgreen;}";
const char *const kInactiveGroupStyle = "QGroupBox {background-color: white;}";

int slotOfGroupName(const QString &objectName, const QString &prefix)
{
    for (int i = 0; i < kTableSlotCount; ++i) {
        // For "<prefix>3", the loop matches at i = 2 and returns 2.
        if (objectName == prefix + QString::number(i + 1))
            return i;
    }
    return -1;
}
