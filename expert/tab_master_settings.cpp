/*
 * Assembles the master-settings page from the crystal-factor, master-code, two DAC-scaling and
 * LED-mode groups, and drives the DAC adjustment. Received hardware configurations and live data
 * arrive as signals and fan out to the groups. An adjustment starts from a typed output value: an
 * estimated DAC code is forced on the target, the group's spin box is wired to resend each new
 * code, and the other groups are locked. Stopping unwires the spin box and ends the forcing. On
 * request it also turns the two adjusted points into a gain and offset, stored in the shared
 * hardware configuration and sent to the target. m_lastCode and m_adjusting carry state between
 * these calls.
 */
#include "expert/tab_master_settings.h"

#include "calc/dac_adjustment.h"
#include "calc/master_code.h"
#include "expert/expert_log.h"
#include "expert/group_adc_scaling.h"
#include "expert/group_crystal_factor.h"
#include "expert/group_led_mode.h"
#include "expert/group_master_code.h"
#include "link/message_catalogue.h"
#include "link/target_link.h"
#include "link/target_set.h"
#include "widgets/message_boxes.h"
#include "widgets/number_validators.h"
#include "widgets/request_refused.h"

#include <QCloseEvent>
#include <QGridLayout>

namespace {

// Indices handed to the groups' volt/ampere labels; unitIndex only ever returns one of these two.
constexpr int kUnitIndexVolt = 1;
constexpr int kUnitIndexCurrent = 2;

int unitIndex(quint32 masterCode)
{
    // For example, a master code with the current-output bit gives 2 (milliamperes); any other
    // code gives 1 (volts).
    return (masterCode & MasterCode::kCurrentOutput) ? kUnitIndexCurrent : kUnitIndexVolt;
}

} // namespace

TabMasterSettings::TabMasterSettings(TargetLink *link, TargetSet *targetSet, QWidget *parent)
    : QWidget(parent), m_link(link), m_targetSet(targetSet)
{
    setObjectName(QStringLiteral("TabMasterSettings"));
    m_crystal = new GroupCrystalFactor(tr("Input ADC Adjust - CrystalFactor"), link, targetSet, this);
    m_masterCode = new GroupMasterCode(tr("Master Code"), link, targetSet, this);
    m_flow = new GroupADCScaling(tr("DAC Flow Analog Output Adjust"), this);
    m_flow->setObjectName(QStringLiteral("groupFlowDac"));
    m_temp = new GroupADCScaling(tr("DAC Temperature Analog Output Adjust"), this);
    m_temp->setObjectName(QStringLiteral("groupTempDac"));
    m_led = new GroupLEDMode(tr("LED Mode Settings"), link, targetSet, this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_crystal, 0, 0);
    // The master-code group spans rows 0 and 1 of column 1.
    grid->addWidget(m_masterCode, 0, 1, 2, 1);
    grid->addWidget(m_flow, 1, 0);
    grid->addWidget(m_temp, 2, 0);
    grid->addWidget(m_led, 2, 1);
    grid->setRowStretch(3, 1);

    connect(this, &TabMasterSettings::sig_HWConfig, m_masterCode, &GroupMasterCode::setCodeFromTarget);
    connect(this, &TabMasterSettings::sig_HWConfig, m_crystal, &GroupCrystalFactor::setCrystalFactorsFromHWConfig);
    connect(this, &TabMasterSettings::sig_HWConfig, this, &TabMasterSettings::setGainOffsetADCScalingFromHWConfig);
    connect(this, &TabMasterSettings::sig_HWConfig, m_led, &GroupLEDMode::setLEDModefromTarget);
    connect(this, &TabMasterSettings::sig_LiveData, m_crystal, &GroupCrystalFactor::sig_LiveDataReceived);
    connect(this, &TabMasterSettings::sig_LiveData, this, &TabMasterSettings::setForceSettingsFromTarget);

    connect(m_masterCode, &GroupMasterCode::masterSettingsChanged, this, &TabMasterSettings::masterSettingsChanged);
    // A written master code re-labels both DAC groups through sig_setLabelVoltAmpere, just as a
    // received configuration does.
    connect(this, &TabMasterSettings::masterSettingsChanged, this, &TabMasterSettings::setUpGUIFunctionalCode);
    // Both outputs change between volts and milliamperes together; a stale unit would start the
    // other output's adjustment from a wrong estimate.
    connect(this, &TabMasterSettings::sig_setLabelVoltAmpere, m_flow, &GroupADCScaling::setLabelVoltAmpere);
    connect(this, &TabMasterSettings::sig_setLabelVoltAmpere, m_temp, &GroupADCScaling::setLabelVoltAmpere);

    connect(m_flow, &GroupADCScaling::startClickedUp, this, &TabMasterSettings::FlowAnalogScalingStartClickedUp);
    connect(m_flow, &GroupADCScaling::startClickedLow, this, &TabMasterSettings::FlowAnalogScalingStartClickedLow);
    connect(m_flow, &GroupADCScaling::stopClicked, this, &TabMasterSettings::FlowAnalogScalingStopClicked);
    connect(m_temp, &GroupADCScaling::startClickedUp, this, &TabMasterSettings::TempAnalogScalingStartClickedUp);
    connect(m_temp, &GroupADCScaling::startClickedLow, this, &TabMasterSettings::TempAnalogScalingStartClickedLow);
    connect(m_temp, &GroupADCScaling::stopClicked, this, &TabMasterSettings::TempAnalogScalingStopClicked);
}

