/*
 * Sets FlowScalingGroup up for the analog flow output: edit names, the "V = " label, a limit of
 * kOutputMax, validators with seven decimals and a stretch after the unit lists. The output edits'
 * textChanged goes through minVoltChanged or maxVoltChanged to the base class's clamp-and-store
 * path, and announce emits the four stored values as sig_FlowVoltScaling.
 */
#include "settings/group_flow_analog_scaling.h"

#include "settings/edit_values.h"
#include "widgets/my_line_edit.h"
#include "widgets/number_validators.h"

#include <QHBoxLayout>

namespace {

constexpr int kDecimals = 7;

} // namespace

GroupFlowAnalogScaling::GroupFlowAnalogScaling(const QString &title, QWidget *parent)
    : FlowScalingGroup(title, {"leMinVolt", "leMaxVolt", QStringLiteral("V = "), kOutputMax}, parent)
{
    setObjectName(QStringLiteral("grFlowAnalogScaling"));
    setToolTip(tr("Here you can adjust a offset to the device for analog Flow output"));

    // The validator uses the same kOutputMax that the base class clamps to, so typed and clamped
    // ranges agree.
    for (MyLineEdit *edit : {minOutputEdit(), maxOutputEdit()})
        edit->setValidator(new PlainDoubleValidator(0, kOutputMax, kDecimals, edit));
    unitsRow()->addStretch();

    connect(minOutputEdit(), &QLineEdit::textChanged, this, &GroupFlowAnalogScaling::minVoltChanged);
    connect(maxOutputEdit(), &QLineEdit::textChanged, this, &GroupFlowAnalogScaling::maxVoltChanged);
}

void GroupFlowAnalogScaling::announce()
{
    emit sig_FlowVoltScaling(minOutput(), maxOutput(), minFlow(), maxFlow());
}

void GroupFlowAnalogScaling::minVoltChanged(QString)
{
    minOutputEdited();
}

void GroupFlowAnalogScaling::maxVoltChanged(QString)
{
    maxOutputEdited();
}

// Only the labels change; the limit stays at kOutputMax whether the output shows V or mA, and the
// index is passed on unchanged.
void GroupFlowAnalogScaling::changeLabelVolt(int index)
{
    setOutputUnitLabel(analogOutputUnitLabel(index));
    emit sig_setLabelVoltAmpere(index);
}

void GroupFlowAnalogScaling::setFlowVoltScalingFromTarget(float minVolt, float maxVolt, float minFlow,
                                                          float maxFlow, int volumeUnitIndex,
                                                          int timeUnitIndex)
{
    // The load is silent: no sig_FlowVoltScaling follows it.
    loadFromTarget(minVolt, maxVolt, minFlow, maxFlow, volumeUnitIndex, timeUnitIndex);
}
