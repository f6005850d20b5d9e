#pragma once

#include "link/device_records.h"

#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <cstdint>

class GroupAnalogTempInput;
class GroupFlowAnalogScaling;
class GroupFlowFreqScaling;
class GroupLiveRun;
class GroupLiveTrend;
class GroupSimulation;
class GroupTempAnalogScaling;
class TargetLink;
class MyLineEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TargetSet;

// The "Settings" page: the target's measurement settings, its output scaling groups, the analog
// temperature input table, the live run and the input simulation. Edits land in the target set.
class TabSettings : public QWidget
{
    Q_OBJECT
public:
    TabSettings(TargetSet *targetSet, TargetLink *link, QWidget *parent = nullptr);

    GroupFlowFreqScaling *flowFreqScalingGroup() const { return m_flowFreqScaling; }
    GroupFlowAnalogScaling *flowAnalogScalingGroup() const { return m_flowAnalogScaling; }
    GroupTempAnalogScaling *tempAnalogScalingGroup() const { return m_tempAnalogScaling; }
    GroupAnalogTempInput *analogTempInputGroup() const { return m_analogTempInput; }
    GroupLiveRun *liveRunGroup() const { return m_liveRun; }
    GroupSimulation *simulationGroup() const { return m_simulation; }
    GroupLiveTrend *liveTrendGroup() const { return m_liveTrend; }
    // The file-name check and the announcement behind "Load *.LIN Project", without the dialog.
    void openProjectFileNamed(const QString &path);

signals:
    void sig_FlowScalerChanged(int volume, int time);
    void sig_flowType(uint32_t flowType);
    void sig_hybridActive(bool active);
    void CompLineSelect(bool basic);
    void sig_setLabelVoltAmpere(int index);

    // Relays of the scaling groups and the analog input table.
    void sig_flowFreqScaling(float freqMin, float freqMax, float flowMin, float flowMax);
    void sig_flowVoltScaling(float voltMin, float voltMax, float flowMin, float flowMax);
    void sig_tempVoltScaling(float voltMin, float voltMax, float tempMin, float tempMax);
    void sig_AIVList(qv__pc_link__ain_t_table_entry_t *table, uint32_t count);

    // The fields this page writes, announced for the central widget's setters as well.
    void sig_selectMethod(uint32_t method);
    void sig_minFreq(float minFreq);
    void sig_UpdateRate(float updateRate);
    void sig_TempOffset(float tempOffset);
    void sig_calibSource(uint32_t calibSource);
    void sig_alpha(float alpha);

    // Project file buttons.
    void sig_writeToProjectFile(QString fileName);
    void sig_OpenProjectFile(QString fileName);

    // Broadcasts relayed from the central widget to this page and its groups.
    void sig_HWConfig(qv__pc_link__hardware_config_t hwConfigIN);
    void sig_CalibConfig(qv__pc_link__calib_config_t calibConfigIN);
    void sig_LiveData(qv__pc_link__live_data_t liveDataIN);

    // Live run and simulation, relayed both ways.
    void sig_LiveRunStart();
    void sig_LiveRunStop();
    void sig_ForceStopLiveRun();
    void sig_StartSimulation();
    void sig_StopSimulation();
    void sig_simulationStoppedOnTarget(qv__pc_link__force_measurement_data_t forceData);

public slots:
    void setHWConfig(qv__pc_link__hardware_config_t hwConfigIN);
    void setCalibConfig(qv__pc_link__calib_config_t calibConfigIN);
    void setUpGUIFunctionalCode(unsigned int code);

    void CompensationChanged(int index);
    void linearizationChanged(bool checked);
    void TempInputChanged(int index);
    void cbCalibDataSelectChanged(int index);
    void TempOffsetChanged(QString text);
    void TempOffsetScalerChanged(int index);
    void minFreqChanged(QString text);
    void AlphaChanged(QString text);
    // Spelt as the page's peers know these slots ("FreqinPeriods", "cuttoff"): kept, not slips.
    void AverageFreqinPeriodsChanged(QString text);
    void cuttoffChanged(QString text);
    void volumeScalerChanged(int volume);
    void timeScalerChanged(int time);
    void ScalerChanged(int volume, int time);
    void updateRateChanged();
    void onDisplayUpdateRateChanged(int index);
    void onDisplaySignificantDigitsChanged(int index);
    void FlowTypeChanged(int volume, int time);
    void setVolumeScaler(int volume, int time);

    void setForceSettingsFromTarget(qv__pc_link__live_data_t liveDataIN);
    void SimulationStart();
    void SimulationStop();

    void writeToFile();
    void openProjectFile();

private:
    void buildControls();
    void buildLayout();
    void connectControls();
    void connectGroups();
    void connectGroupScalingRelays();
    void disconnectGroupScalingRelays();
    void applyFunctionCodeLists(unsigned int code);
    // False when it leaves the selection as it was.
    bool selectTemperatureInput(quint32 temperatureInput);
    void selectCalibSource(quint32 calibSource);
    void applyTemperatureInputEnables(const QString &itemText);
    // False when the word names a unit the lists lack: then the loaded value and word are kept.
    bool loadCutOff(quint32 displaySettings, float cutOffFlow);
    void loadDisplayLists(quint32 displaySettings);
    void recomputeDisplaySettings();
    void showUpdateRateWarning();

    TargetSet *m_targetSet = nullptr;
    TargetLink *m_link = nullptr;

    QComboBox *m_compensation = nullptr;
    QCheckBox *m_cubicSpline = nullptr;
    QWidget *m_splineWarning = nullptr;
    MyLineEdit *m_minFreq = nullptr;
    MyLineEdit *m_cutOff = nullptr;
    QComboBox *m_cutOffVolume = nullptr;
    QComboBox *m_cutOffTime = nullptr;
    MyLineEdit *m_updateRate = nullptr;
    MyLineEdit *m_tempOffset = nullptr;
    QComboBox *m_tempOffsetUnit = nullptr;
    QComboBox *m_tempInput = nullptr;
    QComboBox *m_calibData = nullptr;
    MyLineEdit *m_alpha = nullptr;
    MyLineEdit *m_frcFactor = nullptr;
    QComboBox *m_significantDigits = nullptr;
    QComboBox *m_displayUpdateRate = nullptr;
    QLabel *m_codeLabel = nullptr;
    QPushButton *m_loadProject = nullptr;
    QPushButton *m_saveProject = nullptr;

    GroupFlowFreqScaling *m_flowFreqScaling = nullptr;
    GroupFlowAnalogScaling *m_flowAnalogScaling = nullptr;
    GroupTempAnalogScaling *m_tempAnalogScaling = nullptr;
    GroupAnalogTempInput *m_analogTempInput = nullptr;
    GroupLiveRun *m_liveRun = nullptr;
    GroupSimulation *m_simulation = nullptr;
    GroupLiveTrend *m_liveTrend = nullptr;

    QMetaObject::Connection m_flowFreqRelay;
    QMetaObject::Connection m_flowVoltRelay;

    bool m_synchronisingUnits = false;
    int m_lastDisplayIndex = 0;
    float m_lastUpdateRate = 0;
};
