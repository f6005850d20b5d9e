/*
 * Holds a two-point scaling form: two output edits, two flow edits and volume and time unit lists.
 * Each edit's text change parses and clamps the text, converts a flow to the base unit with the
 * current unit indices, stores the result and lets the subclass announce it. The output edits are
 * connected by subclasses, which forward to minOutputEdited and maxOutputEdited. A unit change
 * re-derives both stored flows from the unchanged edit texts and then emits the new indices.
 * loadFromTarget writes the edits under signal blockers and then stores the received values, so a
 * load announces nothing and keeps the unrounded numbers.
 */
#include "settings/flow_scaling_group.h"

#include "calc/flow_units.h"
#include "settings/edit_values.h"
#include "widgets/my_line_edit.h"
#include "widgets/number_validators.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Decimal places the flow edits' validators accept.
constexpr int kFlowDecimals = 7;

} // namespace

FlowScalingGroup::FlowScalingGroup(const QString &title, const OutputSide &output, QWidget *parent)
    : QGroupBox(title, parent), m_outputMax(output.max)
{
    // Created in the order the keyboard focus walks them.
    m_minOutputEdit = new MyLineEdit(this);
    m_maxOutputEdit = new MyLineEdit(this);
    m_minFlowEdit = new MyLineEdit(this);
    m_maxFlowEdit = new MyLineEdit(this);
    m_minOutputEdit->setObjectName(QLatin1String(output.minEditName));
    m_maxOutputEdit->setObjectName(QLatin1String(output.maxEditName));
    m_minFlowEdit->setObjectName(QStringLiteral("leMinFlow"));
    m_maxFlowEdit->setObjectName(QStringLiteral("leMaxFlow"));
    // The validator's upper bound is the same kFlowEditMax that flowFromEdit clamps to, so typed
    // text and clamped values share one range.
    for (MyLineEdit *edit : {m_minFlowEdit, m_maxFlowEdit})
        edit->setValidator(new PlainDoubleValidator(0, kFlowEditMax, kFlowDecimals, edit));
    m_minUnit = new QLabel(output.unitLabel, this);
    m_maxUnit = new QLabel(output.unitLabel, this);

    m_volume = new QComboBox(this);
    m_volume->setObjectName(QStringLiteral("cbVolume"));
    m_volume->addItems(volumeUnitItems());
    m_time = new QComboBox(this);
    m_time->setObjectName(QStringLiteral("cbTime"));
    m_time->addItems(timeUnitItems());
    // Set before the connects below, so construction emits no scaler change; the volume list keeps
    // its first item, which addItems made current.
    m_time->setCurrentIndex(kTimeIndexMinute);

    auto *grid = new QGridLayout;
    grid->addWidget(m_minOutputEdit, 1, 0);
    grid->addWidget(m_minUnit, 1, 1);
    grid->addWidget(m_minFlowEdit, 1, 2);
    grid->addWidget(m_maxOutputEdit, 2, 0);
    grid->addWidget(m_maxUnit, 2, 1);
    grid->addWidget(m_maxFlowEdit, 2, 2);
    m_unitsRow = new QHBoxLayout;
    m_unitsRow->addWidget(m_volume);
    m_unitsRow->addWidget(new QLabel(QStringLiteral("/"), this));
    m_unitsRow->addWidget(m_time);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(m_unitsRow);

    // Only the flow edits and unit lists are wired here; the output edits' textChanged is
    // connected by each subclass.
    connect(m_minFlowEdit, &QLineEdit::textChanged, this, &FlowScalingGroup::minFlowChanged);
    connect(m_maxFlowEdit, &QLineEdit::textChanged, this, &FlowScalingGroup::maxFlowChanged);
    connect(m_volume, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FlowScalingGroup::volumeScalerChanged);
    connect(m_time, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FlowScalingGroup::timeScalerChanged);
}

int FlowScalingGroup::volumeIndex() const
{
    return m_volume->currentIndex();
}

int FlowScalingGroup::timeIndex() const
{
    return m_time->currentIndex();
}

