#include "tables/tab_calibration_data.h"

TabCalibrationData::TabCalibrationData(MorvikComm *link, QWidget *parent)
    : QWidget(parent), m_link(link)
{
    setObjectName(QStringLiteral("TabCalibrationData"));
    // A read disables the page until its tables arrive.
    connect(this, &TabCalibrationData::sig_CalibData, this, [this] { setEnabled(true); });
}

void TabCalibrationData::hybridActive(bool active)
{
    m_hybridActive = active;
}
