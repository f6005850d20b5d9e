#include "settings/tab_settings.h"

#include "calc/flow_units.h"
#include "calc/settings_rules.h"
#include "link/target_set.h"
#include "settings/group_analog_temp_input.h"
#include "settings/group_flow_analog_scaling.h"
#include "settings/group_flow_freq_scaling.h"
#include "settings/group_temp_analog_scaling.h"
#include "settings/settings_log.h"
#include "widgets/my_line_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStandardItemModel>

// The function code and the two configuration loads of the settings page.

namespace {

constexpr int kFahrenheitIndex = 1;

} // namespace

void TabSettings::applyFunctionCodeLists(unsigned int code)
{
    const FunctionCodeChoices choices = functionCodeChoices(code);
    m_codeLabel->setText(choices.codeText);

    auto *compensationModel = qobject_cast<QStandardItemModel *>(m_compensation->model());
    compensationModel->item(1)->setEnabled(choices.uvcEnabled);
    compensationModel->item(2)->setEnabled(choices.tellarcEnabled);

    // Rebuilding the lists must not write half-built selections into the record.
    const QSignalBlocker blockTempInput(m_tempInput);
    const QSignalBlocker blockCalibData(m_calibData);
    m_tempInput->clear();
    m_tempInput->addItems(choices.temperatureInputs);
    m_calibData->clear();
    m_calibData->addItems(choices.calibrationSources);
    m_calibData->setEnabled(choices.calibrationListEnabled);
}

void TabSettings::setUpGUIFunctionalCode(unsigned int code)
{
    applyFunctionCodeLists(code);
    {
        // The calibration configuration that follows decides about an empty item.
        const QSignalBlocker blockTempInput(m_tempInput);
        const int index = m_tempInput->findText(
            itemForTemperatureInput(m_targetSet->calibConfig.temperatureInput));
        if (index >= 0)
            m_tempInput->setCurrentIndex(index);
        applyTemperatureInputEnables(m_tempInput->currentText());
    }
    {
        const QSignalBlocker blockCalibData(m_calibData);
        selectCalibSource(m_targetSet->hwConfig.calibSource);
    }
    emit sig_setLabelVoltAmpere(functionCodeChoices(code).voltAmpereLabel);
}

bool TabSettings::selectTemperatureInput(quint32 temperatureInput)
{
    // A source the function code does not offer shows as the empty item (stored as 5). A value
    // that names no source takes an empty item already there, else the selection stays.
    const QString item = itemForTemperatureInput(temperatureInput);
    int index = item.isEmpty() ? -1 : m_tempInput->findText(item);
    if (index < 0) {
        index = m_tempInput->findText(QString());
        if (index < 0) {
            if (item.isEmpty())
                return false;
            m_tempInput->addItem(QString());
            index = m_tempInput->count() - 1;
        }
    }
    m_tempInput->setCurrentIndex(index);
    return true;
}

void TabSettings::selectCalibSource(quint32 calibSource)
{
    const int index = indexForCalibSource(calibSource);
    if (index < 0)
        return;
    // A source without its own item (never filled by the function code) shows as an empty item,
    // so the list never claims a source the target does not use.
    while (m_calibData->count() <= index)
        m_calibData->addItem(QString());
    m_calibData->setCurrentIndex(index);
}

void TabSettings::setHWConfig(qv__pc_link__hardware_config_t hwConfigIN)
{
    qCDebug(lcSettings) << "setHWConfig";
    setUpGUIFunctionalCode(hwConfigIN.masterCode);
    {
        const QSignalBlocker blockCalibData(m_calibData);
        selectCalibSource(hwConfigIN.calibSource);
    }
    m_analogTempInput->setAnalogTempList(hwConfigIN.aivTable, hwConfigIN.aivCount);
}

bool TabSettings::loadCutOff(quint32 displaySettings, float cutOffFlow)
{
    const int time = displaySettingsTimeIndex(displaySettings);
    const int volume = displaySettingsVolumeIndex(displaySettings);
    const bool unitsShown = volume < kVolumeUnitCount && time < kTimeUnitCount;
    {
        const QSignalBlocker blockEdit(m_cutOff);
        const QSignalBlocker blockVolume(m_cutOffVolume);
        const QSignalBlocker blockTime(m_cutOffTime);
        if (volume < kVolumeUnitCount)
            m_cutOffVolume->setCurrentIndex(volume);
        if (time < kTimeUnitCount)
            m_cutOffTime->setCurrentIndex(time);
        // The number always matches the units beside it, even where those are not the loaded ones.
        m_cutOff->setText(formatNumber(
            flowBaseToDisplay(cutOffFlow, m_cutOffVolume->currentIndex(), m_cutOffTime->currentIndex())));
    }
    if (!unitsShown) {
        // Re-deriving the value under other units would store a different flow: keep what came.
        qCWarning(lcSettings) << "cut-off units" << volume << time << "cannot be shown; value kept as loaded";
        m_targetSet->setMinFlow(cutOffFlow);
        return false;
    }
    cuttoffChanged(m_cutOff->text());
    return true;
}

