/*
 * Declares a group box for the temperature analog output: edits for the lower and upper output
 * value and for the temperatures tied to them, unit captions and a temperature unit combo. Text
 * reaches the four slots that take a QString. The float members hold what the getters return.
 * sig_TempVoltScaling carries all four values together, and sig_temperatureScalingChanged carries
 * a combo index.
 */
#pragma once

#include <QGroupBox>

class MyLineEdit;
class QComboBox;
class QLabel;

// "Temp Analog Output Scaling": the analog temperature output's lower and upper value (V or mA)
// and the temperatures that produce them. Temperatures are kept in degrees C.
class GroupTempAnalogScaling : public QGroupBox
{
    Q_OBJECT
public:
    explicit GroupTempAnalogScaling(const QString &title, QWidget *parent = nullptr);

    float minVolt() const { return m_minVolt; }
    float maxVolt() const { return m_maxVolt; }
    float minTemp() const { return m_minTemp; }
    float maxTemp() const { return m_maxTemp; }
    int temperatureUnitIndex() const;

    static constexpr double kOutputMax = 20.0;
    static constexpr double kTempLimit = 10000.0;

signals:
    void sig_TempVoltScaling(float minVolt, float maxVolt, float minTemp, float maxTemp);
    void sig_temperatureScalingChanged(int index);

public slots:
    void minTempChanged(QString text);
    void maxTempChanged(QString text);
    void minVoltChanged(QString text);
    void maxVoltChanged(QString text);
    void TemperatureSelectChanged(int index);
    void setGroupVisible(bool enabled);
    void changeLabelVolt(int index);
    void setTempVoltScalingFromTarget(float minVolt, float maxVolt, float minTemp, float maxTemp,
                                      float tempScaling);

private:
    bool tempFromEdit(MyLineEdit *edit, float *celsius) const;
    void announce();

    MyLineEdit *m_minVoltEdit = nullptr;
    MyLineEdit *m_maxVoltEdit = nullptr;
    MyLineEdit *m_minTempEdit = nullptr;
    MyLineEdit *m_maxTempEdit = nullptr;
    QLabel *m_minUnit = nullptr;
    QLabel *m_maxUnit = nullptr;
    QComboBox *m_unit = nullptr;

    // Getters return these members as stored, without conversion; each starts at 0 before any
    // value is set.
    float m_minVolt = 0;
    float m_maxVolt = 0;
    float m_minTemp = 0;
    float m_maxTemp = 0;
};