// Text outside [0, kFlowEditMax] is clamped and written back by clampedEditValue, and the clamped
// number is taken in the currently shown units and converted to the base unit. On false *base
// keeps its old value and the caller announces nothing.
bool FlowScalingGroup::flowFromEdit(MyLineEdit *edit, float *base) const
{
    double value = 0;
    if (!clampedEditValue(edit, 0, kFlowEditMax, &value))
        return false;
    *base = flowEntryToBase(value, m_volume->currentIndex(), m_time->currentIndex());
    return true;
}

bool FlowScalingGroup::outputFromEdit(MyLineEdit *edit, float *output) const
{
    double value = 0;
    // m_outputMax is the OutputSide::max the subclass passed in, e.g. 20 for the analog group or
    // 5000 for the frequency group.
    if (!clampedEditValue(edit, 0, m_outputMax, &value))
        return false;
    *output = float(value);
    return true;
}

QString FlowScalingGroup::outputText(float value) const
{
    return formatNumber(value);
}

// The text argument is ignored and the edit is read again, which lets ScalerChanged call this with
// any text.
void FlowScalingGroup::minFlowChanged(QString)
{
    if (flowFromEdit(m_minFlowEdit, &m_minFlow))
        announce();
}

void FlowScalingGroup::maxFlowChanged(QString)
{
    if (flowFromEdit(m_maxFlowEdit, &m_maxFlow))
        announce();
}

void FlowScalingGroup::minOutputEdited()
{
    if (outputFromEdit(m_minOutputEdit, &m_minOutput))
        announce();
}

void FlowScalingGroup::maxOutputEdited()
{
    if (outputFromEdit(m_maxOutputEdit, &m_maxOutput))
        announce();
}

void FlowScalingGroup::volumeScalerChanged(int volume)
{
    ScalerChanged(volume, m_time->currentIndex());
}

void FlowScalingGroup::timeScalerChanged(int time)
{
    ScalerChanged(m_volume->currentIndex(), time);
}

// Each of the two calls may announce, so one unit change can announce up to twice before
// sig_FlowScalerChanged is emitted.
void FlowScalingGroup::ScalerChanged(int volume, int time)
{
    // The shown numbers keep their text; their base values follow the new units.
    maxFlowChanged(m_maxFlowEdit->text());
    minFlowChanged(m_minFlowEdit->text());
    emit sig_FlowScalerChanged(volume, time);
}

// Not blocked: each index that actually changes runs ScalerChanged. If both change,
// volumeScalerChanged emits (new volume, old time) first, and the time change then emits (new
// volume, new time).
void FlowScalingGroup::setVolumeScaler(int volume, int time)
{
    m_volume->setCurrentIndex(volume);
    m_time->setCurrentIndex(time);
}

void FlowScalingGroup::setOutputUnitLabel(const QString &unit)
{
    m_minUnit->setText(unit);
    m_maxUnit->setText(unit);
}

void FlowScalingGroup::loadFromTarget(float minOutput, float maxOutput, float minFlow, float maxFlow,
                                      int volumeUnitIndex, int timeUnitIndex)
{
    // The edits may show rounded numbers; the received values are kept exactly.
    const QSignalBlocker blockVolume(m_volume);
    const QSignalBlocker blockTime(m_time);
    const QSignalBlocker blockMinFlow(m_minFlowEdit);
    const QSignalBlocker blockMaxFlow(m_maxFlowEdit);
    const QSignalBlocker blockMinOutput(m_minOutputEdit);
    const QSignalBlocker blockMaxOutput(m_maxOutputEdit);

    // An index outside its list leaves that list unchanged, and -1 instead of the list's index is
    // passed to flowBaseToDisplay.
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
    m_minOutputEdit->setText(outputText(minOutput));
    m_maxOutputEdit->setText(outputText(maxOutput));

    // Stored after the texts, and while the edits are blocked, so no textChanged handler can
    // replace them with values parsed from rounded text.
    m_minOutput = minOutput;
    m_maxOutput = maxOutput;
    m_minFlow = minFlow;
    m_maxFlow = maxFlow;
}
