#include "expert/tab_can.h"

TabCAN::TabCAN(MorvikComm *link, TargetSet *targetSet, QWidget *parent)
    : QWidget(parent), m_link(link), m_targetSet(targetSet)
{
    setObjectName(QStringLiteral("TabCAN"));
}
