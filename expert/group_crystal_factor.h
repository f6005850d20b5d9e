#pragma once

#include "link/device_records.h"

#include <QGroupBox>
#include <QMetaObject>

#include <array>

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
    // The rows of the group, top to bottom; each indexes the table of corrections too.
    enum Row { Pt100, Frequency, Analog, RowCount };

    void start(Handler handler);
    // The steps of one correction; each step that fails has told the user why.
    void calculate(Row row, const qv__pc_link__live_data_t &live);
    bool measuredValue(Row row, const qv__pc_link__live_data_t &live, double *measured);
    bool nominalValue(Row row, double *nominal);
    // False when the stored value cannot be corrected and the user did not reset it; a reset
    // replaces `stored` for this calculation.
    bool storedValueUsable(Row row, double *stored);
    bool confirmWrite(Row row, double value);
    void writeCorrection(Row row, float value);
    QLineEdit *makeNominalEdit(const char *name);

    TargetLink *m_link = nullptr;
    TargetSet *m_targetSet = nullptr;
    // The reference each row is measured against, and the value it holds; indexed by Row.
    std::array<QLineEdit *, RowCount> m_nominals{};
    std::array<QLabel *, RowCount> m_results{};
};
