/*
 * The frequency variant of FlowScalingGroup: the base class supplies the edits, unit lists and
 * stored values, and this class adds the integer limit, the "Use for all" button and a whole-hertz
 * display of loaded frequencies.
 */
#pragma once

#include "settings/flow_scaling_group.h"

class QPushButton;

// "Flow Freq Scaling": which flows give the frequency output's lower and upper frequency.
class GroupFlowFreqScaling : public FlowScalingGroup
{
    Q_OBJECT
public:
    explicit GroupFlowFreqScaling(const QString &title, QWidget *parent = nullptr);

    float minFreq() const { return minOutput(); }
    float maxFreq() const { return maxOutput(); }

    // Upper bound for the frequency validators and for the base class's clamp of the frequency
    // edits.
    static constexpr int kFreqMaxHz = 5000;

signals:
    void sig_FlowFreqScaling(float freqMin, float freqMax, float flowMin, float flowMax);
    // Carries the volume and time list indices current when "Use for all" is clicked.
    void sig_setVolumePerTimeForAll(int volume, int time);

public slots:
    void minFreqChanged(QString text);
    void maxFreqChanged(QString text);
    void useForAllClicked();
    void setMinFlow(float flow);
    void setMinFreq(float freq);
    void setFlowFreqScalingFromTarget(float minFreq, float maxFreq, float minFlow, float maxFlow,
                                      int volumeUnitIndex, int timeUnitIndex);

private:
    void announce() override;
    QString outputText(float value) const override;

    QPushButton *m_useForAll = nullptr;
};
