#include "app/my_main_window.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/help_dialog.h"
#include "app/tab_firmware_update.h"
#include "link/message_catalogue.h"
#include "link/response_decoding.h"
#include "services/app_log.h"
#include "widgets/lamp_style.h"
#include "widgets/morvik_comm.h"

#include <QApplication>

#include <utility>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

static void initPelmarResources()
{
    Q_INIT_RESOURCE(pelmar);
}

namespace {

constexpr int kVersionMajor = PELMAR_VERSION_MAJOR;
constexpr int kVersionMinor = PELMAR_VERSION_MINOR;
constexpr int kVersionPatch = PELMAR_VERSION_PATCH;
constexpr int kStatusLampSizePx = 10;
constexpr int kSuccessMessageMs = 2000;
constexpr int kFailureMessageMs = 3000;
constexpr int kMaxBodyBytes = 1024;
constexpr int kCloseFlushTimeoutMs = 1000;

bool isConfigurationRead(unsigned int id)
{
    return id == responseId(MSG_HW_CONFIG_GET) || id == responseId(MSG_CALIB_CONFIG_GET)
        || id == responseId(MSG_CALIB_TABLE_GET) || id == responseId(MSG_FLUID_TABLE_GET);
}

} // namespace

myMainWindow::myMainWindow(QWidget *parent, const QStringList &extraPorts)
    : QMainWindow(parent)
{
    initPelmarResources();
    setWindowIcon(QIcon(QStringLiteral(":/morvik.ico")));

    m_reconnectDialog = new DialogReonnect(this);
    m_link = new MorvikComm(this, extraPorts);
    m_statusBar = new QStatusBar;
    m_centralWidget = new CentralWidget(&m_targetSet, this, m_link);

    m_simulationLamp = new QLabel;
    m_connectionLamp = new QLabel;
    m_liveRunLamp = new QLabel;

    m_scrollArea = new QScrollArea(this);
    clearTargetSet();
    m_scrollArea->setWidget(m_centralWidget);
    m_scrollArea->setWidgetResizable(true);
    setCentralWidget(m_scrollArea);

    buildStatusBar();
    wire();
}

myMainWindow::~myMainWindow()
{
    // Help windows have no parent; they go with the window they were opened from.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<HelpDialog *>(widget))
            delete widget;
    }
}

QString myMainWindow::versionText()
{
    return QStringLiteral("V") + QString::number(kVersionMajor) + QLatin1Char('.')
        + QString::number(kVersionMinor) + QLatin1Char('.') + QString::number(kVersionPatch);
}

void myMainWindow::buildStatusBar()
{
    auto *version = new QLabel(versionText());
    version->setContentsMargins(4, 0, 8, 0);
    const auto lampGroup = [](const QString &caption, QLabel *lamp) {
        setLamp(lamp, LampState::Undefined);
        lamp->setFixedSize(kStatusLampSizePx, kStatusLampSizePx);
        auto *group = new QGroupBox;
        auto *row = new QHBoxLayout(group);
        row->setContentsMargins(4, 0, 4, 0);
        row->addWidget(new QLabel(caption, group));
        row->addWidget(lamp);
        return group;
    };
    m_statusBar->addPermanentWidget(lampGroup(tr("Simulation: "), m_simulationLamp));
    m_statusBar->addPermanentWidget(lampGroup(tr("Connection: "), m_connectionLamp));
    m_statusBar->addPermanentWidget(lampGroup(tr("RUN-Live: "), m_liveRunLamp));
    m_statusBar->addPermanentWidget(version);
    setStatusBar(m_statusBar);
}

