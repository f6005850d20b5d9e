/*
 * Builds the main window's content: the tab pages, a command column of large read/write buttons,
 * expert buttons, lamp labels and a Compare button, and the relays between the pages, the target
 * set and this widget. The constructor's order matters, because the layout and the wiring connect
 * to pages and buttons that must already exist. Data arriving on this widget's signals fans out to
 * the pages, and the pages' settings come back through one-line setters into the TargetSet.
 * Loading a project file pushes the loaded tables and configurations out through the same relays a
 * read uses. The expert and firmware pages are never tabs: keyboard shortcuts open them as
 * separate windows.
 */
#include "app/central_widget.h"

#include "app/compare_dialog.h"
#include "app/help_dialog.h"
#include "app/report_page.h"
#include "app/tab_firmware_update.h"
#include "expert/tab_can.h"
#include "expert/tab_master_settings.h"
#include "files/project_file.h"
#include "files/project_text.h"
#include "link/message_catalogue.h"
#include "link/target_set.h"
#include "services/app_log.h"
#include "settings/tab_settings.h"
#include "tables/tab_calibration_data.h"
#include "tables/tab_fluid_data.h"
#include "widgets/lamp_style.h"
#include "widgets/message_boxes.h"
#include "widgets/outcome_box.h"
#include "widgets/morvik_comm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTabWidgetMaxWidthPx = 1600;
constexpr int kLampMaxSizePx = 15;
constexpr int kCaptionFontPt = 15;
// The column: the three large buttons share its height, the empty label at its foot takes the rest.
constexpr int kLargeButtonStretch = 5;
// With three buttons at stretch 5 and the foot label at 4, any spare column height is shared 15:4
// between the buttons and the empty foot; the stretch-0 groups keep their size hint.
constexpr int kFootStretch = 4;
constexpr int kGapWidthPx = 10;
constexpr int kGapHeightPx = 30;
// "Read RAM", "Read INT", "Read EXT" (and the three writes) in one experts' group.
constexpr int kExpertGroupButtons = 3;
// Number of slots in each of the calibration and fluid table arrays, used when a loaded project is
// sent to the pages slot by slot.
constexpr int kTableCount = kTableSlotCount;

// Bold 15 pt Arial, shared by the tab bar and the three large buttons; each call builds a new
// QFont.
QFont captionFont()
{
    QFont font(QStringLiteral("Arial"), kCaptionFontPt);
    font.setBold(true);
    return font;
}

} // namespace

// Pages and buttons are created first, because buildLayout places them and the two wiring steps
// connect to them; reordering these calls would use null pointers.
CentralWidget::CentralWidget(TargetSet *targetSet, QWidget *parent, MorvikComm *link)
    : QWidget(parent), m_link(link), m_targetSet(targetSet)
{
    createPages();
    createButtons();
    buildLayout();
    wireButtons();
    wirePages();
}

CentralWidget::~CentralWidget()
{
    // The firmware page has no parent, so nothing else deletes it.
    delete m_firmware;
}

// Only the first four pages become tabs; the firmware and expert pages are built here but opened
// later by shortcut.
void CentralWidget::createPages()
{
    m_tabs = new QTabWidget(this);
    m_settings = new TabSettings(m_targetSet, m_link, this);
    m_calibration = new TabCalibrationData(m_link, this);
    m_fluid = new TabFluidData(m_link, this);
    m_can = new TabCAN(m_link, m_targetSet, this);
    // Created without a parent, so it becomes a top-level window of its own when shown, and the
    // destructor deletes it.
    m_firmware = new TabFirmwareUpdate(m_link, nullptr);
    // An open firmware window does not keep the application running after the main window closes.
    m_firmware->setAttribute(Qt::WA_QuitOnClose, false);
    m_masterSettings = new TabMasterSettings(m_link, m_targetSet, this);
    // A child placed in no layout would otherwise show at its parent's corner; it stays hidden
    // until openMasterSettingsPage turns it into a window.
    m_masterSettings->hide();

    m_tabs->setTabPosition(QTabWidget::North);
    m_tabs->tabBar()->setFont(captionFont());
    // Without scroll buttons every tab caption must fit within the width limit set below.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setMaximumWidth(kTabWidgetMaxWidthPx);
    m_tabs->addTab(m_settings, tr("Settings"));
    m_tabs->addTab(m_calibration, tr("Calibration Data"));
    m_tabs->addTab(m_fluid, tr("Fluid Data"));
    m_tabs->addTab(m_can, tr("CAN"));
}

