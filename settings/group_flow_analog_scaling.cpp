#include "settings/group_flow_analog_scaling.h"

#include "live/my_line_edit.h"
#include "settings/edit_values.h"
#include "settings/flow_units.h"
#include "settings/number_validators.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kDecimals = 7;

} // namespace

GroupFlowAnalogScaling::GroupFlowAnalogScaling(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
{
    setObjectName(QStringLiteral("grFlowAnalogScaling"));
    setToolTip(tr("Here you can adjust a offset to the device for analog Flow output"));

    m_minVoltEdit = new MyLineEdit(this);
    m_maxVoltEdit = new MyLineEdit(this);
    m_minFlowEdit = new MyLineEdit(this);
    m_maxFlowEdit = new MyLineEdit(this);
    m_minVoltEdit->setObjectName(QStringLiteral("leMinVolt"));
    m_maxVoltEdit->setObjectName(QStringLiteral("leMaxVolt"));
    m_minFlowEdit->setObjectName(QStringLiteral("leMinFlow"));
    m_maxFlowEdit->setObjectName(QStringLiteral("leMaxFlow"));
    for (MyLineEdit *edit : {m_minVoltEdit, m_maxVoltEdit})
        edit->setValidator(new PlainDoubleValidator(0, kOutputMax, kDecimals, edit));
    for (MyLineEdit *edit : {m_minFlowEdit, m_maxFlowEdit})
        edit->setValidator(new PlainDoubleValidator(0, kFlowEditMax, kDecimals, edit));
    m_minUnit = new QLabel(QStringLiteral("V = "), this);
    m_maxUnit = new QLabel(QStringLiteral("V = "), this);

    m_volume = new QComboBox(this);
    m_volume->setObjectName(QStringLiteral("cbVolume"));
    m_volume->addItems(volumeUnitItems());
    m_time = new QComboBox(this);
    m_time->setObjectName(QStringLiteral("cbTime"));
    m_time->addItems(timeUnitItems());
    m_time->setCurrentIndex(kTimeIndexMinute);

    auto *grid = new QGridLayout;
    grid->addWidget(m_minVoltEdit, 1, 0);
    grid->addWidget(m_minUnit, 1, 1);
    grid->addWidget(m_minFlowEdit, 1, 2);
    grid->addWidget(m_maxVoltEdit, 2, 0);
    grid->addWidget(m_maxUnit, 2, 1);
    grid->addWidget(m_maxFlowEdit, 2, 2);
    auto *units = new QHBoxLayout;
    units->addWidget(m_volume);
    units->addWidget(new QLabel(QStringLiteral("/"), this));
    units->addWidget(m_time);
    units->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(units);

    connect(m_minFlowEdit, &QLineEdit::textChanged, this, &GroupFlowAnalogScaling::minFlowChanged);
    connect(m_maxFlowEdit, &QLineEdit::textChanged, this, &GroupFlowAnalogScaling::maxFlowChanged);
    connect(m_minVoltEdit, &QLineEdit::textChanged, this, &GroupFlowAnalogScaling::minVoltChanged);
    connect(m_maxVoltEdit, &QLineEdit::textChanged, this, &GroupFlowAnalogScaling::maxVoltChanged);
    connect(m_volume, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GroupFlowAnalogScaling::volumeScalerChanged);
    connect(m_time, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GroupFlowAnalogScaling::timeScalerChanged);
}

int GroupFlowAnalogScaling::volumeIndex() const
{
    return m_volume->currentIndex();
}

int GroupFlowAnalogScaling::timeIndex() const
{
    return m_time->currentIndex();
}

bool GroupFlowAnalogScaling::flowFromEdit(MyLineEdit *edit, float *base) const
{
    double value = 0;
    if (!clampedEditValue(edit, 0, kFlowEditMax, &value))
        return false;
    *base = flowEntryToBase(value, m_volume->currentIndex(), m_time->currentIndex());
    return true;
}

bool GroupFlowAnalogScaling::outputFromEdit(MyLineEdit *edit, float *output) const
{
    double value = 0;
    if (!clampedEditValue(edit, 0, kOutputMax, &value))
        return false;
    *output = float(value);
    return true;
}

void GroupFlowAnalogScaling::announce()
{
    emit sig_FlowVoltScaling(m_minVolt, m_maxVolt, m_minFlow, m_maxFlow);
}

void GroupFlowAnalogScaling::minFlowChanged(QString)
{
    if (flowFromEdit(m_minFlowEdit, &m_minFlow))
        announce();
}

void GroupFlowAnalogScaling::maxFlowChanged(QString)
{
    if (flowFromEdit(m_maxFlowEdit, &m_maxFlow))
        announce();
}

void GroupFlowAnalogScaling::minVoltChanged(QString)
{
    if (outputFromEdit(m_minVoltEdit, &m_minVolt))
        announce();
}

void GroupFlowAnalogScaling::maxVoltChanged(QString)
{
    if (outputFromEdit(m_maxVoltEdit, &m_maxVolt))
        announce();
}

void GroupFlowAnalogScaling::volumeScalerChanged(int volume)
{
    ScalerChanged(volume, m_time->currentIndex());
}

void GroupFlowAnalogScaling::timeScalerChanged(int time)
{
    ScalerChanged(m_volume->currentIndex(), time);
}

void GroupFlowAnalogScaling::ScalerChanged(int volume, int time)
{
    maxFlowChanged(m_maxFlowEdit->text());
    minFlowChanged(m_minFlowEdit->text());
    emit sig_FlowScalerChanged(volume, time);
}

void GroupFlowAnalogScaling::setVolumeScaler(int volume, int time)
{
    m_volume->setCurrentIndex(volume);
    m_time->setCurrentIndex(time);
}

void GroupFlowAnalogScaling::changeLabelVolt(int index)
{
    const QString unit = index == 2 ? QStringLiteral("mA =") : QStringLiteral("V =");
    m_minUnit->setText(unit);
    m_maxUnit->setText(unit);
    emit sig_setLabelVoltAmpere(index);
}

void GroupFlowAnalogScaling::setFlowVoltScalingFromTarget(float minVolt, float maxVolt, float minFlow,
                                                          float maxFlow, int volumeUnitIndex,
                                                          int timeUnitIndex)
{
    const QSignalBlocker blockVolume(m_volume);
    const QSignalBlocker blockTime(m_time);
    const QSignalBlocker blockMinFlow(m_minFlowEdit);
    const QSignalBlocker blockMaxFlow(m_maxFlowEdit);
    const QSignalBlocker blockMinVolt(m_minVoltEdit);
    const QSignalBlocker blockMaxVolt(m_maxVoltEdit);

    int volume = -1;
    if (volumeUnitIndex >= 0 && volumeUnitIndex < kVolumeUnitCount) {
        volume = volumeUnitIndex;
        m_volume->setCurrentIndex(volume);
    }
    int time = -1;
    if (timeUnitIndex >= 0 && timeUnitIndex < kTimeUnitCount) {
        time = timeUnitIndex;
        m_time->setCurrentIndex(time);
    }
    m_minFlowEdit->setText(formatNumber(flowBaseToDisplay(minFlow, volume, time)));
    m_maxFlowEdit->setText(formatNumber(flowBaseToDisplay(maxFlow, volume, time)));
    m_minVoltEdit->setText(formatNumber(minVolt));
    m_maxVoltEdit->setText(formatNumber(maxVolt));

    m_minVolt = minVolt;
    m_maxVolt = maxVolt;
    m_minFlow = minFlow;
    m_maxFlow = maxFlow;
}
