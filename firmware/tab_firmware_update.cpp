/*
 * Only the constructor: it stores the link pointer and names the widget.
 */
#include "firmware/tab_firmware_update.h"

TabFirmwareUpdate::TabFirmwareUpdate(MorvikComm *link, QWidget *parent)
    : QWidget(parent), m_link(link)
{
    setObjectName(QStringLiteral("TabFirmwareUpdate"));
}