void CentralWidget::createButtons()
{
    // Indexed by the Button enum, so the captions must stay in the enum's order; QT_TR_NOOP only
    // marks them for extraction, and tr() translates them below.
    const char *captions[ButtonCount] = {
        QT_TR_NOOP("READ"), QT_TR_NOOP("WRITE"), QT_TR_NOOP("WRITE Pickoff"),
        QT_TR_NOOP("Read RAM"), QT_TR_NOOP("Read INT"), QT_TR_NOOP("Read EXT"),
        QT_TR_NOOP("Write RAM"), QT_TR_NOOP("Write INT"), QT_TR_NOOP("Write EXT"),
        QT_TR_NOOP("F1 Help"), QT_TR_NOOP("PRINT pdf"),
    };
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i] = new QPushButton(tr(captions[i]), this);
    // The three large buttons expand vertically so that they share the column height by their
    // stretch.
    for (int i : {ButtonRead, ButtonWrite, ButtonWritePickoff}) {
        m_buttons[i]->setFont(captionFont());
        m_buttons[i]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    // MemoryRam is 1 and MemoryInternal is 3, so this covers all three memories, External (2)
    // included; slot 0 of each lamp array stays null.
    for (int id = MemoryRam; id <= MemoryInternal; ++id) {
        for (auto *lamps : {&m_readLamps, &m_writeLamps}) {
            auto *lamp = new QLabel(this);
            lamp->setMaximumSize(kLampMaxSizePx, kLampMaxSizePx);
            lamp->setMinimumSize(kLampMaxSizePx, kLampMaxSizePx);
            (*lamps)[id] = lamp;
            // Each lamp starts in the Undefined look.
            setLamp(*lamps, id, int(LampState::Undefined));
        }
    }
}

void CentralWidget::buildLayout()
{
    // Takes three consecutive Button values from `first`: ButtonReadRam gives RAM, INT, EXT reads,
    // and ButtonWriteRam gives the three writes. This depends on the enum order.
    const auto expertGroup = [this](Button first) {
        auto *group = new QGroupBox(tr("Experts only: "), this);
        auto *column = new QVBoxLayout(group);
        for (int i = first; i < first + kExpertGroupButtons; ++i)
            column->addWidget(m_buttons[i]);
        return group;
    };
    const auto statusGroup = [this](const QString &title, std::array<QLabel *, 4> &lamps) {
        auto *group = new QGroupBox(title, this);
        auto *grid = new QGridLayout(group);
        // Rows appear as RAM, Internal, External, while the ids run RAM 1, External 2, Internal 3;
        // each row's lamp is found by id, not by row.
        const std::pair<int, const char *> rows[] = {
            {MemoryRam, QT_TR_NOOP("RAM: ")},
            {MemoryInternal, QT_TR_NOOP("Internal:")},
            {MemoryExternal, QT_TR_NOOP("External")},
        };
        int row = 0;
        for (const auto &[id, caption] : rows) {
            grid->addWidget(new QLabel(tr(caption), group), row, 0);
            grid->addWidget(lamps[id], row, 1);
            ++row;
        }
        return group;
    };

    auto *column = new QVBoxLayout;
    column->addWidget(m_buttons[ButtonRead], kLargeButtonStretch);
    column->addWidget(m_buttons[ButtonWrite], kLargeButtonStretch);
    column->addWidget(m_buttons[ButtonWritePickoff], kLargeButtonStretch);
    column->addSpacerItem(new QSpacerItem(kGapWidthPx, kGapHeightPx));
    column->addWidget(expertGroup(ButtonReadRam), 0, Qt::AlignBottom);
    column->addWidget(statusGroup(tr("Read status: "), m_readLamps), 0, Qt::AlignTop);
    column->addSpacerItem(new QSpacerItem(kGapWidthPx, kGapHeightPx));
    column->addWidget(expertGroup(ButtonWriteRam), 0, Qt::AlignBottom);
    // The ten trailing blanks are the caption as users know it; kept.
    column->addWidget(statusGroup(tr("Write status:          "), m_writeLamps), 0, Qt::AlignTop);
    column->addWidget(m_buttons[ButtonHelp], 0, Qt::AlignBottom);
    column->addWidget(m_buttons[ButtonPrint], 0, Qt::AlignBottom);
    // Not part of m_buttons, so updateSequenceButtons enables it separately and checks it for
    // null, because it exists only after buildLayout.
    m_compareButton = new QPushButton(tr("Compare"), this);
    m_compareButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_compareButton->setToolTip(tr("What WRITE would change on the converter (Ctrl+D)"));
    connect(m_compareButton, &QPushButton::clicked, this, &CentralWidget::compareWithTarget);
    column->addWidget(m_compareButton, 0, Qt::AlignBottom);
    column->addWidget(new QLabel(this), kFootStretch);

    // Passing `this` installs the row as this widget's layout: the column on the left, the tabs on
    // the right.
    auto *row = new QHBoxLayout(this);
    row->addLayout(column);
    row->addWidget(m_tabs);
}

