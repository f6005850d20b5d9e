#include "tables/tab_fluid_data.h"

TabFluidData::TabFluidData(MorvikComm *link, QWidget *parent)
    : QWidget(parent), m_link(link)
{
    setObjectName(QStringLiteral("TabFluidData"));
    // A read disables the page until its tables arrive.
    connect(this, &TabFluidData::sig_FluidData, this, [this] { setEnabled(true); });
}