bool TabMasterSettings::connected() const
{
    return m_link && m_link->isConnected();
}

void TabMasterSettings::FlowAnalogScalingStartClickedUp() { startPoint(Flow, Upper); }
void TabMasterSettings::FlowAnalogScalingStartClickedLow() { startPoint(Flow, Lower); }
void TabMasterSettings::FlowAnalogScalingStopClicked() { stop(Flow); }
void TabMasterSettings::TempAnalogScalingStartClickedUp() { startPoint(Temp, Upper); }
void TabMasterSettings::TempAnalogScalingStartClickedLow() { startPoint(Temp, Lower); }
void TabMasterSettings::TempAnalogScalingStopClicked() { stop(Temp); }

void TabMasterSettings::FlowADCLowerChanged(int code)
{
    qCDebug(lcExpert) << "ADC for Flow Lower Bit Offset:" << code;
    codeChanged(Flow, Lower, code);
}

void TabMasterSettings::FlowADCUpperChanged(int code)
{
    qCDebug(lcExpert) << "ADC for Flow Upper Bit Offset:" << code;
    codeChanged(Flow, Upper, code);
}

void TabMasterSettings::TempADCLowerChanged(int code)
{
    qCDebug(lcExpert) << "ADC for Temp Lower Bit Offset:" << code;
    codeChanged(Temp, Lower, code);
}

void TabMasterSettings::TempADCUpperChanged(int code)
{
    qCDebug(lcExpert) << "ADC for Temp Upper Bit Offset:" << code;
    codeChanged(Temp, Upper, code);
}

void TabMasterSettings::setOthersEnabled(Output output, bool enabled)
{
    m_crystal->setEnabled(enabled);
    m_masterCode->setEnabled(enabled);
    // Only the group not being adjusted is locked; the active one stays usable.
    group(output == Flow ? Temp : Flow)->setEnabled(enabled);
}