void CentralWidget::wireButtons()
{
    // The six expert buttons go straight to their single-memory sequences; the three large buttons
    // and Help and Print are wired in wirePages.
    connect(m_buttons[ButtonWriteInt], &QPushButton::clicked, this, &CentralWidget::internalWrite);
    connect(m_buttons[ButtonWriteExt], &QPushButton::clicked, this, &CentralWidget::externalWrite);
    connect(m_buttons[ButtonWriteRam], &QPushButton::clicked, this, &CentralWidget::RamWrite);
    connect(m_buttons[ButtonReadInt], &QPushButton::clicked, this, &CentralWidget::internalRead);
    connect(m_buttons[ButtonReadExt], &QPushButton::clicked, this, &CentralWidget::externalRead);
    connect(m_buttons[ButtonReadRam], &QPushButton::clicked, this, &CentralWidget::RamRead);
}

void CentralWidget::wirePages()
{
    connect(m_settings, &TabSettings::CompLineSelect, m_fluid, &QWidget::setDisabled);
    // The flag remembers why the fluid page is disabled, so that ConnectionLost re-enables it only
    // when the compensation setting is not holding it.
    connect(m_settings, &TabSettings::CompLineSelect, this, [this](bool held) { m_fluidHeldByCompensation = held; });
    // Emitted once at start, so the fluid page starts disabled and the flag set until the settings
    // page reports otherwise.
    emit m_settings->CompLineSelect(true);
    connect(m_settings, &TabSettings::sig_hybridActive, m_calibration, &TabCalibrationData::hybridActive);
    // While a firmware update runs, the tabs and the sequence buttons are held off through
    // catchReleaseTabs.
    connect(m_firmware, &TabFirmwareUpdate::sig_updateStart, this, &CentralWidget::catchReleaseTabs);
    connect(m_firmware, &TabFirmwareUpdate::sig_ForceStopLiveRun, m_settings, &TabSettings::sig_ForceStopLiveRun);
    connect(m_buttons[ButtonRead], &QPushButton::clicked, this, &CentralWidget::readTarget);
    connect(m_buttons[ButtonWrite], &QPushButton::clicked, this, &CentralWidget::WriteAllToTarget);
    connect(m_buttons[ButtonWritePickoff], &QPushButton::clicked, this, &CentralWidget::WriteToPickoff);

    wireSettingsPage();

    // Records that this widget receives fan out to the pages; sig_HWConfig also reaches the
    // settings and expert pages in wireSettingsPage.
    connect(this, &CentralWidget::sig_CalibData, m_calibration, &TabCalibrationData::sig_CalibData);
    connect(this, &CentralWidget::sig_FluidData, m_fluid, &TabFluidData::sig_FluidData);
    connect(this, &CentralWidget::sig_Calibconfig, m_fluid, &TabFluidData::sig_CalibConfig);
    connect(this, &CentralWidget::sig_Calibconfig, m_can, &TabCAN::sig_CalibConfig);
    connect(this, &CentralWidget::sig_HWConfig, m_can, &TabCAN::sig_HWConfig);
    connect(this, &CentralWidget::sig_HWConfig, m_fluid, &TabFluidData::sig_HwConfig);
    connect(this, &CentralWidget::sig_HWConfig, m_calibration, &TabCalibrationData::sig_HWConfig);
    connect(this, &CentralWidget::sig_Calibconfig, m_calibration, &TabCalibrationData::sig_CalibConfig);
    // Signal-to-signal connections: a page's request to fill the target set is passed upward
    // unchanged, under this widget's own signal.
    connect(m_fluid, &TabFluidData::sig_fillTargetSetWithFluidData, this, &CentralWidget::sig_fillTargetSetWithFluidData);
    connect(m_calibration, &TabCalibrationData::sig_fillTargetSetWithCalibData, this, &CentralWidget::sig_fillTargetSetWithCalibData);
    connect(m_calibration, &TabCalibrationData::sig_selectionCalibActive, this, &CentralWidget::setSelectionActiveCalib);
    connect(m_fluid, &TabFluidData::sig_selectionFluidActive, this, &CentralWidget::setSelectionActiveFluid);
    connect(this, &CentralWidget::sig_FWUpdateResponse, m_firmware, &TabFirmwareUpdate::sig_FWUpdateResponse);
    connect(m_firmware, &TabFirmwareUpdate::sig_showStatus, this, &CentralWidget::sig_showStatus);
    connect(m_buttons[ButtonHelp], &QPushButton::clicked, this, &CentralWidget::openHelpFile);
    connect(m_buttons[ButtonPrint], &QPushButton::clicked, this, &CentralWidget::printPDF);

    // Emitting sig_SetForceData arms a one-shot restore of the simulation panel from the next live
    // data.
    connect(this, &CentralWidget::sig_SetForceData, this, &CentralWidget::activateSigForce);

    // The shortcuts belong to this widget, so they work while its window is active.
    auto *expertKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), this);
    connect(expertKey, &QShortcut::activated, this, &CentralWidget::openMasterSettingsPage);
    auto *firmwareKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), this);
    connect(firmwareKey, &QShortcut::activated, this, &CentralWidget::openFirmwarePage);
}

