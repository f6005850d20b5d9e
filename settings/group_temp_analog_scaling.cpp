/*
 * Edits two voltage/temperature points for the analog temperature output, with a °C/°F list; it
 * does not derive from FlowScalingGroup. Temperatures are stored in C: each temperature edit
 * change parses the text, converts it from °F when that unit is selected, stores it and announces
 * all four values. A unit change re-derives both temperatures from the unchanged texts.
 * setTempVoltScalingFromTarget shows the values in the chosen unit with the edits blocked, stores
 * the exact values and announces once.
 */
#include "settings/group_temp_analog_scaling.h"

#include "calc/flow_units.h"
#include "settings/edit_values.h"
#include "widgets/my_line_edit.h"
#include "widgets/number_validators.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kDecimals = 7;
constexpr int kFahrenheitIndex = 1;

} // namespace

GroupTempAnalogScaling::GroupTempAnalogScaling(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
{
    setObjectName(QStringLiteral("grTempAnalogScaling"));
    setToolTip(tr("Here you can adjust a offset to the device for analog Temperature output"));

    m_minVoltEdit = new MyLineEdit(this);
    m_maxVoltEdit = new MyLineEdit(this);
    m_minTempEdit = new MyLineEdit(this);
    m_maxTempEdit = new MyLineEdit(this);
    m_minVoltEdit->setObjectName(QStringLiteral("leMinVolt"));
    m_maxVoltEdit->setObjectName(QStringLiteral("leMaxVolt"));
    m_minTempEdit->setObjectName(QStringLiteral("leMinTemp"));
    m_maxTempEdit->setObjectName(QStringLiteral("leMaxTemp"));
    for (MyLineEdit *edit : {m_minVoltEdit, m_maxVoltEdit})
        edit->setValidator(new PlainDoubleValidator(0, kOutputMax, kDecimals, edit));
    for (MyLineEdit *edit : {m_minTempEdit, m_maxTempEdit})
        edit->setValidator(new PlainDoubleValidator(-kTempLimit, kTempLimit, kDecimals, edit));
    m_minUnit = new QLabel(QStringLiteral("V = "), this);
    m_maxUnit = new QLabel(QStringLiteral("V = "), this);
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("cbTempUnit"));
    m_unit->addItems({QStringLiteral("°C"), QStringLiteral("°F")});

    auto *grid = new QGridLayout;
    grid->addWidget(m_minVoltEdit, 1, 0);
    grid->addWidget(m_minUnit, 1, 1);
    grid->addWidget(m_minTempEdit, 1, 2);
    grid->addWidget(m_maxVoltEdit, 2, 0);
    grid->addWidget(m_maxUnit, 2, 1);
    grid->addWidget(m_maxTempEdit, 2, 2);
    auto *units = new QHBoxLayout;
    units->addWidget(m_unit);
    units->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(units);

    connect(m_minTempEdit, &QLineEdit::textChanged, this, &GroupTempAnalogScaling::minTempChanged);
    connect(m_maxTempEdit, &QLineEdit::textChanged, this, &GroupTempAnalogScaling::maxTempChanged);
    connect(m_minVoltEdit, &QLineEdit::textChanged, this, &GroupTempAnalogScaling::minVoltChanged);
    connect(m_maxVoltEdit, &QLineEdit::textChanged, this, &GroupTempAnalogScaling::maxVoltChanged);
    connect(m_unit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GroupTempAnalogScaling::TemperatureSelectChanged);
}

int GroupTempAnalogScaling::temperatureUnitIndex() const
{
    return m_unit->currentIndex();
}

// The unit is read from the list at call time; text that does not parse returns false and leaves
// *celsius unchanged.
bool GroupTempAnalogScaling::tempFromEdit(MyLineEdit *edit, float *celsius) const
{
    double value = 0;
    if (!parseDecimal(edit->text(), &value))
        return false;
    if (m_unit->currentIndex() == kFahrenheitIndex)
        value = fahrenheitToCelsius(value);
    *celsius = float(value);
    return true;
}

void GroupTempAnalogScaling::announce()
{
    emit sig_TempVoltScaling(m_minVolt, m_maxVolt, m_minTemp, m_maxTemp);
}

// An edit that is empty or being retyped keeps the last value: storing 0 for it would send a
// temperature or output value that nobody entered.
void GroupTempAnalogScaling::minTempChanged(QString)
{
    if (tempFromEdit(m_minTempEdit, &m_minTemp))
        announce();
}

void GroupTempAnalogScaling::maxTempChanged(QString)
{
    if (tempFromEdit(m_maxTempEdit, &m_maxTemp))
        announce();
}

void GroupTempAnalogScaling::minVoltChanged(QString text)
{
    double value = 0;
    if (!parseDecimal(text, &value))
        return;
    m_minVolt = float(value);
    announce();
}

void GroupTempAnalogScaling::maxVoltChanged(QString text)
{
    double value = 0;
    if (!parseDecimal(text, &value))
        return;
    m_maxVolt = float(value);
    announce();
}

// The index is not used for the conversion: tempFromEdit reads the list, which already holds it.
// Each call may announce, so up to two announcements precede sig_temperatureScalingChanged.
void GroupTempAnalogScaling::TemperatureSelectChanged(int index)
{
    minTempChanged(m_minTempEdit->text());
    maxTempChanged(m_maxTempEdit->text());
    emit sig_temperatureScalingChanged(index);
}

// Only enables or disables the group; it stays shown either way.
void GroupTempAnalogScaling::setGroupVisible(bool enabled)
{
    setEnabled(enabled);
}

// Unlike GroupFlowAnalogScaling::changeLabelVolt, this relabels only and emits nothing.
void GroupTempAnalogScaling::changeLabelVolt(int index)
{
    const QString unit = analogOutputUnitLabel(index);
    m_minUnit->setText(unit);
    m_maxUnit->setText(unit);
}

void GroupTempAnalogScaling::setTempVoltScalingFromTarget(float minVolt, float maxVolt, float minTemp,
                                                          float maxTemp, float tempScaling)
{
    // Exact comparison: only 1.0 selects °F, and any other value, e.g. 0.5, selects °C.
    const bool fahrenheit = tempScaling == 1.0f;
    // Not blocked: if the index changes, TemperatureSelectChanged re-reads the old texts in the
    // new unit, may announce and emits sig_temperatureScalingChanged; the values stored below
    // replace whatever it stored.
    m_unit->setCurrentIndex(fahrenheit ? kFahrenheitIndex : 0);
    {
        // Re-deriving the values from the shown texts would round a temperature shown in °F.
        const QSignalBlocker blockMinVolt(m_minVoltEdit);
        const QSignalBlocker blockMaxVolt(m_maxVoltEdit);
        const QSignalBlocker blockMinTemp(m_minTempEdit);
        const QSignalBlocker blockMaxTemp(m_maxTempEdit);
        m_minVoltEdit->setText(formatNumber(minVolt));
        m_maxVoltEdit->setText(formatNumber(maxVolt));
        m_minTempEdit->setText(formatNumber(fahrenheit ? celsiusToFahrenheit(minTemp) : minTemp));
        m_maxTempEdit->setText(formatNumber(fahrenheit ? celsiusToFahrenheit(maxTemp) : maxTemp));
    }
    // Stored after the blocked texts, so the announcement below carries exactly the received
    // values; unlike the flow groups' load, this load announces.
    m_minVolt = minVolt;
    m_maxVolt = maxVolt;
    m_minTemp = minTemp;
    m_maxTemp = maxTemp;
    announce();
}