void myMainWindow::wire()
{
    CentralWidget *central = m_centralWidget;
    connect(central, &CentralWidget::sig_LiveRunStart, this, &myMainWindow::startTimerLiveRunLED);
    connect(central, &CentralWidget::sig_LiveRunStop, this, &myMainWindow::stopTimerLiveRunLED);
    connect(central, &CentralWidget::sig_StartSimulation, this, &myMainWindow::startTimerSimulationLED);
    connect(central, &CentralWidget::sig_StopSimulation, this, &myMainWindow::stopTimerSimulationLED);
    connect(m_link, &MorvikComm::sig_ConnectionChanged, this, &myMainWindow::communicationChanged);
    connect(m_link, &MorvikComm::sig_DataReceived, this, &myMainWindow::DataReceived);
    connect(this, &myMainWindow::sig_LiveData, central, &CentralWidget::sig_LiveData);
    connect(this, &myMainWindow::sig_HWConfig, central, &CentralWidget::sig_HWConfig);
    connect(this, &myMainWindow::sig_CalibData, central, &CentralWidget::sig_CalibData);
    connect(this, &myMainWindow::sig_FluidData, central, &CentralWidget::sig_FluidData);
    connect(this, &myMainWindow::sig_CalibConfig, central, &CentralWidget::sig_Calibconfig);
    connect(this, &myMainWindow::sig_simulationStoppedOnTarget, central, &CentralWidget::sig_simulationStoppedOnTarget);
    connect(central, &CentralWidget::sig_setState, this, &myMainWindow::setState);
    connect(central, &CentralWidget::sig_fillTargetSetWithFluidData, this, &myMainWindow::setTargetFluidTable);
    connect(central, &CentralWidget::sig_fillTargetSetWithCalibData, this, &myMainWindow::setTargetCalibTable);
    connect(central, &CentralWidget::sig_fillTargetSetWithCalibConfig, this, &myMainWindow::setTargetCalibConfig);
    connect(central, &CentralWidget::sig_fillTargetSetWithHwConfig, this, &myMainWindow::setTargetHwConfig);
    connect(this, &myMainWindow::sig_forceRead, central, &CentralWidget::readTarget);
    connect(m_reconnectDialog, &DialogReonnect::sig_forceRead, central, &CentralWidget::readTarget);
    connect(this, &myMainWindow::sig_FWUpdateResponse, central, &CentralWidget::sig_FWUpdateResponse);
    connect(central, &CentralWidget::sig_showStatus, this, &myMainWindow::showStatus);
    // Problems of the port search (for example a port without permission) are named here.
    // A port's reason waits while a failure's timed message (a write cut off) is showing, so the user
    // reads why the write failed first; it comes once that message is gone.
    auto pendingPortText = std::make_shared<QString>();
    connect(m_link, &MorvikComm::sig_PortMessage, this, [this, pendingPortText](const QString &text) {
        if (!m_timedMessage.isEmpty() && m_statusBar->currentMessage() == m_timedMessage) {
            *pendingPortText = text;
            return;
        }
        showStatus(text, 0);
    });
    // While searching, the status bar says where the search looks, so an empty bar never means "nothing
    // happens". It takes an empty bar or its own earlier words only: a failure's message (a write cut
    // off, a port's reason) stays, and the search's words come back once that message is gone.
    auto searchText = std::make_shared<QString>();
    connect(m_link, &MorvikComm::sig_SearchStatus, this, [this, searchText](const QString &text) {
        const QString shown = m_statusBar->currentMessage();
        const bool ours = shown.isEmpty() || shown == *searchText;
        *searchText = text;
        if (m_link->connected() != 1 && ours)
            showStatus(text, 0);
    });
    connect(m_statusBar, &QStatusBar::messageChanged, this, [this, searchText, pendingPortText](const QString &text) {
        if (!text.isEmpty())
            return;
        m_timedMessage.clear();
        if (!pendingPortText->isEmpty()) {
            showStatus(std::exchange(*pendingPortText, QString()), 0);
            return;
        }
        if (m_link->connected() != 1 && !searchText->isEmpty())
            showStatus(*searchText, 0);
    });
}

// ---- target set ----

void myMainWindow::clearTargetSet() { m_targetSet.clearTargetSet(); }
void myMainWindow::setTargetCalibConfig(qv__pc_link__calib_config_t calibConfigIN) { m_targetSet.setTargetCalibConfig(calibConfigIN); }
void myMainWindow::setTargetHwConfig(qv__pc_link__hardware_config_t hwConfigIN) { m_targetSet.setTargetHwConfig(hwConfigIN); }
void myMainWindow::setIDData(qv__pc_link__get_id_data_t idDataIN) { m_targetSet.setIDData(idDataIN); }
void myMainWindow::setState(uint stateIN) { m_sequenceState = stateIN; }