void CentralWidget::wireSettingsPage()
{
    connect(m_settings, &TabSettings::sig_LiveRunStart, this, &CentralWidget::sig_LiveRunStart);
    connect(m_settings, &TabSettings::sig_LiveRunStop, this, &CentralWidget::sig_LiveRunStop);
    connect(this, &CentralWidget::sig_LiveData, m_settings, &TabSettings::sig_LiveData);
    // Live data also reaches the expert page, which can be open as a separate window.
    connect(this, &CentralWidget::sig_LiveData, m_masterSettings, &TabMasterSettings::sig_LiveData);
    connect(m_settings, &TabSettings::sig_StartSimulation, this, &CentralWidget::sig_StartSimulation);
    connect(m_settings, &TabSettings::sig_StopSimulation, this, &CentralWidget::sig_StopSimulation);
    connect(this, &CentralWidget::sig_simulationStoppedOnTarget, m_settings, &TabSettings::sig_simulationStoppedOnTarget);
    connect(this, &CentralWidget::sig_HWConfig, m_settings, &TabSettings::sig_HWConfig);
    connect(this, &CentralWidget::sig_HWConfig, m_masterSettings, &TabMasterSettings::sig_HWConfig);
    connect(this, &CentralWidget::sig_Calibconfig, m_settings, &TabSettings::sig_CalibConfig);

    // Each setting the page reports is written into the shared target set through the setters
    // below.
    connect(m_settings, &TabSettings::sig_selectMethod, this, &CentralWidget::setMethod);
    connect(m_settings, &TabSettings::sig_minFreq, this, &CentralWidget::setMinFreq);
    connect(m_settings, &TabSettings::sig_UpdateRate, this, &CentralWidget::setUpdateRate);
    connect(m_settings, &TabSettings::sig_TempOffset, this, &CentralWidget::setTempOffset);
    connect(m_settings, &TabSettings::sig_flowType, this, &CentralWidget::setFlowtypeSelection);
    connect(m_settings, &TabSettings::sig_calibSource, this, &CentralWidget::setCalibSource);
    connect(m_settings, &TabSettings::sig_AIVList, this, &CentralWidget::setAIVList);
    connect(m_settings, &TabSettings::sig_flowFreqScaling, this, &CentralWidget::setFlowFreqScaling);
    connect(m_settings, &TabSettings::sig_flowVoltScaling, this, &CentralWidget::setFlowVoltScaling);
    connect(m_settings, &TabSettings::sig_tempVoltScaling, this, &CentralWidget::setTempVoltScaling);
    connect(m_settings, &TabSettings::sig_alpha, this, &CentralWidget::setAlpha);
    connect(m_settings, &TabSettings::sig_writeToProjectFile, this, &CentralWidget::writeToProjectFile);
    connect(m_settings, &TabSettings::sig_OpenProjectFile, this, &CentralWidget::readFromProjectFile);
}

// ---- lamps ----

