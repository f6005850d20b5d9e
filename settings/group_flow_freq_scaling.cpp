/*
 * Sets FlowScalingGroup up for the frequency output: whole-hertz validators up to kFreqMaxHz, the
 * "Hz = " label and a "Use for all" button in the unit row. Frequency edits forward to the base
 * class's clamp-and-store path, announce emits sig_FlowFreqScaling, and loaded frequencies are
 * shown without decimals. setMinFlow and setMinFreq change an edit's text unblocked, so they reach
 * the same handlers as typing does.
 */
#include "settings/group_flow_freq_scaling.h"

#include "calc/flow_units.h"
#include "widgets/my_line_edit.h"
#include "widgets/number_validators.h"

#include <QHBoxLayout>
#include <QPushButton>

GroupFlowFreqScaling::GroupFlowFreqScaling(const QString &title, QWidget *parent)
    : FlowScalingGroup(title, {"leMinFreq", "leMaxFreq", QStringLiteral("Hz = "), kFreqMaxHz}, parent)
{
    setObjectName(QStringLiteral("grFlowFreqScaling"));

    // The validator's upper bound is the kFreqMaxHz the base class also clamps to.
    for (MyLineEdit *edit : {minOutputEdit(), maxOutputEdit()})
        edit->setValidator(new PlainIntValidator(0, kFreqMaxHz, edit));
    m_useForAll = new QPushButton(tr("Use for all"), this);
    unitsRow()->addWidget(m_useForAll);

    connect(minOutputEdit(), &QLineEdit::textChanged, this, &GroupFlowFreqScaling::minFreqChanged);
    connect(maxOutputEdit(), &QLineEdit::textChanged, this, &GroupFlowFreqScaling::maxFreqChanged);
    connect(m_useForAll, &QPushButton::clicked, this, &GroupFlowFreqScaling::useForAllClicked);
}

void GroupFlowFreqScaling::announce()
{
    emit sig_FlowFreqScaling(minOutput(), maxOutput(), minFlow(), maxFlow());
}

// The frequency edits take whole hertz.
QString GroupFlowFreqScaling::outputText(float value) const
{
    // A loaded 49.6 shows as "50", while the stored value stays 49.6 because loadFromTarget keeps
    // the received numbers.
    return QString::number(double(value), 'f', 0);
}

void GroupFlowFreqScaling::minFreqChanged(QString)
{
    minOutputEdited();
}

void GroupFlowFreqScaling::maxFreqChanged(QString)
{
    maxOutputEdited();
}

void GroupFlowFreqScaling::useForAllClicked()
{
    // Sends the current list indices; nothing in this group changes when the button is pressed.
    emit sig_setVolumePerTimeForAll(volumeIndex(), timeIndex());
}

void GroupFlowFreqScaling::setMinFlow(float flow)
{
    // Not blocked: the new text runs minFlowChanged, which clamps it, reads it in the currently
    // chosen units, converts it to the base unit and announces.
    minFlowEdit()->setText(formatNumber(flow));
}

void GroupFlowFreqScaling::setMinFreq(float freq)
{
    // Not blocked: the new text runs minFreqChanged, which clamps it to [0, kFreqMaxHz], stores it
    // and announces.
    minOutputEdit()->setText(formatNumber(freq));
}

void GroupFlowFreqScaling::setFlowFreqScalingFromTarget(float minFreq, float maxFreq, float minFlow,
                                                        float maxFlow, int volumeUnitIndex,
                                                        int timeUnitIndex)
{
    loadFromTarget(minFreq, maxFreq, minFlow, maxFlow, volumeUnitIndex, timeUnitIndex);
}
