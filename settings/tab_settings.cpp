/*
 * Builds the settings page: creates its controls and child groups, places them in four
 * side-by-side columns, and wires each control and group to the page's slots and relay signals.
 * Signals the page emits on itself act as broadcasts: the hardware and calibration configuration
 * reach the page's own setters, the live run and the trend, and live data passes through the live
 * run to the trend. The rest restores the simulation panel once from live data, forwards
 * simulation stops and serves the project file buttons.
 */
#include "settings/tab_settings.h"

#include "calc/flow_units.h"
#include "calc/settings_rules.h"
#include "link/target_set.h"
#include "live/group_live_run.h"
#include "live/group_live_trend.h"
#include "live/group_simulation.h"
#include "settings/group_analog_temp_input.h"
#include "settings/group_flow_analog_scaling.h"
#include "settings/group_flow_freq_scaling.h"
#include "settings/group_temp_analog_scaling.h"
#include "settings/settings_log.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_boxes.h"
#include "widgets/my_line_edit.h"
#include "widgets/number_validators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSettingsColumnMaxWidth = 400;
constexpr int kLiveRunMinHeight = 550;
constexpr int kWarningIconPx = 18;
constexpr int kNumberEditMaxWidth = 80;
constexpr int kMinFreqMaxHz = 10000;
constexpr int kUpdateRateMaxMs = 10000;
constexpr double kTempOffsetLimit = 100.0;
constexpr int kTwoDecimals = 2;

// Positions, not texts, matter here: recomputeDisplaySettings passes the current index of this
// list into the display settings word, so reordering changes what is stored.
const QStringList kDigitsItems = {
    QStringLiteral("0"), QStringLiteral("0.1"), QStringLiteral("0.01"), QStringLiteral("0.001"),
    QStringLiteral("0.0001"), QStringLiteral("0.00001"), QStringLiteral("0.000001"),
    QStringLiteral("0.0000001")};

// displayRateAllowed and composeDisplaySettings get numbers that displayItemNumber reads from
// these texts, and displayRateAllowed also gets the index, so both the wording and the order
// count.
const QStringList kDisplayRateItems = {
    QStringLiteral("Display Off"), QStringLiteral("100 ms"), QStringLiteral("200 ms"),
    QStringLiteral("300 ms"), QStringLiteral("400 ms"), QStringLiteral("500 ms"),
    QStringLiteral("600 ms"), QStringLiteral("700 ms"), QStringLiteral("800 ms"),
    QStringLiteral("900 ms"), QStringLiteral("1000 ms"), QStringLiteral("1500 ms")};

// Sets an object name on each control so it can be located by name, for example with findChild,
// apart from the member pointers.
QComboBox *comboNamed(QWidget *parent, const char *name, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    return combo;
}

MyLineEdit *editNamed(QWidget *parent, const char *name)
{
    auto *edit = new MyLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// QOverload<int> names the int form of currentIndexChanged explicitly, so these member-pointer
// connects compile whether or not the signal has other overloads.
const auto kComboIndexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);

} // namespace

TabSettings::TabSettings(TargetSet *targetSet, TargetLink *link, QWidget *parent)
    : QWidget(parent), m_targetSet(targetSet), m_link(link)
{
    // Order matters: buildLayout places the widgets that buildControls created, and the connect
    // calls need every control and group pointer set, so they come last.
    buildControls();
    buildLayout();
    connectControls();
    connectGroups();

    // Until a configuration arrives the page shows "Basic": no temperature controls.
    m_tempAnalogScaling->setGroupVisible(false);
    // These repeat the Basic branch of CompensationChanged without calling it, so nothing is
    // written to the target set or emitted; the combos were filled before connectControls, so
    // their initial index changes reached no slot.
    m_analogTempInput->setEnabled(false);
    m_tempOffset->setEnabled(false);
    m_tempInput->setEnabled(false);
}