void TabMasterSettings::startPoint(Output output, Point point)
{
    GroupADCScaling *g = group(output);
    if (!connected()) {
        MessageBoxes::noConnection(this);
        g->resetStartButtons();
        return;
    }
    setOthersEnabled(output, false);
    bool parsed = false;
    const QString text = point == Upper ? g->getLineEditTextUp() : g->getLineEditTextLow();
    // plainNumberLocale decides the decimal separator; text it cannot read stops here, before
    // anything is sent.
    const double value = plainNumberLocale().toDouble(text, &parsed);
    if (!parsed) {
        MessageBoxes::critical(this, tr("Wrong Value"), tr("please insert a valid value "));
        g->resetStartButtons();
        // Nothing is being adjusted, so nothing needs the other groups locked.
        setOthersEnabled(output, true);
        return;
    }
    // Any unit text other than exactly "V" counts as current.
    const bool current = g->unitText() != QLatin1String("V");
    const int estimate = DacAdjustment::estimateCode(value, current);
    // codeRange derives the point's low and high limits from the estimate alone.
    const DacAdjustment::Range range = DacAdjustment::codeRange(estimate);
    if (point == Upper)
        g->setRangeUp(range.low, range.high);
    else
        g->setRangeLow(range.low, range.high);
    if (!sendForce(output, quint32(estimate), true)) {
        reportRefusedRequest(this);
        g->resetStartButtons();
        setOthersEnabled(output, true);
        return;
    }
    // Recorded before setCodeUp or setCodeLow, so the spin-box change that follows equals it and
    // codeChanged sends nothing.
    m_lastCode[output][point] = estimate;
    using Handler = void (TabMasterSettings::*)(int);
    static constexpr Handler handlers[2][2] = {
        {&TabMasterSettings::FlowADCLowerChanged, &TabMasterSettings::FlowADCUpperChanged},
        {&TabMasterSettings::TempADCLowerChanged, &TabMasterSettings::TempADCUpperChanged}};
    if (point == Upper) {
        // UniqueConnection keeps a single handler per signal however often start is clicked for
        // this point.
        connect(g, &GroupADCScaling::upperValueChanged, this, handlers[output][point], Qt::UniqueConnection);
        g->setCodeUp(estimate);
    } else {
        connect(g, &GroupADCScaling::lowerValueChanged, this, handlers[output][point], Qt::UniqueConnection);
        g->setCodeLow(estimate);
    }
    // Only a start that got as far as sending sets this, and stop offers to save only then.
    m_adjusting = true;
}

void TabMasterSettings::codeChanged(Output output, Point point, int code)
{
    int &last = m_lastCode[output][point];
    // The same code as the last one sent, including the estimate just forced, sends nothing.
    if (code == last)
        return;
    last = code;
    // last is updated even without a connection, so that code is not sent again after reconnecting
    // unless it changes.
    if (!connected())
        return;
    // A drag sends as fast as the target answers: only the newest code waits in the link's queue.
    if (!sendForce(output, quint32(qMax(code, 0)), true))
        reportRefusedRequest(this);
}

bool TabMasterSettings::sendForce(Output output, quint32 code, bool enable)
{
    // Value-initialised, so every field not set below goes out as zero, including the other
    // output's force flag and value.
    qv__pc_link__force_measurement_data_t force{};
    if (output == Flow) {
        force.flowDacForceEnable = enable ? 1 : 0;
        force.flowDacForceValue = code;
    } else {
        force.tempDacForceEnable = enable ? 1 : 0;
        force.tempDacForceValue = code;
    }
    // Returns false only when the link gives a negative result.
    return m_link->queueLatest(MSG_FORCE_MEASUREMENT_SET, &force) >= 0;
}

void TabMasterSettings::FlowAnalogForce(uint32_t value, bool enable)
{
    sendForce(Flow, value, enable);
}

void TabMasterSettings::TempAnalogForce(uint32_t value, bool enable)
{
    sendForce(Temp, value, enable);
}

void TabMasterSettings::stop(Output output)
{
    GroupADCScaling *g = group(output);
    // Both points are unwired before the forcing ends, so no late spin-box change sends a code
    // afterwards.
    disconnect(g, &GroupADCScaling::lowerValueChanged, this, nullptr);
    disconnect(g, &GroupADCScaling::upperValueChanged, this, nullptr);
    if (connected()) {
        // Replaces a code still waiting, and waits for room itself: the forcing always ends.
        const qv__pc_link__force_measurement_data_t none{};
        // A zeroed record has both outputs' force-enable flags at zero.
        if (m_link->queueLatest(MSG_FORCE_MEASUREMENT_SET, &none) < 0)
            reportRefusedRequest(this);
    }
    // Without a successful start there is nothing to save, and the other groups are either still
    // unlocked or were unlocked by startPoint.
    if (!m_adjusting)
        return;
    MessageBoxes::Request ask;
    ask.parent = this;
    ask.icon = QMessageBox::Question;
    ask.text = tr("want to save? ");
    ask.buttons = QMessageBox::Save | QMessageBox::Cancel;
    const bool saving = MessageBoxes::show(ask) == QMessageBox::Save;
    // Unlocked before saving, so the groups come back even when save reports a problem and returns
    // early.
    setOthersEnabled(output, true);
    if (saving)
        save(output);
    m_adjusting = false;
}