void myMainWindow::setTargetCalibTable(qv__pc_link__calib_table_t calibTableIN)
{
    if (!m_targetSet.setTargetCalibTable(calibTableIN))
        qCWarning(lcApp) << "calibration table with slot index" << calibTableIN.curveIndex << "ignored";
}

void myMainWindow::setTargetFluidTable(qv__pc_link__fluid_table_t fluidTableIN)
{
    if (!m_targetSet.setTargetFluidTable(fluidTableIN))
        qCWarning(lcApp) << "fluid table with slot index" << fluidTableIN.fluidIndex << "ignored";
}

// ---- lamps ----

void myMainWindow::setLEDLiveRun(bool on)
{
    setLamp(m_liveRunLamp, on ? LampState::Success : LampState::Undefined);
}

void myMainWindow::setLEDSimulation(bool on)
{
    setLamp(m_simulationLamp, on ? LampState::Success : LampState::Undefined);
}

void myMainWindow::startTimerLiveRunLED() { setLEDLiveRun(true); }
void myMainWindow::stopTimerLiveRunLED() { setLEDLiveRun(false); }
void myMainWindow::startTimerSimulationLED() { setLEDSimulation(true); }
void myMainWindow::stopTimerSimulationLED() { setLEDSimulation(false); }

int myMainWindow::connectionLampState() const { return m_connectionLamp->property("lampState").toInt(); }
int myMainWindow::liveRunLampState() const { return m_liveRunLamp->property("lampState").toInt(); }
int myMainWindow::simulationLampState() const { return m_simulationLamp->property("lampState").toInt(); }

void myMainWindow::communicationChanged(int connected)
{
    // A store cut off by a loss is never answered: a state left at "store pending" would keep the
    // next plain write's acknowledgements from ever enabling the widget again.
    if (connected == 0 || connected == 1)
        m_sequenceState = 0;
    if (connected == 1) {
        qCDebug(lcApp) << "ConnectionStatus changed to connected";
        setLamp(m_connectionLamp, LampState::Success);
        qCDebug(lcApp) << "sig_SetForceData()";
        emit m_centralWidget->sig_SetForceData();
    } else if (connected == 0) {
        qCDebug(lcApp) << "ConnectionStatus changed to disconnected";
        setLamp(m_connectionLamp, LampState::Failure);
        m_statusBar->clearMessage();
        m_shownIdentity.clear();
        m_centralWidget->ConnectionLost();
        if (m_centralWidget->writeCutOffByLoss())
            showStatus(tr("Write not completed: connection to the target lost"), kFailureMessageMs);
        if (m_closing)
            QTimer::singleShot(0, this, &QWidget::close);
    }
}

// ---- response dispatch ----

void myMainWindow::showStatus(const QString &text, int ms)
{
    m_timedMessage = ms > 0 ? text : QString();
    m_statusBar->showMessage(text, ms);
}

void myMainWindow::enableCentral()
{
    m_centralWidget->setEnabled(true);
    m_sequenceState = 0;
}