bool CentralWidget::setLamp(std::array<QLabel *, 4> &lamps, int id, int state)
{
    // Ids outside 1..3 and states outside Undefined..Failure are refused, so id 0 or 4 never
    // touches a lamp array slot; the :: reaches the free lamp-style function that this member's
    // name hides.
    if (id < MemoryRam || id > MemoryInternal || state < int(LampState::Undefined) || state > int(LampState::Failure))
        return false;
    ::setLamp(lamps[id], LampState(state));
    return true;
}

// The result is not used: an out-of-range id or state leaves the lamps unchanged without notice.
void CentralWidget::setStateRead(int ID, int state)
{
    setLamp(m_readLamps, ID, state);
}

void CentralWidget::setStateWrite(int ID, int state)
{
    setLamp(m_writeLamps, ID, state);
}

// Typed form of the same call, for the sequence code that works with LampState values.
void CentralWidget::showRead(int memory, LampState state)
{
    setStateRead(memory, int(state));
}

void CentralWidget::showWrite(int memory, LampState state)
{
    setStateWrite(memory, int(state));
}

int CentralWidget::readLampState(int id) const
{
    if (id < MemoryRam || id > MemoryInternal)
        return -1;
    // Reads the "lampState" property of the label; a label that never received the property gives
    // 0 through QVariant::toInt.
    return m_readLamps[id]->property("lampState").toInt();
}

int CentralWidget::writeLampState(int id) const
{
    if (id < MemoryRam || id > MemoryInternal)
        return -1;
    return m_writeLamps[id]->property("lampState").toInt();
}

const QLabel *CentralWidget::readLamp(int id) const
{
    // Null for ids outside 1..3, including the unused slot 0.
    return id >= MemoryRam && id <= MemoryInternal ? m_readLamps[id] : nullptr;
}

const QLabel *CentralWidget::writeLamp(int id) const
{
    return id >= MemoryRam && id <= MemoryInternal ? m_writeLamps[id] : nullptr;
}

// ---- target-set setters ----

void CentralWidget::setMethod(uint32_t methodIN) { m_targetSet->setMethod(methodIN); }
// These setters pass the value straight to the target set with no check of their own.
void CentralWidget::setSelectionActiveFluid(uint32_t activeIndex) { m_targetSet->setSelectionActiveFluid(activeIndex); }
void CentralWidget::setSelectionActiveCalib(uint32_t activeIndex) { m_targetSet->setSelectionActiveCalib(activeIndex); }
void CentralWidget::setAlpha(float alphaIN) { m_targetSet->setAlpha(alphaIN); }
void CentralWidget::setFlowtypeSelection(uint32_t flowTypeIN) { m_targetSet->setFlowtypeSelection(flowTypeIN); }
void CentralWidget::setTempOffset(float tempOffsetIN) { m_targetSet->setTempOffset(tempOffsetIN); }
void CentralWidget::setUpdateRate(float updateRateIN) { m_targetSet->setUpdateRate(updateRateIN); }
void CentralWidget::setMinFreq(float minFreqIN) { m_targetSet->setMinFreq(minFreqIN); }
void CentralWidget::setMinFlow(float minFlowLimitIN) { m_targetSet->setMinFlow(minFlowLimitIN); }
void CentralWidget::setCalibSource(uint32_t calibSourceIN) { m_targetSet->setCalibSource(calibSourceIN); }

void CentralWidget::setFlowFreqScaling(float freqmin, float freqmax, float flowmin, float flowmax)
{
    m_targetSet->setFlowFreqScaling(freqmin, freqmax, flowmin, flowmax);
}

void CentralWidget::setFlowVoltScaling(float Voltmin, float Voltmax, float flowmin, float flowmax)
{
    m_targetSet->setFlowVoltScaling(Voltmin, Voltmax, flowmin, flowmax);
}

void CentralWidget::setTempVoltScaling(float voltmin, float voltmax, float tempmin, float tempmax)
{
    m_targetSet->setTempVoltScaling(voltmin, voltmax, tempmin, tempmax);
}

void CentralWidget::setAIVList(qv__pc_link__ain_t_table_entry_t *aivTable, uint32_t nrEntriesIN)
{
    // A count above kAivEntryCount is refused before the target set sees it, since the || skips
    // the call; either refusal logs the same warning and shows nothing to the user.
    if (nrEntriesIN > uint32_t(kAivEntryCount) || !m_targetSet->setAIVList(aivTable, int(nrEntriesIN)))
        qCWarning(lcApp) << "analog input table refused:" << nrEntriesIN << "entries";
}

