#pragma once

#include "settings/flow_scaling_group.h"

// "Flow Analog Scaling": the analog flow output's lower and upper value (V or mA) and the flows
// that produce them.
class GroupFlowAnalogScaling : public FlowScalingGroup
{
    Q_OBJECT
public:
    explicit GroupFlowAnalogScaling(const QString &title, QWidget *parent = nullptr);

    float minVolt() const { return minOutput(); }
    float maxVolt() const { return maxOutput(); }

    static constexpr double kOutputMax = 20.0;

signals:
    void sig_FlowVoltScaling(float VoltMin, float VoltMax, float flowMin, float flowMax);
    void sig_setLabelVoltAmpere(int index);

public slots:
    void minVoltChanged(QString text);
    void maxVoltChanged(QString text);
    void changeLabelVolt(int index);
    void setFlowVoltScalingFromTarget(float minVolt, float maxVolt, float minFlow, float maxFlow,
                                      int volumeUnitIndex, int timeUnitIndex);

private:
    void announce() override;
};