void myMainWindow::setArrowCursor()
{
    // Drop every pending override: the arrow is the application's normal cursor.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void myMainWindow::DataReceived(unsigned int id, unsigned char *body)
{
    // The link's body buffer is only valid during this call: copy first.
    const int length = bodyLength(id);
    if (length < 0 || length > kMaxBodyBytes || !isResponseId(id) || (length > 0 && !body))
        return;
    std::array<unsigned char, kMaxBodyBytes> copy{};
    std::memcpy(copy.data(), body, size_t(length));
    const unsigned char *data = copy.data();
    // A read-back after a write (or for a comparison) never touches the working copy.
    if (m_centralWidget->takeReadBack(id, data))
        return;

    // The firmware update's backup reads into its own set; the working copy and the pages keep
    // what the user has, edits included.
    if (isConfigurationRead(id) && m_centralWidget->firmwarePage()->readsConfiguration()) {
        qCDebug(lcApp).noquote() << messageName(id) << "belongs to the firmware update's backup";
        return;
    }

    switch (id) {
    case responseId(MSG_GET_LIVE_DATA):
        qCDebug(lcResponseTrace).noquote() << messageName(id);
        m_liveData = recordFromBytes<qv__pc_link__live_data_t>(data);
        showStatus(tr("Live-Data received"), kSuccessMessageMs);
        emit sig_LiveData(m_liveData);
        break;
    case responseId(MSG_FORCE_MEASUREMENT_SET):
        m_forceData = recordFromBytes<qv__pc_link__force_measurement_data_t>(data);
        // Only the echo of the all-zero record ends a pending close: an earlier forcing's echo
        // may still be on its way.
        if (m_closing && std::all_of(data, data + length, [](unsigned char b) { return b == 0; }))
            QTimer::singleShot(0, this, &QWidget::close);
        if (m_forceData.freqForceEnable == 0 && m_forceData.tempForceEnable == 0
            && m_forceData.viscForceEnable == 0 && m_forceData.densForceEnable == 0) {
            emit sig_simulationStoppedOnTarget(m_forceData);
            showStatus(tr("Simulation stopped"), kSuccessMessageMs);
        } else {
            emit sig_forceDataAck(m_forceData);
            showStatus(tr("Simulation started"), kSuccessMessageMs);
        }
        break;
    case responseId(MSG_GET_ID):
        handleIdentification(data);
        break;
    case responseId(MSG_HW_CONFIG_GET):
        handleHardwareConfig(data);
        break;
    case responseId(MSG_HW_CONFIG_SET):
        handleWriteAck(id, data, tr("HW-Config to RAM"));
        break;
    case responseId(MSG_CALIB_TABLE_GET): {
        qCDebug(lcResponseTrace).noquote() << messageName(id);
        const auto table = recordFromBytes<qv__pc_link__calib_table_t>(data);
        if (!decodeResponse(id, data, m_targetSet).stored) {
            qCWarning(lcApp) << "calibration table with slot index" << table.curveIndex << "ignored";
            break;
        }
        emit sig_CalibData(m_targetSet.calibTables[table.curveIndex]);
        enableCentral();
        showStatus(tr("Calib-Table received"), kSuccessMessageMs);
        m_centralWidget->setStateRead(CentralWidget::MemoryRam, 1);
        break;
    }
    case responseId(MSG_CALIB_TABLE_SET):
        handleWriteAck(id, data, tr("Calib-Table to RAM"));
        break;
    case responseId(MSG_FLUID_TABLE_GET): {
        qCDebug(lcResponseTrace).noquote() << messageName(id);
        const auto table = recordFromBytes<qv__pc_link__fluid_table_t>(data);
        if (!decodeResponse(id, data, m_targetSet).stored) {
            qCWarning(lcApp) << "fluid table with slot index" << table.fluidIndex << "ignored";
            break;
        }
        emit sig_FluidData(m_targetSet.fluidTables[table.fluidIndex]);
        enableCentral();
        m_centralWidget->setStateRead(CentralWidget::MemoryRam, 1);
        showStatus(tr("Fluid-Table received"), kSuccessMessageMs);
        break;
    }
    case responseId(MSG_FLUID_TABLE_SET):
        handleWriteAck(id, data, tr("Fluid-Table to RAM"));
        break;
    case responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM):
    case responseId(MSG_CALIB_FLUID_DATA_FROM_EEPROM):
    case responseId(MSG_CALIB_FLUID_DATA_TO_FLASH):
    case responseId(MSG_CALIB_FLUID_DATA_FROM_FLASH):
        handleStoreOrLoad(id, data);
        break;
    case responseId(MSG_CALIB_CONFIG_GET):
        qCDebug(lcResponseTrace).noquote() << messageName(id);
        decodeResponse(id, data, m_targetSet);
        emit sig_CalibConfig(m_targetSet.calibConfig);
        enableCentral();
        m_centralWidget->setStateRead(CentralWidget::MemoryRam, 1);
        showStatus(tr("Calib-Config received"), kSuccessMessageMs);
        break;
    case responseId(MSG_CALIB_CONFIG_SET):
        handleWriteAck(id, data, tr("Calib-Config to RAM"));
        break;
    case responseId(MSG_FIRMWARE_UPDATE_WRITE_PAGE):
    case responseId(MSG_FIRMWARE_UPDATE_ACTIVATE):
        qCDebug(lcResponseTrace) << "QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_WRITE_PAGE_RESP or "
                          "QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_ACTIVATE_RESP";
        m_lastResult = recordFromBytes<qv__pc_link__result_t>(data);
        emit sig_FWUpdateResponse(&m_lastResult);
        break;
    default:
        break;
    }
}