// ---- help, files, report ----

void CentralWidget::openHelpFile()
{
    // Created without a parent, so it opens as its own window, and each click opens another one.
    auto *help = new HelpDialog;
    // An open help window must not keep the tool running once the main window is closed.
    help->setAttribute(Qt::WA_QuitOnClose, false);
    // finished arrives when the dialog closes, and deleteLater frees it once control is back in
    // the event loop.
    connect(help, &HelpDialog::finished, help, &QObject::deleteLater);
    help->show();
}

void CentralWidget::writeToProjectFile(QString fileName)
{
    qCDebug(lcApp) << "writeToProjectFile" << fileName;
    // The whole target set is written; on failure the outcome's code picks the box title and its
    // text carries the detail.
    const ProjectFileResult result = saveProjectFile(*m_targetSet, fileName);
    if (result.ok) {
        qCInfo(lcApp).noquote() << "project saved to" << fileName;
        return;
    }
    qCWarning(lcApp).noquote() << "project not saved to" << fileName + QStringLiteral(":") << result.text;
    MessageBoxes::critical(this, OutcomeBox::projectFileTitle(result.code), OutcomeBox::text(result));
}

void CentralWidget::readFromProjectFile(QString fileName)
{
    qCDebug(lcApp) << "readFromProjectFile" << fileName;
    const ProjectFileResult result = loadProjectFile(*m_targetSet, fileName);
    // Three outcomes: loaded; not loaded with empty text, meaning the file held nothing, which is
    // only logged; and refused with text, which is also shown to the user.
    if (result.ok)
        qCInfo(lcApp).noquote() << "project loaded from" << fileName;
    else if (result.text.isEmpty())
        qCInfo(lcApp).noquote() << "project" << fileName << "holds nothing: the tool keeps what it had";
    else
        qCWarning(lcApp).noquote() << "project" << fileName << "refused:" << result.text;
    // On any failure the target set is treated as unchanged, and nothing is sent to the pages.
    if (!result.ok) {
        if (!result.text.isEmpty())
            MessageBoxes::critical(nullptr, OutcomeBox::projectFileTitle(result.code), OutcomeBox::text(result));
        return;
    }
    // The pages learn the loaded project as they learn a read: through the same relays. The
    // configuration goes out as loaded: a table page reports its old active index on the way.
    const qv__pc_link__calib_config_t loadedConfig = m_targetSet->calibConfig;
    // Every slot of both table arrays is sent, calibration before fluid, and only then the
    // hardware configuration and the calibration configuration.
    for (int slot = 0; slot < kTableCount; ++slot)
        emit sig_CalibData(m_targetSet->calibTables[slot]);
    for (int slot = 0; slot < kTableCount; ++slot)
        emit sig_FluidData(m_targetSet->fluidTables[slot]);
    emit sig_HWConfig(m_targetSet->hwConfig);
    // The copy taken before the table emissions goes out, not m_targetSet->calibConfig as it
    // stands after them.
    emit sig_Calibconfig(loadedConfig);
    // Time 0 keeps the hint in the status bar until another message replaces it.
    emit sig_showStatus(tr("Project loaded: Compare (Ctrl+D) shows what WRITE would change on the converter"), 0);
}

int CentralWidget::getFileIDfromLine(QString line)
{
    // Static forwarder to the free function of the same name; :: is needed because this member
    // hides it.
    return ::getFileIDfromLine(line);
}

void CentralWidget::openMasterSettingsPage()
{
    // The hidden child is turned into a top-level window on each call; raise and activateWindow
    // bring it to the front if it is already open.
    m_masterSettings->setWindowFlag(Qt::Window, true);
    m_masterSettings->setWindowTitle(tr("Expert settings"));
    m_masterSettings->show();
    m_masterSettings->raise();
    m_masterSettings->activateWindow();
}

void CentralWidget::openFirmwarePage()
{
    // Already top-level since createPages, so it only needs a title and to be brought to the
    // front.
    m_firmware->setWindowTitle(tr("Firmware update"));
    m_firmware->show();
    m_firmware->raise();
    m_firmware->activateWindow();
}

void CentralWidget::printPDF()
{
    // Always passes the same file name, so each print replaces the previous report of that name.
    printReportPage(QStringLiteral("test.pdf"));
}
