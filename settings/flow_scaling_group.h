#pragma once

#include <QGroupBox>

class MyLineEdit;
class QComboBox;
class QHBoxLayout;
class QLabel;

// Two-point scaling of an output driven by flow: an output value and the flow that produces it,
// at the lower and at the upper point. Flows are kept in the base unit; the edits show them in
// the chosen units. Subclasses own what the output is (its edits' limits, labels and signal).
class FlowScalingGroup : public QGroupBox
{
    Q_OBJECT
public:
    float minFlow() const { return m_minFlow; }
    float maxFlow() const { return m_maxFlow; }
    int volumeIndex() const;
    int timeIndex() const;

signals:
    void sig_FlowScalerChanged(int volume, int time);

public slots:
    void minFlowChanged(QString text);
    void maxFlowChanged(QString text);
    void volumeScalerChanged(int volume);
    void timeScalerChanged(int time);
    void ScalerChanged(int volume, int time);
    void setVolumeScaler(int volume, int time);

protected:
    struct OutputSide
    {
        const char *minEditName;
        const char *maxEditName;
        QString unitLabel; // between an output edit and its flow edit
        double max;        // larger entries are clamped to it
    };

    FlowScalingGroup(const QString &title, const OutputSide &output, QWidget *parent);

    float minOutput() const { return m_minOutput; }
    float maxOutput() const { return m_maxOutput; }
    MyLineEdit *minOutputEdit() const { return m_minOutputEdit; }
    MyLineEdit *maxOutputEdit() const { return m_maxOutputEdit; }
    MyLineEdit *minFlowEdit() const { return m_minFlowEdit; }
    // The unit lists' row: a subclass adds what follows them.
    QHBoxLayout *unitsRow() const { return m_unitsRow; }

    void setOutputUnitLabel(const QString &unit);
    // Take the output edit's value (clamped) and announce; unparsable text changes nothing.
    void minOutputEdited();
    void maxOutputEdited();
    // The edits show the values in the given units; the received values are kept exactly,
    // and nothing is announced.
    void loadFromTarget(float minOutput, float maxOutput, float minFlow, float maxFlow,
                        int volumeUnitIndex, int timeUnitIndex);

    // Emits the subclass's scaling signal with the four values.
    virtual void announce() = 0;
    // How a loaded output value is shown.
    virtual QString outputText(float value) const;

private:
    bool flowFromEdit(MyLineEdit *edit, float *base) const;
    bool outputFromEdit(MyLineEdit *edit, float *output) const;

    MyLineEdit *m_minOutputEdit = nullptr;
    MyLineEdit *m_maxOutputEdit = nullptr;
    MyLineEdit *m_minFlowEdit = nullptr;
    MyLineEdit *m_maxFlowEdit = nullptr;
    QLabel *m_minUnit = nullptr;
    QLabel *m_maxUnit = nullptr;
    QComboBox *m_volume = nullptr;
    QComboBox *m_time = nullptr;
    QHBoxLayout *m_unitsRow = nullptr;
    double m_outputMax = 0;

    float m_minOutput = 0;
    float m_maxOutput = 0;
    float m_minFlow = 0;
    float m_maxFlow = 0;
};