void myMainWindow::handleWriteAck(quint32 id, const unsigned char *body, const QString &successText)
{
    qCDebug(lcResponseTrace).noquote() << messageName(id);
    m_lastResult.result = decodeResponse(id, body, m_targetSet).result;
    if (m_lastResult.result != 0) {
        m_centralWidget->setStateWrite(CentralWidget::MemoryRam, 2);
        if (id == responseId(MSG_CALIB_TABLE_SET))
            showStatus(tr("Write Failed CALIB_TABLE_SET"), kFailureMessageMs);
        else if (id == responseId(MSG_FLUID_TABLE_SET))
            showStatus(tr("Write Failed FLUID_TABLE_SET"), kFailureMessageMs);
        // Without a store to follow, no later answer would enable the widget again.
        if (m_sequenceState != CentralWidget::StoreExternalPending
            && m_sequenceState != CentralWidget::StoreInternalPending)
            m_centralWidget->setEnabled(true);
        return;
    }
    if (!m_centralWidget->holdsRamLamp())
        m_centralWidget->setStateWrite(CentralWidget::MemoryRam, 1);
    if (m_sequenceState == CentralWidget::StoreExternalPending
        || m_sequenceState == CentralWidget::StoreInternalPending) {
        // The store request follows; it re-enables the widget.
        m_centralWidget->setEnabled(false);
        return;
    }
    if (m_centralWidget->verifyRamWrite())
        return;
    enableCentral();
    showStatus(successText, kSuccessMessageMs);
}

void myMainWindow::handleStoreOrLoad(quint32 id, const unsigned char *body)
{
    qCDebug(lcResponseTrace).noquote() << messageName(id);
    const DecodedResponse decoded = decodeResponse(id, body, m_targetSet);
    m_lastResult.result = decoded.result;
    const bool ok = decoded.succeeded();
    CentralWidget *central = m_centralWidget;
    switch (id) {
    case responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM):
        // Green only once the read-back shows the memory holds what was sent.
        if (ok && central->verifyStore(CentralWidget::MemoryExternal)) {
            m_sequenceState = 0;
            break;
        }
        central->setStateWrite(CentralWidget::MemoryExternal, ok ? 1 : 2);
        if (ok)
            showStatus(tr("Calib Fluid to external memory"), kSuccessMessageMs);
        // The store ends the sequence either way; a state left at "store pending" would keep
        // every later write acknowledgement from re-enabling the widget.
        m_sequenceState = 0;
        setArrowCursor();
        central->setEnabled(true);
        break;
    case responseId(MSG_CALIB_FLUID_DATA_FROM_EEPROM):
        central->setStateRead(CentralWidget::MemoryExternal, ok ? 1 : 2);
        if (ok) {
            m_sequenceState = 0;
            showStatus(tr("Calib Fluid from external memory"), kSuccessMessageMs);
        }
        central->setEnabled(true);
        break;
    case responseId(MSG_CALIB_FLUID_DATA_TO_FLASH):
        if (ok && central->verifyStore(CentralWidget::MemoryInternal)) {
            m_sequenceState = 0;
            break;
        }
        if (ok) {
            central->setStateWrite(CentralWidget::MemoryInternal, 1);
            if (m_sequenceState != CentralWidget::StoreExternalPending) {
                enableCentral();
                setArrowCursor();
            }
            showStatus(tr("Calib Fluid Data to internal memory"), kSuccessMessageMs);
        } else {
            central->setStateWrite(CentralWidget::MemoryInternal, 2);
            m_sequenceState = 0;
            setArrowCursor();
            central->setEnabled(true);
        }
        break;
    case responseId(MSG_CALIB_FLUID_DATA_FROM_FLASH):
        central->setStateRead(CentralWidget::MemoryInternal, ok ? 1 : 2);
        if (ok) {
            m_sequenceState = 0;
            showStatus(tr("Calib Fluid Data from internal memory"), kSuccessMessageMs);
        }
        break;
    default:
        break;
    }
}

