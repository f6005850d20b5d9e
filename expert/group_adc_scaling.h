#pragma once

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

// Two-point adjustment of one analog output: per point the wanted output value and the DAC code
// that a slider or spin box forces while the point is being adjusted.
class GroupADCScaling : public QGroupBox
{
    Q_OBJECT
public:
    explicit GroupADCScaling(const QString &title, QWidget *parent = nullptr);

    QString getLineEditTextUp() const;
    QString getLineEditTextLow() const;
    int getSpinBoxValueUp() const;
    int getSpinBoxValueLow() const;
    QString unitText() const;
    // Range of a row's slider and spin box.
    void setRangeUp(int low, int high);
    void setRangeLow(int low, int high);
    // Moves a row's slider (and so its spin box) to a code, announcing it like a user's move.
    void setCodeUp(int code);
    void setCodeLow(int code);
    // Ends an adjustment from outside, as if its button had been released.
    void resetStartButtons();

signals:
    void startClickedUp();
    void startClickedLow();
    void stopClicked();
    void lowerValueChanged(int code);
    void upperValueChanged(int code);

public slots:
    void startStopClickedUp(bool checked);
    void startStopClickedLow(bool checked);
    void onSliderLowerValueChanged(int value);
    void onSliderUpperValueChanged(int value);
    void onSpinBoxLowerValueChanged(int value);
    void onSpinBoxUpperValueChanged(int value);
    void sendlowerValueChanged();
    void sendUpperValueChanged();
    void setLabelVoltAmpere(int index);
    void setGainOffsetLabel(float gain, float offset);

private:
    struct Row {
        QLineEdit *value = nullptr;
        QLabel *unit = nullptr;
        QSpinBox *spin = nullptr;
        QSlider *slider = nullptr;
        QPushButton *button = nullptr;
    };

    Row makeRow(int gridRow, const char *suffix);
    void stopAll();

    Row m_lower;
    Row m_upper;
    QLabel *m_gain = nullptr;
    QLabel *m_offset = nullptr;
    int m_lastLower = 0;
    int m_lastUpper = 0;
};
