#pragma once

#include <QGroupBox>

class MyLineEdit;
class QComboBox;
class QLabel;

// "Flow Analog Scaling": the analog flow output's lower and upper value (V or mA) and the flows
// that produce them. Flows are kept in the base unit; the edits show them in the chosen units.
class GroupFlowAnalogScaling : public QGroupBox
{
    Q_OBJECT
public:
    explicit GroupFlowAnalogScaling(const QString &title, QWidget *parent = nullptr);

    float minVolt() const { return m_minVolt; }
    float maxVolt() const { return m_maxVolt; }
    float minFlow() const { return m_minFlow; }
    float maxFlow() const { return m_maxFlow; }
    int volumeIndex() const;
    int timeIndex() const;

    static constexpr double kOutputMax = 20.0;

signals:
    void sig_FlowVoltScaling(float VoltMin, float VoltMax, float flowMin, float flowMax);
    void sig_FlowScalerChanged(int volume, int time);
    void sig_setLabelVoltAmpere(int index);

public slots:
    void minFlowChanged(QString text);
    void maxFlowChanged(QString text);
    void minVoltChanged(QString text);
    void maxVoltChanged(QString text);
    void volumeScalerChanged(int volume);
    void timeScalerChanged(int time);
    void ScalerChanged(int volume, int time);
    void setVolumeScaler(int volume, int time);
    void changeLabelVolt(int index);
    void setFlowVoltScalingFromTarget(float minVolt, float maxVolt, float minFlow, float maxFlow,
                                      int volumeUnitIndex, int timeUnitIndex);

private:
    bool flowFromEdit(MyLineEdit *edit, float *base) const;
    bool outputFromEdit(MyLineEdit *edit, float *output) const;
    void announce();

    MyLineEdit *m_minVoltEdit = nullptr;
    MyLineEdit *m_maxVoltEdit = nullptr;
    MyLineEdit *m_minFlowEdit = nullptr;
    MyLineEdit *m_maxFlowEdit = nullptr;
    QLabel *m_minUnit = nullptr;
    QLabel *m_maxUnit = nullptr;
    QComboBox *m_volume = nullptr;
    QComboBox *m_time = nullptr;

    float m_minVolt = 0;
    float m_maxVolt = 0;
    float m_minFlow = 0;
    float m_maxFlow = 0;
};