void TabSettings::loadDisplayLists(quint32 displaySettings)
{
    const QSignalBlocker blockDigits(m_significantDigits);
    const QSignalBlocker blockRate(m_displayUpdateRate);
    const int digits = displaySettingsDigitsIndex(displaySettings);
    if (digits < m_significantDigits->count())
        m_significantDigits->setCurrentIndex(digits);
    const int rateMs = displaySettingsRateMs(displaySettings);
    int rateIndex = 0;
    for (int i = 1; i < m_displayUpdateRate->count(); ++i) {
        if (displayItemNumber(m_displayUpdateRate->itemText(i)) == rateMs)
            rateIndex = i;
    }
    m_displayUpdateRate->setCurrentIndex(rateIndex);
    m_lastDisplayIndex = rateIndex;
}

void TabSettings::setCalibConfig(qv__pc_link__calib_config_t calibConfigIN)
{
    const qv__pc_link__calib_config_t &c = calibConfigIN;
    int compensation = 0;
    bool spline = false;
    if (compensationForMethod(c.method, &compensation, &spline)) {
        {
            const QSignalBlocker blockList(m_compensation);
            const QSignalBlocker blockBox(m_cubicSpline);
            m_compensation->setCurrentIndex(compensation);
            m_cubicSpline->setChecked(spline);
        }
        linearizationChanged(spline);
    }

    m_updateRate->setText(QString::number(c.updateRate));
    m_updateRate->setModified(false);
    m_lastUpdateRate = float(c.updateRate);
    m_minFreq->setText(formatNumber(c.minFrequency));

    if (selectTemperatureInput(c.temperatureInput))
        TempInputChanged(m_tempInput->currentIndex());

    const bool fahrenheit = c.temperatureUnit == 1;
    {
        const QSignalBlocker blockUnit(m_tempOffsetUnit);
        const QSignalBlocker blockEdit(m_tempOffset);
        m_tempOffsetUnit->setCurrentIndex(fahrenheit ? kFahrenheitIndex : 0);
        m_tempOffset->setText(formatNumber(
            fahrenheit ? celsiusDifferenceToFahrenheit(c.temperatureOffset) : c.temperatureOffset));
    }
    TempOffsetChanged(m_tempOffset->text());

    m_alpha->setText(formatNumber(c.alpha));
    m_frcFactor->setText(QString::number(c.averageFreqPeriods));

    const bool unitsShown = loadCutOff(c.displaySettings, c.cutOffFlow);

    const int volume = displaySettingsVolumeIndex(c.displaySettings);
    const int time = displaySettingsTimeIndex(c.displaySettings);
    disconnectGroupScalingRelays();
    m_flowAnalogScaling->setFlowVoltScalingFromTarget(c.analogFlowOutMin, c.analogFlowOutMax,
                                                      c.analogFlowMin, c.analogFlowMax, volume, time);
    m_flowFreqScaling->setFlowFreqScalingFromTarget(c.freqOutFreqMin, c.freqOutFreqMax,
                                                    c.freqOutFlowMin, c.freqOutFlowMax, volume, time);
    connectGroupScalingRelays();
    m_tempAnalogScaling->setTempVoltScalingFromTarget(c.analogTempOutMin, c.analogTempOutMax,
                                                      c.analogTempMin, c.analogTempMax,
                                                      float(c.temperatureUnit));

    loadDisplayLists(c.displaySettings);
    if (unitsShown)
        recomputeDisplaySettings();
    else
        m_targetSet->calibConfig.displaySettings = c.displaySettings;

    // Showing the configuration changes none of it: a value the lists or edits cannot carry (a
    // temperature input the function code does not offer, a cut-off in converted units) stays.
    m_targetSet->calibConfig = calibConfigIN;

    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    setEnabled(true);
}

