// The settings page's edits: each control's change lands in the target set, and the unit
// lists of the cut-off and the scaling groups follow one another.
#include "settings/tab_settings.h"

#include "calc/flow_units.h"
#include "calc/settings_rules.h"
#include "link/target_set.h"
#include "settings/group_analog_temp_input.h"
#include "settings/group_flow_analog_scaling.h"
#include "settings/group_flow_freq_scaling.h"
#include "settings/group_temp_analog_scaling.h"
#include "settings/settings_log.h"
#include "widgets/message_boxes.h"
#include "widgets/my_line_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

// Runs for every compensation change and, through linearizationChanged, for each Cubic Spline
// toggle, so the method is written to the target set and emitted each time, even for an unchanged
// index.
void TabSettings::CompensationChanged(int index)
{
    const bool basic = index == kCompensationBasic;
    m_tempAnalogScaling->setGroupVisible(!basic);
    m_tempOffset->setEnabled(!basic);
    m_tempInput->setEnabled(!basic);
    if (basic) {
        m_analogTempInput->setEnabled(false);
        emit CompLineSelect(true);
        emit sig_hybridActive(false);
    } else {
        emit CompLineSelect(false);
        // Re-applying the current temperature input restores the analog table's enabled state for
        // this mode and writes temperatureInput into the target set again.
        TempInputChanged(m_tempInput->currentIndex());
        emit sig_hybridActive(index == kCompensationTellarc);
    }
    const quint32 method = methodFor(index, m_cubicSpline->isChecked());
    m_targetSet->setMethod(method);
    emit sig_selectMethod(method);
}

void TabSettings::linearizationChanged(bool checked)
{
    CompensationChanged(m_compensation->currentIndex());
    m_splineWarning->setVisible(checked);
}

// Item texts other than the analog and Pt100 entries leave the table's enabled state as it was.
void TabSettings::applyTemperatureInputEnables(const QString &itemText)
{
    // The table only matters with temperature compensation.
    if (itemText == kTempInputAnalog)
        m_analogTempInput->setEnabled(m_compensation->currentIndex() != kCompensationBasic);
    else if (itemText == kTempInputPt100)
        m_analogTempInput->setEnabled(false);
}

void TabSettings::TempInputChanged(int index)
{
    const QString text = m_tempInput->itemText(index);
    applyTemperatureInputEnables(text);
    // The target value comes from the item's text, not its position, so the list order does not
    // matter here.
    m_targetSet->calibConfig.temperatureInput = temperatureInputForItem(text);
}

void TabSettings::cbCalibDataSelectChanged(int index)
{
    const int source = calibSourceForIndex(index);
    if (source < 0)
        return;
    m_targetSet->setCalibSource(quint32(source));
    emit sig_calibSource(quint32(source));
}

void TabSettings::TempOffsetChanged(QString text)
{
    double value = 0;
    // If parseDecimal fails, nothing is written and the previously stored offset stays.
    if (!parseDecimal(text, &value))
        return;
    const bool fahrenheit = m_tempOffsetUnit->currentIndex() == kTemperatureUnitFahrenheit;
    const float celsius = float(fahrenheit ? fahrenheitDifferenceToCelsius(value) : value);
    m_targetSet->setTempOffset(celsius);
    m_targetSet->calibConfig.temperatureUnit = fahrenheit ? kTemperatureUnitFahrenheit : kTemperatureUnitCelsius;
    emit sig_TempOffset(celsius);
}

void TabSettings::TempOffsetScalerChanged(int index)
{
    if (index < 0 || index >= m_tempOffsetUnit->count())
        return;
    {
        // Blocking stops the index change from re-entering this slot through the combo's own
        // connection, which matters when the index arrives from the temperature output group.
        const QSignalBlocker block(m_tempOffsetUnit);
        m_tempOffsetUnit->setCurrentIndex(index);
    }
    // The unit is the target's display unit too, so it is kept even without an offset text.
    m_targetSet->calibConfig.temperatureUnit =
        index == kTemperatureUnitFahrenheit ? kTemperatureUnitFahrenheit : kTemperatureUnitCelsius;
    // The shown number stays and is read in the new unit, so the stored Celsius offset is
    // recomputed from it.
    TempOffsetChanged(m_tempOffset->text());
}

void TabSettings::minFreqChanged(QString text)
{
    double value = 0;
    if (!parseDecimal(text, &value))
        return;
    m_targetSet->setMinFreq(float(value));
    emit sig_minFreq(float(value));
}

void TabSettings::AlphaChanged(QString text)
{
    double value = 0;
    if (!parseDecimal(text, &value))
        return;
    m_targetSet->setAlpha(float(value));
    emit sig_alpha(float(value));
}

void TabSettings::AverageFreqinPeriodsChanged(QString text)
{
    bool ok = false;
    // Base 10 after trimming; a negative, fractional or empty entry fails toUInt and nothing is
    // written. This edit updates the target set only and emits no signal.
    const uint periods = text.trimmed().toUInt(&ok, 10);
    if (ok)
        m_targetSet->calibConfig.averageFreqPeriods = periods;
}