void myMainWindow::handleIdentification(const unsigned char *body)
{
    const auto id = recordFromBytes<qv__pc_link__get_id_data_t>(body);
    m_idData = id;
    if (id.deviceId != m_deviceId) {
        // Another converter: the device fields held are not its own until its answer arrives.
        m_link->setHardwareConfigArrived(false);
        m_masterCodeOnly = true;
        m_link->queueRequest(MSG_HW_CONFIG_GET, nullptr);
        m_link->queueRequest(MSG_GET_LIVE_DATA, nullptr);
        m_reconnectDialog->show();
    }
    m_deviceId = id.deviceId;
    m_firmwareText = QString::fromLocal8Bit(textField(id.firmwareVersion));
    m_hardwareText = QString::number(id.hardwareVersion);
    const QString identity = QString::number(m_deviceId) + QStringLiteral(" ( @ ") + m_link->portName()
        + QStringLiteral(" ) FW: ") + m_firmwareText + QStringLiteral(" HW: ") + m_hardwareText;
    if (identity != m_shownIdentity)
        qCInfo(lcApp).noquote() << "identity shown:" << identity;
    // A message the user still has to read (a loaded project's offer to compare) is not covered by
    // the keep-alive's identity; the identity comes back when it changes or the bar is empty.
    if (identity != m_shownIdentity || m_statusBar->currentMessage().isEmpty())
        showStatus(identity, 0);
    m_shownIdentity = identity;
    setArrowCursor();
}

void myMainWindow::handleHardwareConfig(const unsigned char *body)
{
    qCDebug(lcResponseTrace).noquote() << messageName(responseId(MSG_HW_CONFIG_GET));
    qCDebug(lcApp) << "onlyMasterCode:" << (m_masterCodeOnly ? "true" : "false");
    const auto received = recordFromBytes<qv__pc_link__hardware_config_t>(body);
    m_link->setHardwareConfigArrived(true);
    if (m_masterCodeOnly) {
        // Only what belongs to the device itself; the settings stay as the user has them.
        takeDeviceFields(m_targetSet.hwConfig, received);
        emit sig_HWConfig(m_targetSet.hwConfig);
        m_masterCodeOnly = false;
        return;
    }
    decodeResponse(responseId(MSG_HW_CONFIG_GET), body, m_targetSet);
    emit sig_HWConfig(m_targetSet.hwConfig);
    enableCentral();
    m_centralWidget->setStateRead(CentralWidget::MemoryRam, 1);
    showStatus(tr("HW-Config received"), kSuccessMessageMs);
}

// ---- events ----

void myMainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        m_centralWidget->openHelpFile();
        return;
    }
    event->ignore();
}

void myMainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing || m_link->connected() != 1) {
        event->accept();
        return;
    }
    // An all-zero forcing record ends any input simulation still running on the target. The
    // window stays until the target has echoed it (or a short wait is over); closing at once
    // would end the event loop before the link ever sent it.
    const qv__pc_link__force_measurement_data_t noForcing{};
    if (m_link->queueRequest(MSG_FORCE_MEASUREMENT_SET, &noForcing) < 0) {
        event->accept();
        return;
    }
    m_closing = true;
    QTimer::singleShot(kCloseFlushTimeoutMs, this, &QWidget::close);
    event->ignore();
}