void TabMasterSettings::save(Output output)
{
    GroupADCScaling *g = group(output);
    const int lowerCode = g->getSpinBoxValueLow();
    const int upperCode = g->getSpinBoxValueUp();
    const QLocale c = plainNumberLocale();
    bool lowerOk = true;
    bool upperOk = true;
    // A point whose spin-box code is zero or less enters as value 0 without its text being read,
    // so that text cannot fail the save.
    const double lowerValue = lowerCode > 0 ? c.toDouble(g->getLineEditTextLow(), &lowerOk) : 0;
    const double upperValue = upperCode > 0 ? c.toDouble(g->getLineEditTextUp(), &upperOk) : 0;
    const DacAdjustment::GainOffset result = DacAdjustment::gainOffset(lowerValue, lowerCode, upperValue, upperCode);
    if (!lowerOk || !upperOk || !result.valid) {
        // Equal points would store an infinite gain or offset in the target's configuration.
        MessageBoxes::critical(this, tr("Wrong Value"),
                               tr("please insert a valid value ")
                                   + tr("\nThe two points give no usable gain and offset; nothing was saved."));
        return;
    }
    // The gain and offset stay in the target set even when sending below is not possible; any
    // later write of hwConfig, such as the master-code or LED-mode write, carries them.
    qv__pc_link__hardware_config_t &hw = m_targetSet->hwConfig;
    if (output == Flow) {
        hw.flowDacGain = result.gain;
        hw.flowDacOffset = result.offset;
    } else {
        hw.tempDacGain = result.gain;
        hw.tempDacOffset = result.offset;
    }
    g->setGainOffsetLabel(result.gain, result.offset);
    qCDebug(lcExpert) << (output == Flow ? "flow" : "temperature") << "DAC gain" << result.gain << "offset"
                      << result.offset;
    if (!connected()) {
        MessageBoxes::noConnection(this);
        return;
    }
    if (!m_link->hardwareConfigArrived()) {
        MessageBoxes::hardwareConfigMissing(this);
        return;
    }
    // Only the configuration is set here; unlike the master-code and LED writes, no flash store is
    // queued.
    if (m_link->queueRequest(MSG_HW_CONFIG_SET, &hw) < 0)
        reportRefusedRequest(this);
}

void TabMasterSettings::setUpGUIFunctionalCode(unsigned int code)
{
    emit sig_setLabelVoltAmpere(unitIndex(code));
}

void TabMasterSettings::setGainOffsetADCScalingFromHWConfig(qv__pc_link__hardware_config_t hwConfigIN)
{
    m_flow->setGainOffsetLabel(hwConfigIN.flowDacGain, hwConfigIN.flowDacOffset);
    m_temp->setGainOffsetLabel(hwConfigIN.tempDacGain, hwConfigIN.tempDacOffset);
    // Labels are set directly rather than through sig_setLabelVoltAmpere, from the same unitIndex.
    const int index = unitIndex(hwConfigIN.masterCode);
    m_flow->setLabelVoltAmpere(index);
    m_temp->setLabelVoltAmpere(index);
}

void TabMasterSettings::setForceSettingsFromTarget(qv__pc_link__live_data_t)
{
    qCDebug(lcExpert) << "setForceSettingsFromTarget:";
    // Disconnects itself, so only the first live data after construction reaches this slot.
    disconnect(this, &TabMasterSettings::sig_LiveData, this, &TabMasterSettings::setForceSettingsFromTarget);
}

void TabMasterSettings::closeEvent(QCloseEvent *event)
{
    // A DAC left forced would hold the output at the adjustment's code after the window is gone.
    m_flow->resetStartButtons();
    m_temp->resetStartButtons();
    // QWidget's handler accepts the event, so closing is never refused here.
    QWidget::closeEvent(event);
}