void TabSettings::cuttoffChanged(QString text)
{
    double value = 0;
    if (!parseDecimal(text, &value))
        return;
    // Converted with the units selected at this moment, which is why ScalerChanged calls back here
    // after a unit change.
    m_targetSet->setMinFlow(
        flowEntryToBase(value, m_cutOffVolume->currentIndex(), m_cutOffTime->currentIndex()));
}

void TabSettings::volumeScalerChanged(int volume)
{
    ScalerChanged(volume, m_cutOffTime->currentIndex());
}

void TabSettings::timeScalerChanged(int time)
{
    ScalerChanged(m_cutOffVolume->currentIndex(), time);
}

void TabSettings::ScalerChanged(int volume, int time)
{
    // The shown number stays; its base value follows the new units.
    cuttoffChanged(m_cutOff->text());
    emit sig_FlowScalerChanged(volume, time);
}

void TabSettings::showUpdateRateWarning()
{
    MessageBoxes::warning(this, tr("Wrong Value"),
                          tr("Display update rate cannot be equal or lower than update rate.\n"
                             " The changed value will be reset."));
}

void TabSettings::updateRateChanged()
{
    // editingFinished also comes on focus loss without an edit; the modified flag skips those
    // calls, and clearing the flag first keeps a rejected text from being checked again.
    if (!m_updateRate->isModified())
        return;
    m_updateRate->setModified(false);
    double value = 0;
    if (!parseDecimal(m_updateRate->text(), &value) || value < 0)
        return;
    // Only the whole part is checked: for example, 250.7 is compared as 250, while 250.7 itself is
    // stored when allowed.
    const qint64 truncated = qint64(value);
    if (!displayRateAllowed(m_displayUpdateRate->currentIndex(),
                            displayItemNumber(m_displayUpdateRate->currentText()), truncated)) {
        showUpdateRateWarning();
        // Restores the last accepted value, which is 0 until one has been accepted.
        m_updateRate->setText(formatNumber(m_lastUpdateRate));
        return;
    }
    m_lastUpdateRate = float(value);
    m_targetSet->setUpdateRate(float(value));
    emit sig_UpdateRate(float(value));
}

void TabSettings::onDisplayUpdateRateChanged(int index)
{
    // Compared with the update rate stored in the target set, not with the edit's text.
    if (!displayRateAllowed(index, displayItemNumber(m_displayUpdateRate->itemText(index)),
                            m_targetSet->calibConfig.updateRate)) {
        showUpdateRateWarning();
        // Blocked so that reverting to m_lastDisplayIndex does not run this slot again and warn
        // twice.
        const QSignalBlocker block(m_displayUpdateRate);
        m_displayUpdateRate->setCurrentIndex(m_lastDisplayIndex);
        return;
    }
    m_lastDisplayIndex = index;
    recomputeDisplaySettings();
}

void TabSettings::onDisplaySignificantDigitsChanged(int)
{
    recomputeDisplaySettings();
}

void TabSettings::recomputeDisplaySettings()
{
    // Composed from the cut-off time and volume indices, the digits index and the number read from
    // the display rate text; the log shows the word in binary.
    const quint32 word = composeDisplaySettings(
        m_cutOffTime->currentIndex(), m_cutOffVolume->currentIndex(),
        m_significantDigits->currentIndex(), displayItemNumber(m_displayUpdateRate->currentText()));
    m_targetSet->calibConfig.displaySettings = word;
    qCDebug(lcSettings).noquote() << "Flow scaling and display in bits: " + QString::number(word, 2);
}

void TabSettings::FlowTypeChanged(int volume, int time)
{
    // Setting the lists makes each place announce its new units once more; the outermost call
    // already moves all three places, so the echoes are not followed.
    if (m_synchronisingUnits)
        return;
    m_synchronisingUnits = true;
    m_flowAnalogScaling->setVolumeScaler(volume, time);
    m_flowFreqScaling->setVolumeScaler(volume, time);
    // These combo changes still run timeScalerChanged and volumeScalerChanged, so ScalerChanged
    // recomputes the cut-off base value, while their sig_FlowScalerChanged echo stops at the flag
    // above.
    m_cutOffTime->setCurrentIndex(time);
    m_cutOffVolume->setCurrentIndex(volume);
    m_synchronisingUnits = false;
    // Recomputed once, after the flag is cleared, from the now matching combos.
    recomputeDisplaySettings();
    emit sig_flowType(flowTypeForVolume(volume));
}

void TabSettings::setVolumeScaler(int volume, int time)
{
    // No guard here: an index that actually changes runs ScalerChanged and, through
    // sig_FlowScalerChanged, FlowTypeChanged, which also moves both scaling groups; an unchanged
    // index emits nothing.
    m_cutOffTime->setCurrentIndex(time);
    m_cutOffVolume->setCurrentIndex(volume);
}