void TabSettings::buildControls()
{
    // Item order must match kCompensationBasic, kCompensationUvc and kCompensationTellarc, the
    // indices that the tooltips below and CompensationChanged rely on.
    m_compensation = comboNamed(this, "cbCompensation",
                                {QStringLiteral("Basic"), QStringLiteral("UVC"), QStringLiteral("Tellarc")});
    m_compensation->setItemData(kCompensationBasic, tr("Without Temperature Compensation"), Qt::ToolTipRole);
    m_compensation->setItemData(kCompensationUvc, tr("With Temperature Compensation (Universal Viscosity Curve)"),
                                Qt::ToolTipRole);
    m_compensation->setItemData(
        kCompensationTellarc, tr("Proprietary UVC correction method resulting in greatly improved low flow accuracy"),
        Qt::ToolTipRole);
    m_cubicSpline = new QCheckBox(tr("Cubic Spline"), this);
    m_cubicSpline->setObjectName(QStringLiteral("chkCubicSpline"));

    // Icon and text share one container so linearizationChanged can show or hide them together; it
    // stays hidden until Cubic Spline is checked.
    m_splineWarning = new QWidget(this);
    m_splineWarning->setObjectName(QStringLiteral("wSplineWarning"));
    auto *icon = new QLabel(m_splineWarning);
    icon->setFixedSize(kWarningIconPx, kWarningIconPx);
    // border-image with stretch scales the picture to fill the fixed 18 by 18 pixel label.
    icon->setStyleSheet(QStringLiteral("QLabel { border-image: url(:/warning.png) 0 0 0 0 stretch;}"));
    auto *warningRow = new QHBoxLayout(m_splineWarning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->addWidget(icon);
    warningRow->addWidget(new QLabel(tr("please check graph if you use cubic spline"), m_splineWarning));
    warningRow->addStretch();
    m_splineWarning->hide();

    m_minFreq = editNamed(this, "leMinFreq");
    m_minFreq->setValidator(new PlainIntValidator(0, kMinFreqMaxHz, m_minFreq));
    m_cutOff = editNamed(this, "leCutOff");
    // Typing is limited to two decimals within 0..kFlowEditMax, but intermediate text can still
    // reach textChanged, which is why cuttoffChanged parses the text itself.
    m_cutOff->setValidator(new PlainDoubleValidator(0, kFlowEditMax, kTwoDecimals, m_cutOff));
    m_cutOffVolume = comboNamed(this, "cbCutOffVolume", volumeUnitItems());
    m_cutOffTime = comboNamed(this, "cbCutOffTime", timeUnitItems());
    // Set before connectControls, so this starting unit stores nothing until a later change or a
    // recomputeDisplaySettings call.
    m_cutOffTime->setCurrentIndex(kTimeIndexMinute);
    m_updateRate = editNamed(this, "leUpdateRate");
    m_updateRate->setValidator(new PlainIntValidator(0, kUpdateRateMaxMs, m_updateRate));
    m_tempOffset = editNamed(this, "leTempOffset");
    // The limit applies to the number as typed in either unit; TempOffsetChanged converts a °F
    // value to Celsius only afterwards.
    m_tempOffset->setValidator(
        new PlainDoubleValidator(-kTempOffsetLimit, kTempOffsetLimit, kTwoDecimals, m_tempOffset));
    // Index 0 is °C and index 1 is °F; TempOffsetChanged and TempOffsetScalerChanged compare the
    // index with kTemperatureUnitFahrenheit, so the order must match that constant.
    m_tempOffsetUnit = comboNamed(this, "cbTempOffsetUnit", {QStringLiteral("°C"), QStringLiteral("°F")});
    // Both start empty; TempInputChanged reads the selected item's text and
    // cbCalibDataSelectChanged maps its index, so items added later must fit those lookups.
    m_tempInput = comboNamed(this, "cbTempInput", {});
    m_calibData = comboNamed(this, "cbCalibData", {});
    m_alpha = editNamed(this, "leAlpha");
    // Unlike PlainDoubleValidator, this keeps QDoubleValidator's default scientific notation and
    // unbounded range, so any number, exponent included, is accepted; only the locale is set.
    auto *anyNumber = new QDoubleValidator(m_alpha);
    anyNumber->setLocale(plainNumberLocale());
    m_alpha->setValidator(anyNumber);
    m_frcFactor = editNamed(this, "leFrcFactor");
    m_frcFactor->setValidator(new PlainIntValidator(m_frcFactor));
    m_significantDigits = comboNamed(this, "cbSignificantDigits", kDigitsItems);
    m_displayUpdateRate = comboNamed(this, "cbDisplayUpdateRate", kDisplayRateItems);

    m_codeLabel = new QLabel(QStringLiteral("Electronic CODE: "), this);
    m_codeLabel->setObjectName(QStringLiteral("lblCode"));
    m_loadProject = new QPushButton(tr("Load *.LIN Project"), this);
    m_loadProject->setObjectName(QStringLiteral("pbLoadProject"));
    m_loadProject->setToolTip(tr("Load from back-up"));
    m_saveProject = new QPushButton(tr("Save *.LIN Project"), this);
    m_saveProject->setObjectName(QStringLiteral("pbSaveProject"));
    m_saveProject->setToolTip(tr("Create back-up file"));

    m_flowFreqScaling = new GroupFlowFreqScaling(tr("Flow Freq Scaling"), this);
    m_flowAnalogScaling = new GroupFlowAnalogScaling(tr("Flow Analog Scaling"), this);
    m_tempAnalogScaling = new GroupTempAnalogScaling(tr("Temp Analog Output Scaling"), this);
    m_analogTempInput = new GroupAnalogTempInput(tr("Analog Temp Input"), this);
    // m_link is already set by the initializer list, so the live run and simulation groups get the
    // real link here.
    m_liveRun = new GroupLiveRun(tr("Live-RUN"), m_link, this);
    m_liveRun->setMinimumHeight(kLiveRunMinHeight);
    m_simulation = new GroupSimulation(tr("Input Simulation"), m_link, this);
    m_liveTrend = new GroupLiveTrend(tr("Live trend"), this);
}

void TabSettings::buildLayout()
{
    auto *grid = new QGridLayout;
    // The column is at most 400 pixels wide: long captions wrap instead of being cut.
    const auto label = [this](const QString &text) {
        auto *caption = new QLabel(text, this);
        caption->setWordWrap(true);
        return caption;
    };
    // Column 1 stays empty; controls start at column 2 with units in columns 3 and 4, and the long
    // combos span all three.
    grid->addWidget(label(tr("Compensation:")), 0, 0);
    grid->addWidget(m_compensation, 0, 2);
    grid->addWidget(m_cubicSpline, 0, 3, 1, 2);
    grid->addWidget(label(tr("Min. freq:")), 1, 0);
    grid->addWidget(m_minFreq, 1, 2);
    grid->addWidget(label(QStringLiteral("Hz")), 1, 3);
    grid->addWidget(label(tr("Cut Off:")), 2, 0);
    grid->addWidget(m_cutOff, 2, 2);
    grid->addWidget(m_cutOffVolume, 2, 3);
    grid->addWidget(m_cutOffTime, 2, 4);
    grid->addWidget(label(tr("Update Rate:")), 3, 0);
    grid->addWidget(m_updateRate, 3, 2);
    grid->addWidget(label(QStringLiteral("ms")), 3, 3);
    grid->addWidget(label(tr("Temp Offset:")), 4, 0);
    grid->addWidget(m_tempOffset, 4, 2);
    grid->addWidget(m_tempOffsetUnit, 4, 3);
    grid->addWidget(label(tr("Temp. Input:")), 5, 0);
    grid->addWidget(m_tempInput, 5, 2, 1, 3);
    // Kept letter for letter, misspelling included: the caption users and the translations know.
    grid->addWidget(label(tr("Calibrationa Data:")), 6, 0);
    grid->addWidget(m_calibData, 6, 2, 1, 3);
    grid->addWidget(label(tr("Alpha for Rh/St (default 0):")), 7, 0);
    grid->addWidget(m_alpha, 7, 2);
    grid->addWidget(label(tr("FRC Factor (default 24):")), 8, 0);
    grid->addWidget(m_frcFactor, 8, 2);
    grid->addWidget(label(tr("Display significant digits")), 9, 0);
    grid->addWidget(m_significantDigits, 9, 2, 1, 3);
    grid->addWidget(label(tr("Display update rate")), 10, 0);
    grid->addWidget(m_displayUpdateRate, 10, 2, 1, 3);

    // The labels are long and the column narrow: the numbers get the room they need, no more.
    for (MyLineEdit *edit : {m_minFreq, m_cutOff, m_updateRate, m_tempOffset, m_alpha, m_frcFactor})
        edit->setMaximumWidth(kNumberEditMaxWidth);
    // Only the caption column stretches, so spare width goes to the wrapping captions while the
    // capped edits keep their width.
    grid->setColumnStretch(0, 1);

    // A widget wraps the column because the 400 pixel cap needs setMaximumWidth, which a layout
    // alone does not offer.
    auto *settingsColumn = new QWidget(this);
    settingsColumn->setMaximumWidth(kSettingsColumnMaxWidth);
    auto *column = new QVBoxLayout(settingsColumn);
    column->addLayout(grid);
    column->addWidget(m_splineWarning);
    column->addWidget(m_codeLabel);
    auto *projectButtons = new QHBoxLayout;
    projectButtons->addWidget(m_loadProject);
    projectButtons->addWidget(m_saveProject);
    column->addLayout(projectButtons);
    // The stretch keeps the column's content at the top when the page is taller.
    column->addStretch();

    auto *scaling = new QVBoxLayout;
    scaling->addWidget(m_flowFreqScaling);
    scaling->addWidget(m_flowAnalogScaling);
    scaling->addWidget(m_tempAnalogScaling);
    scaling->addWidget(m_analogTempInput);
    scaling->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(settingsColumn);
    // Extra width is split evenly between the scaling groups and the live run; the capped settings
    // column and the right column stay at their preferred widths.
    layout->addLayout(scaling, 1);
    layout->addWidget(m_liveRun, 1);
    auto *rightColumn = new QVBoxLayout;
    rightColumn->addWidget(m_simulation);
    rightColumn->addWidget(m_liveTrend, 1);
    layout->addLayout(rightColumn);
}

void TabSettings::connectControls()
{
    connect(m_compensation, kComboIndexChanged, this, &TabSettings::CompensationChanged);
    connect(m_cubicSpline, &QCheckBox::toggled, this, &TabSettings::linearizationChanged);
    connect(m_tempInput, kComboIndexChanged, this, &TabSettings::TempInputChanged);
    connect(m_calibData, kComboIndexChanged, this, &TabSettings::cbCalibDataSelectChanged);
    // textChanged also fires on setText, so loading values into these edits runs the slots and
    // writes into the target set as well.
    connect(m_tempOffset, &QLineEdit::textChanged, this, &TabSettings::TempOffsetChanged);
    connect(m_tempOffsetUnit, kComboIndexChanged, this, &TabSettings::TempOffsetScalerChanged);
    connect(m_minFreq, &QLineEdit::textChanged, this, &TabSettings::minFreqChanged);
    connect(m_alpha, &QLineEdit::textChanged, this, &TabSettings::AlphaChanged);
    connect(m_frcFactor, &QLineEdit::textChanged, this, &TabSettings::AverageFreqinPeriodsChanged);
    connect(m_cutOff, &QLineEdit::textChanged, this, &TabSettings::cuttoffChanged);
    connect(m_cutOffVolume, kComboIndexChanged, this, &TabSettings::volumeScalerChanged);
    connect(m_cutOffTime, kComboIndexChanged, this, &TabSettings::timeScalerChanged);
    // Checked once per finished edit, not per keystroke, so updateRateChanged does not warn while
    // digits are still being typed.
    connect(m_updateRate, &QLineEdit::editingFinished, this, &TabSettings::updateRateChanged);
    connect(m_displayUpdateRate, kComboIndexChanged, this, &TabSettings::onDisplayUpdateRateChanged);
    connect(m_significantDigits, kComboIndexChanged, this,
            &TabSettings::onDisplaySignificantDigitsChanged);
    connect(m_loadProject, &QPushButton::clicked, this, &TabSettings::openProjectFile);
    connect(m_saveProject, &QPushButton::clicked, this, &TabSettings::writeToFile);
}

void TabSettings::connectGroups()
{
    // Units: a change in any of the three places moves the other two.
    connect(this, &TabSettings::sig_FlowScalerChanged, this, &TabSettings::FlowTypeChanged);
    // Together with the page's own sig_FlowScalerChanged, which ScalerChanged emits, both groups
    // feed FlowTypeChanged, whose m_synchronisingUnits flag stops the echoes from the lists it
    // sets.
    connect(m_flowFreqScaling, &GroupFlowFreqScaling::sig_FlowScalerChanged, this,
            &TabSettings::FlowTypeChanged);
    connect(m_flowAnalogScaling, &GroupFlowAnalogScaling::sig_FlowScalerChanged, this,
            &TabSettings::FlowTypeChanged);
    // The page's handler only moves the cut-off combos; when an index actually changes, its signal
    // runs through ScalerChanged into FlowTypeChanged like a user edit.
    connect(m_flowFreqScaling, &GroupFlowFreqScaling::sig_setVolumePerTimeForAll, this,
            &TabSettings::setVolumeScaler);
    connect(m_flowFreqScaling, &GroupFlowFreqScaling::sig_setVolumePerTimeForAll, m_flowAnalogScaling,
            &GroupFlowAnalogScaling::setVolumeScaler);

    connectGroupScalingRelays();
    connect(m_tempAnalogScaling, &GroupTempAnalogScaling::sig_TempVoltScaling, this,
            &TabSettings::sig_tempVoltScaling);
    // A unit chosen in the temperature output group moves the offset unit combo;
    // TempOffsetScalerChanged blocks that combo's signals, so the change does not loop back.
    connect(m_tempAnalogScaling, &GroupTempAnalogScaling::sig_temperatureScalingChanged, this,
            &TabSettings::TempOffsetScalerChanged);
    connect(m_analogTempInput, &GroupAnalogTempInput::sig_AIVList, this, &TabSettings::sig_AIVList);
    // One voltage/current index relabels both analog scaling groups.
    connect(this, &TabSettings::sig_setLabelVoltAmpere, m_flowAnalogScaling,
            &GroupFlowAnalogScaling::changeLabelVolt);
    connect(this, &TabSettings::sig_setLabelVoltAmpere, m_tempAnalogScaling,
            &GroupTempAnalogScaling::changeLabelVolt);

    // Broadcasts from the central widget: this page and the live run both follow them.
    connect(this, &TabSettings::sig_HWConfig, this, &TabSettings::setHWConfig);
    connect(this, &TabSettings::sig_CalibConfig, this, &TabSettings::setCalibConfig);
    connect(this, &TabSettings::sig_HWConfig, m_liveRun, &GroupLiveRun::setHWConfig);
    connect(this, &TabSettings::sig_CalibConfig, m_liveRun, &GroupLiveRun::setCalibConfig);
    // Signal to signal: live data becomes the live run's own sig_LiveData, which the connection
    // further down hands to the trend.
    connect(this, &TabSettings::sig_LiveData, m_liveRun, &GroupLiveRun::sig_LiveData);
    connect(this, &TabSettings::sig_ForceStopLiveRun, m_liveRun, &GroupLiveRun::StopLiveRun);
    connect(m_liveRun, &GroupLiveRun::sig_LiveRunStart, this, &TabSettings::sig_LiveRunStart);
    connect(m_liveRun, &GroupLiveRun::sig_LiveRunStop, this, &TabSettings::sig_LiveRunStop);
    connect(m_liveRun, &GroupLiveRun::sig_LiveRunStart, m_liveTrend, &GroupLiveTrend::liveRunStarted);
    connect(m_liveRun, &GroupLiveRun::sig_LiveRunStop, m_liveTrend, &GroupLiveTrend::liveRunStopped);
    connect(m_liveRun, &GroupLiveRun::sig_LiveData, m_liveTrend, &GroupLiveTrend::addLiveData);
    connect(this, &TabSettings::sig_CalibConfig, m_liveTrend, &GroupLiveTrend::setCalibConfig);

    connect(m_simulation, &GroupSimulation::sig_StartSimulation, this, &TabSettings::sig_StartSimulation);
    // Slots run in connection order, so the outward relay fires before SimulationStart sets up the
    // stop forwarding.
    connect(m_simulation, &GroupSimulation::sig_StartSimulation, this, &TabSettings::SimulationStart);
    connect(m_simulation, &GroupSimulation::sig_StopSimulation, this, &TabSettings::sig_StopSimulation);
    connect(this, &TabSettings::sig_simulationStoppedOnTarget, this, &TabSettings::SimulationStop);
}

void TabSettings::connectGroupScalingRelays()
{
    // Handles are kept so disconnectGroupScalingRelays cuts exactly these two relays and leaves
    // the groups' other connections to this page in place.
    m_flowFreqRelay = connect(m_flowFreqScaling, &GroupFlowFreqScaling::sig_FlowFreqScaling, this,
                              &TabSettings::sig_flowFreqScaling);
    m_flowVoltRelay = connect(m_flowAnalogScaling, &GroupFlowAnalogScaling::sig_FlowVoltScaling, this,
                              &TabSettings::sig_flowVoltScaling);
}

void TabSettings::disconnectGroupScalingRelays()
{
    // For a handle that is already disconnected or was never set, disconnect returns false and has
    // no effect.
    disconnect(m_flowFreqRelay);
    disconnect(m_flowVoltRelay);
}

// --- Live run, simulation and project file ---

void TabSettings::setForceSettingsFromTarget(qv__pc_link__live_data_t liveDataIN)
{
    qCDebug(lcSettings) << "setForceSettingsFromTarget:";
    m_simulation->setForceSettingsFromTarget(liveDataIN.forceState);
    // Only the first live data after a connection restores the panel.
    // Routed here through this page's own relay or by a string connection from any sender; a
    // member-pointer connection from another sender is that sender's to undo.
    disconnect(this, &TabSettings::sig_LiveData, this, &TabSettings::setForceSettingsFromTarget);
    // sender() is null when the slot is called directly; then only the member-pointer
    // self-connection above is dropped. Disconnecting a connection that no longer exists just
    // returns false.
    if (QObject *source = sender())
        disconnect(source, nullptr, this, SLOT(setForceSettingsFromTarget(qv__pc_link__live_data_t)));
}

void TabSettings::SimulationStart()
{
    // Qt::UniqueConnection keeps repeated starts from stacking copies, so each stop reported by
    // the target reaches the group once.
    connect(this, &TabSettings::sig_simulationStoppedOnTarget, m_simulation,
            &GroupSimulation::simulationStoppedOnTarget, Qt::UniqueConnection);
}

void TabSettings::SimulationStop()
{
}

void TabSettings::writeToFile()
{
    const QString fileName = FileDialogs::getSaveFileName(this, tr("Save Project File"), QString(),
                                                          tr("Project-File (*.lin)"));
    // An empty name ends the action without emitting anything.
    if (!fileName.isEmpty())
        emit sig_writeToProjectFile(fileName);
}

void TabSettings::openProjectFile()
{
    const QString fileName = FileDialogs::getOpenFileName(this, tr("Open Project File"), QString(),
                                                          tr("Project-File (*.lin)"));
    if (!fileName.isEmpty())
        openProjectFileNamed(fileName);
}

void TabSettings::openProjectFileNamed(const QString &path)
{
    // openProjectFile passes dialog picks through here too, so every path gets the same name
    // check; a rejected name shows the critical box and emits nothing.
    if (!isProjectFileName(path)) {
        MessageBoxes::critical(this, tr("Error"), tr("File is not a project File"));
        return;
    }
    // The page only announces the path; opening and reading the file are left to whatever receives
    // the signal.
    emit sig_OpenProjectFile(path);
}
