#pragma once

#include <QGroupBox>

class MyLineEdit;
class QComboBox;
class QPushButton;

// "Flow Freq Scaling": which flows give the frequency output's lower and upper frequency.
// Flows are kept in the base unit; the edits show them in the chosen units.
class GroupFlowFreqScaling : public QGroupBox
{
    Q_OBJECT
public:
    explicit GroupFlowFreqScaling(const QString &title, QWidget *parent = nullptr);

    float minFreq() const { return m_minFreq; }
    float maxFreq() const { return m_maxFreq; }
    float minFlow() const { return m_minFlow; }
    float maxFlow() const { return m_maxFlow; }
    int volumeIndex() const;
    int timeIndex() const;

    static constexpr int kFreqMaxHz = 5000;

signals:
    void sig_FlowFreqScaling(float freqMin, float freqMax, float flowMin, float flowMax);
    void sig_FlowScalerChanged(int volume, int time);
    void sig_setVolumePerTimeForAll(int volume, int time);

public slots:
    void minFlowChanged(QString text);
    void maxFlowChanged(QString text);
    void minFreqChanged(QString text);
    void maxFreqChanged(QString text);
    void volumeScalerChanged(int volume);
    void timeScalerChanged(int time);
    void ScalerChanged(int volume, int time);
    void useForAllClicked();
    void setVolumeScaler(int volume, int time);
    void setMinFlow(float flow);
    void setMinFreq(float freq);
    void setFlowFreqScalingFromTarget(float minFreq, float maxFreq, float minFlow, float maxFlow,
                                      int volumeUnitIndex, int timeUnitIndex);

private:
    bool flowFromEdit(MyLineEdit *edit, float *base) const;
    bool freqFromEdit(MyLineEdit *edit, float *freq) const;
    void announce();

    MyLineEdit *m_minFreqEdit = nullptr;
    MyLineEdit *m_maxFreqEdit = nullptr;
    MyLineEdit *m_minFlowEdit = nullptr;
    MyLineEdit *m_maxFlowEdit = nullptr;
    QComboBox *m_volume = nullptr;
    QComboBox *m_time = nullptr;
    QPushButton *m_useForAll = nullptr;

    float m_minFreq = 0;
    float m_maxFreq = 0;
    float m_minFlow = 0;
    float m_maxFlow = 0;
};
