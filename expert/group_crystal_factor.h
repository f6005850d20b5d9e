#pragma once

#include "link/device_records.h"

#include <QGroupBox>
#include <QMetaObject>

class TargetLink;
class QLabel;
class QLineEdit;
struct TargetSet;

// "Input ADC Adjust - CrystalFactor": one-point corrections of the PT100, frequency and analog
// inputs from one live measurement of a known reference.
class GroupCrystalFactor : public QGroupBox
{
    Q_OBJECT
public:
    GroupCrystalFactor(const QString &title, TargetLink *link, TargetSet *targetSet, QWidget *parent = nullptr);

signals:
    void sig_LiveDataReceived(qv__pc_link__live_data_t liveDataIN);

public slots:
    void StartCrystalOhm();
    void StartCrystalFreq();
    void StartCrystalAnalogTempInput();
    void CalculateCrystalOhm(qv__pc_link__live_data_t liveDataIN);
    void CalculateCrystalFreq(qv__pc_link__live_data_t liveDataIN);
    void CalculateCrystalAnalogTempInput(qv__pc_link__live_data_t liveDataIN);
    void setCrystalFactorsFromHWConfig(qv__pc_link__hardware_config_t hwConfigIN);

private:
    using Handler = void (GroupCrystalFactor::*)(qv__pc_link__live_data_t);
    enum class Row { Pt100, Frequency, Analog };

    void start(Handler handler);
    void calculate(Row row, const qv__pc_link__live_data_t &live);
    // False when the stored value cannot be corrected and the user did not reset it; a reset
    // replaces `stored` for this calculation.
    bool storedValueUsable(Row row, double *stored);
    QLineEdit *makeNominalEdit(const char *name);

    TargetLink *m_link = nullptr;
    TargetSet *m_targetSet = nullptr;
    QLineEdit *m_ohm = nullptr;
    QLineEdit *m_frequency = nullptr;
    QLineEdit *m_analog = nullptr;
    QLabel *m_ohmFactor = nullptr;
    QLabel *m_frequencyPpm = nullptr;
    QLabel *m_analogFactor = nullptr;
};
