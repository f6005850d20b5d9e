#include "settings/tab_settings.h"

// First cut: the interface compiles and is wired; the behaviour follows.
TabSettings::TabSettings(TargetSet *targetSet, MorvikComm *link, QWidget *parent)
    : QWidget(parent), m_targetSet(targetSet), m_link(link)
{
}

void TabSettings::setHWConfig(qv__pc_link__hardware_config_t hwConfigIN)
{
    Q_UNUSED(hwConfigIN)
}

void TabSettings::setCalibConfig(qv__pc_link__calib_config_t calibConfigIN)
{
    Q_UNUSED(calibConfigIN)
}

void TabSettings::setUpGUIFunctionalCode(unsigned int code)
{
    Q_UNUSED(code)
}

void TabSettings::CompensationChanged(int index)
{
    Q_UNUSED(index)
}

void TabSettings::linearizationChanged(bool checked)
{
    Q_UNUSED(checked)
}

void TabSettings::TempInputChanged(int index)
{
    Q_UNUSED(index)
}

void TabSettings::cbCalibDataSelectChanged(int index)
{
    Q_UNUSED(index)
}

void TabSettings::TempOffsetChanged(QString text)
{
    Q_UNUSED(text)
}

void TabSettings::TempOffsetScalerChanged(int index)
{
    Q_UNUSED(index)
}

void TabSettings::minFreqChanged(QString text)
{
    Q_UNUSED(text)
}

void TabSettings::AlphaChanged(QString text)
{
    Q_UNUSED(text)
}

void TabSettings::AverageFreqinPeriodsChanged(QString text)
{
    Q_UNUSED(text)
}

void TabSettings::cuttoffChanged(QString text)
{
    Q_UNUSED(text)
}

void TabSettings::volumeScalerChanged(int volume)
{
    Q_UNUSED(volume)
}

void TabSettings::timeScalerChanged(int time)
{
    Q_UNUSED(time)
}

void TabSettings::ScalerChanged(int volume, int time)
{
    Q_UNUSED(volume)
    Q_UNUSED(time)
}

void TabSettings::updateRateChanged()
{
}

void TabSettings::onDisplayUpdateRateChanged(int index)
{
    Q_UNUSED(index)
}

void TabSettings::onDisplaySignificantDigitsChanged(int index)
{
    Q_UNUSED(index)
}

void TabSettings::FlowTypeChanged(int volume, int time)
{
    Q_UNUSED(volume)
    Q_UNUSED(time)
}

void TabSettings::setVolumeScaler(int volume, int time)
{
    Q_UNUSED(volume)
    Q_UNUSED(time)
}

void TabSettings::setForceSettingsFromTarget(qv__pc_link__live_data_t liveDataIN)
{
    Q_UNUSED(liveDataIN)
}

void TabSettings::SimulationStart()
{
}

void TabSettings::SimulationStop()
{
}

void TabSettings::writeToFile()
{
}

void TabSettings::openProjectFile()
{
}
