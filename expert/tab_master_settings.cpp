#include "expert/tab_master_settings.h"

TabMasterSettings::TabMasterSettings(MorvikComm *link, TargetSet *targetSet, QWidget *parent)
    : QWidget(parent), m_link(link), m_targetSet(targetSet)
{
    setObjectName(QStringLiteral("TabMasterSettings"));
}
