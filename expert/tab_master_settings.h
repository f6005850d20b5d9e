/*
 * Declares the expert page widget, which holds the crystal factor, master code, LED mode and two
 * ADC scaling groups, one for flow and one for temperature. Each group is reachable through an
 * accessor, alongside the link and target set given to the constructor. The public scaling slots
 * each name one output and one point. The private helpers take the same choices as Output and
 * Point values, and group() maps an Output onto the flow or temperature group. m_adjusting and
 * m_lastCode are the page's own adjustment state.
 */
#pragma once

#include "link/device_records.h"

#include <QWidget>

#include <array>
#include <cstdint>

class GroupADCScaling;
class GroupCrystalFactor;
class GroupLEDMode;
class GroupMasterCode;
class TargetLink;
struct TargetSet;

// The expert (factory) page: crystal factors, master code, the two-point adjustment of both
// analog outputs' DACs and the LED mode.
class TabMasterSettings : public QWidget
{
    Q_OBJECT
public:
    // Both pointers are stored as given and handed back by link() and targetSet(); the default
    // parent is none.
    TabMasterSettings(TargetLink *link, TargetSet *targetSet, QWidget *parent = nullptr);

    TargetLink *link() const { return m_link; }
    TargetSet *targetSet() const { return m_targetSet; }
    GroupCrystalFactor *crystalFactorGroup() const { return m_crystal; }
    GroupMasterCode *masterCodeGroup() const { return m_masterCode; }
    GroupADCScaling *flowScalingGroup() const { return m_flow; }
    GroupADCScaling *tempScalingGroup() const { return m_temp; }
    GroupLEDMode *ledModeGroup() const { return m_led; }
    // Reports m_adjusting, which starts false.
    bool adjustmentActive() const { return m_adjusting; }

signals:
    void sig_LiveData(qv__pc_link__live_data_t liveDataIN);
    void sig_HWConfig(qv__pc_link__hardware_config_t hwConfigIN);
    void masterSettingsChanged(unsigned int code);
    void sig_setLabelVoltAmpere(int index);

public slots:
    void FlowAnalogScalingStartClickedUp();
    void FlowAnalogScalingStartClickedLow();
    void FlowAnalogScalingStopClicked();
    void TempAnalogScalingStartClickedUp();
    void TempAnalogScalingStartClickedLow();
    void TempAnalogScalingStopClicked();
    void FlowADCLowerChanged(int code);
    void FlowADCUpperChanged(int code);
    void TempADCLowerChanged(int code);
    void TempADCUpperChanged(int code);
    void FlowAnalogForce(uint32_t value, bool enable);
    void TempAnalogForce(uint32_t value, bool enable);
    void setUpGUIFunctionalCode(unsigned int code);
    // Receives a hardware configuration record, the same type sig_HWConfig carries.
    void setGainOffsetADCScalingFromHWConfig(qv__pc_link__hardware_config_t hwConfigIN);
    // Receives a live data record, the same type sig_LiveData carries.
    void setForceSettingsFromTarget(qv__pc_link__live_data_t liveDataIN);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The values 0 and 1 index the outer level of m_lastCode, so a third output would need a
    // larger array.
    enum Output { Flow = 0, Temp = 1 };
    // Indexes the inner level of m_lastCode; Lower is 0 and Upper is 1.
    enum Point { Lower = 0, Upper = 1 };

    // Any Output other than Flow yields the temperature group.
    GroupADCScaling *group(Output output) const { return output == Flow ? m_flow : m_temp; }
    bool connected() const;
    void setOthersEnabled(Output output, bool enabled);
    void startPoint(Output output, Point point);
    void codeChanged(Output output, Point point, int code);
    void stop(Output output);
    void save(Output output);
    bool sendForce(Output output, quint32 code, bool enable);

    TargetLink *m_link = nullptr;
    TargetSet *m_targetSet = nullptr;
    GroupCrystalFactor *m_crystal = nullptr;
    GroupMasterCode *m_masterCode = nullptr;
    GroupADCScaling *m_flow = nullptr;
    GroupADCScaling *m_temp = nullptr;
    GroupLEDMode *m_led = nullptr;
    bool m_adjusting = false;
    // The last code each code handler sent, by output and point.
    std::array<std::array<int, 2>, 2> m_lastCode{};
};
