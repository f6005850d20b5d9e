#include "settings/group_flow_freq_scaling.h"

#include "live/my_line_edit.h"
#include "settings/edit_values.h"
#include "settings/flow_units.h"
#include "settings/number_validators.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kFlowDecimals = 7;

} // namespace

GroupFlowFreqScaling::GroupFlowFreqScaling(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
{
    setObjectName(QStringLiteral("grFlowFreqScaling"));

    m_minFreqEdit = new MyLineEdit(this);
    m_maxFreqEdit = new MyLineEdit(this);
    m_minFlowEdit = new MyLineEdit(this);
    m_maxFlowEdit = new MyLineEdit(this);
    m_minFreqEdit->setObjectName(QStringLiteral("leMinFreq"));
    m_maxFreqEdit->setObjectName(QStringLiteral("leMaxFreq"));
    m_minFlowEdit->setObjectName(QStringLiteral("leMinFlow"));
    m_maxFlowEdit->setObjectName(QStringLiteral("leMaxFlow"));
    for (MyLineEdit *edit : {m_minFreqEdit, m_maxFreqEdit})
        edit->setValidator(new QIntValidator(0, kFreqMaxHz, edit));
    for (MyLineEdit *edit : {m_minFlowEdit, m_maxFlowEdit})
        edit->setValidator(new PlainDoubleValidator(0, kFlowEditMax, kFlowDecimals, edit));

    m_volume = new QComboBox(this);
    m_volume->setObjectName(QStringLiteral("cbVolume"));
    m_volume->addItems(volumeUnitItems());
    m_time = new QComboBox(this);
    m_time->setObjectName(QStringLiteral("cbTime"));
    m_time->addItems(timeUnitItems());
    m_time->setCurrentIndex(kTimeIndexMinute);
    m_useForAll = new QPushButton(tr("Use for all"), this);

    auto *grid = new QGridLayout;
    grid->addWidget(m_minFreqEdit, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Hz = "), this), 1, 1);
    grid->addWidget(m_minFlowEdit, 1, 2);
    grid->addWidget(m_maxFreqEdit, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Hz = "), this), 2, 1);
    grid->addWidget(m_maxFlowEdit, 2, 2);
    auto *units = new QHBoxLayout;
    units->addWidget(m_volume);
    units->addWidget(new QLabel(QStringLiteral("/"), this));
    units->addWidget(m_time);
    units->addWidget(m_useForAll);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(units);

    connect(m_minFlowEdit, &QLineEdit::textChanged, this, &GroupFlowFreqScaling::minFlowChanged);
    connect(m_maxFlowEdit, &QLineEdit::textChanged, this, &GroupFlowFreqScaling::maxFlowChanged);
    connect(m_minFreqEdit, &QLineEdit::textChanged, this, &GroupFlowFreqScaling::minFreqChanged);
    connect(m_maxFreqEdit, &QLineEdit::textChanged, this, &GroupFlowFreqScaling::maxFreqChanged);
    connect(m_volume, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GroupFlowFreqScaling::volumeScalerChanged);
    connect(m_time, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GroupFlowFreqScaling::timeScalerChanged);
    connect(m_useForAll, &QPushButton::clicked, this, &GroupFlowFreqScaling::useForAllClicked);
}

int GroupFlowFreqScaling::volumeIndex() const
{
    return m_volume->currentIndex();
}

int GroupFlowFreqScaling::timeIndex() const
{
    return m_time->currentIndex();
}

bool GroupFlowFreqScaling::flowFromEdit(MyLineEdit *edit, float *base) const
{
    double value = 0;
    if (!clampedEditValue(edit, 0, kFlowEditMax, &value))
        return false;
    *base = flowEntryToBase(value, m_volume->currentIndex(), m_time->currentIndex());
    return true;
}

bool GroupFlowFreqScaling::freqFromEdit(MyLineEdit *edit, float *freq) const
{
    double value = 0;
    if (!clampedEditValue(edit, 0, kFreqMaxHz, &value))
        return false;
    *freq = float(value);
    return true;
}

void GroupFlowFreqScaling::announce()
{
    emit sig_FlowFreqScaling(m_minFreq, m_maxFreq, m_minFlow, m_maxFlow);
}

void GroupFlowFreqScaling::minFlowChanged(QString)
{
    if (flowFromEdit(m_minFlowEdit, &m_minFlow))
        announce();
}

void GroupFlowFreqScaling::maxFlowChanged(QString)
{
    if (flowFromEdit(m_maxFlowEdit, &m_maxFlow))
        announce();
}

void GroupFlowFreqScaling::minFreqChanged(QString)
{
    if (freqFromEdit(m_minFreqEdit, &m_minFreq))
        announce();
}

void GroupFlowFreqScaling::maxFreqChanged(QString)
{
    if (freqFromEdit(m_maxFreqEdit, &m_maxFreq))
        announce();
}

void GroupFlowFreqScaling::volumeScalerChanged(int volume)
{
    ScalerChanged(volume, m_time->currentIndex());
}

void GroupFlowFreqScaling::timeScalerChanged(int time)
{
    ScalerChanged(m_volume->currentIndex(), time);
}

void GroupFlowFreqScaling::ScalerChanged(int volume, int time)
{
    // The shown numbers keep their text; their base values follow the new units.
    maxFlowChanged(m_maxFlowEdit->text());
    minFlowChanged(m_minFlowEdit->text());
    emit sig_FlowScalerChanged(volume, time);
}

void GroupFlowFreqScaling::useForAllClicked()
{
    emit sig_setVolumePerTimeForAll(m_volume->currentIndex(), m_time->currentIndex());
}

void GroupFlowFreqScaling::setVolumeScaler(int volume, int time)
{
    m_volume->setCurrentIndex(volume);
    m_time->setCurrentIndex(time);
}

void GroupFlowFreqScaling::setMinFlow(float flow)
{
    m_minFlowEdit->setText(formatNumber(flow));
}

void GroupFlowFreqScaling::setMinFreq(float freq)
{
    m_minFreqEdit->setText(formatNumber(freq));
}

void GroupFlowFreqScaling::setFlowFreqScalingFromTarget(float minFreq, float maxFreq, float minFlow,
                                                        float maxFlow, int volumeUnitIndex,
                                                        int timeUnitIndex)
{
    // The edits show rounded numbers; the received values are kept exactly.
    const QSignalBlocker blockVolume(m_volume);
    const QSignalBlocker blockTime(m_time);
    const QSignalBlocker blockMinFlow(m_minFlowEdit);
    const QSignalBlocker blockMaxFlow(m_maxFlowEdit);
    const QSignalBlocker blockMinFreq(m_minFreqEdit);
    const QSignalBlocker blockMaxFreq(m_maxFreqEdit);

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
    m_minFreqEdit->setText(QString::number(double(minFreq), 'f', 0));
    m_maxFreqEdit->setText(QString::number(double(maxFreq), 'f', 0));

    m_minFreq = minFreq;
    m_maxFreq = maxFreq;
    m_minFlow = minFlow;
    m_maxFlow = maxFlow;
}
