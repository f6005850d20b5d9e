// The window's response dispatch: every answer of the link becomes a record in the target set
// or a typed notification, lamps, the central widget's enabled state and a status text.
#include "app/my_main_window.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/tab_firmware_update.h"
#include "link/message_catalogue.h"
#include "link/response_decoding.h"
#include "services/app_log.h"
#include "widgets/lamp_style.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

constexpr int kMaxBodyBytes = 1024;

// Texts of the RAM write acknowledgements; only the tables' failures have one.
struct WriteAckTexts {
    quint32 id;
    const char *success;
    const char *failure;
};
const WriteAckTexts kWriteAckTexts[] = {
    {responseId(MSG_HW_CONFIG_SET), QT_TRANSLATE_NOOP("myMainWindow", "HW-Config to RAM"), nullptr},
    {responseId(MSG_CALIB_TABLE_SET), QT_TRANSLATE_NOOP("myMainWindow", "Calib-Table to RAM"),
     QT_TRANSLATE_NOOP("myMainWindow", "Write Failed CALIB_TABLE_SET")},
    {responseId(MSG_FLUID_TABLE_SET), QT_TRANSLATE_NOOP("myMainWindow", "Fluid-Table to RAM"),
     QT_TRANSLATE_NOOP("myMainWindow", "Write Failed FLUID_TABLE_SET")},
    {responseId(MSG_CALIB_CONFIG_SET), QT_TRANSLATE_NOOP("myMainWindow", "Calib-Config to RAM"), nullptr},
};

bool isConfigurationRead(unsigned int id)
{
    return id == responseId(MSG_HW_CONFIG_GET) || id == responseId(MSG_CALIB_CONFIG_GET)
        || id == responseId(MSG_CALIB_TABLE_GET) || id == responseId(MSG_FLUID_TABLE_GET);
}

} // namespace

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
    const Response response{id, copy.data(), length};
    if (!belongsToWorkingCopy(response))
        return;
    if (const ResponseHandler handler = handlerFor(id))
        (this->*handler)(response);
}

bool myMainWindow::belongsToWorkingCopy(const Response &response)
{
    // A read-back after a write (or for a comparison) never touches the working copy.
    if (m_centralWidget->takeReadBack(response.id, response.body))
        return false;
    // The firmware update's backup reads into its own set; the working copy and the pages keep
    // what the user has, edits included.
    if (isConfigurationRead(response.id) && m_centralWidget->firmwarePage()->readsConfiguration()) {
        qCDebug(lcApp).noquote() << messageName(response.id) << "belongs to the firmware update's backup";
        return false;
    }
    return true;
}

myMainWindow::ResponseHandler myMainWindow::handlerFor(quint32 id)
{
    static const std::pair<quint32, ResponseHandler> kHandlers[] = {
        {responseId(MSG_GET_LIVE_DATA), &myMainWindow::handleLiveData},
        {responseId(MSG_FORCE_MEASUREMENT_SET), &myMainWindow::handleForcingEcho},
        {responseId(MSG_GET_ID), &myMainWindow::handleIdentification},
        {responseId(MSG_HW_CONFIG_GET), &myMainWindow::handleHardwareConfig},
        {responseId(MSG_HW_CONFIG_SET), &myMainWindow::handleWriteAck},
        {responseId(MSG_CALIB_TABLE_GET), &myMainWindow::handleCalibTable},
        {responseId(MSG_CALIB_TABLE_SET), &myMainWindow::handleWriteAck},
        {responseId(MSG_FLUID_TABLE_GET), &myMainWindow::handleFluidTable},
        {responseId(MSG_FLUID_TABLE_SET), &myMainWindow::handleWriteAck},
        {responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM), &myMainWindow::handleStoreToExternal},
        {responseId(MSG_CALIB_FLUID_DATA_FROM_EEPROM), &myMainWindow::handleLoadFromExternal},
        {responseId(MSG_CALIB_FLUID_DATA_TO_FLASH), &myMainWindow::handleStoreToInternal},
        {responseId(MSG_CALIB_FLUID_DATA_FROM_FLASH), &myMainWindow::handleLoadFromInternal},
        {responseId(MSG_CALIB_CONFIG_GET), &myMainWindow::handleCalibConfig},
        {responseId(MSG_CALIB_CONFIG_SET), &myMainWindow::handleWriteAck},
        {responseId(MSG_FIRMWARE_UPDATE_WRITE_PAGE), &myMainWindow::handleFirmwareResult},
        {responseId(MSG_FIRMWARE_UPDATE_ACTIVATE), &myMainWindow::handleFirmwareResult},
    };
    for (const auto &[handled, handler] : kHandlers) {
        if (handled == id)
            return handler;
    }
    return nullptr;
}

// ---- records read ----

void myMainWindow::handleLiveData(const Response &response)
{
    qCDebug(lcResponseTrace).noquote() << messageName(response.id);
    m_liveData = recordFromBytes<qv__pc_link__live_data_t>(response.body);
    showStatus(tr("Live-Data received"), kSuccessMessageMs);
    emit sig_LiveData(m_liveData);
}

void myMainWindow::handleForcingEcho(const Response &response)
{
    m_forceData = recordFromBytes<qv__pc_link__force_measurement_data_t>(response.body);
    // Only the echo of the all-zero record ends a pending close: an earlier forcing's echo
    // may still be on its way.
    if (m_closing
        && std::all_of(response.body, response.body + response.length, [](unsigned char b) { return b == 0; }))
        QTimer::singleShot(0, this, &QWidget::close);
    if (m_forceData.freqForceEnable == 0 && m_forceData.tempForceEnable == 0
        && m_forceData.viscForceEnable == 0 && m_forceData.densForceEnable == 0) {
        emit sig_simulationStoppedOnTarget(m_forceData);
        showStatus(tr("Simulation stopped"), kSuccessMessageMs);
    } else {
        emit sig_forceDataAck(m_forceData);
        showStatus(tr("Simulation started"), kSuccessMessageMs);
    }
}

void myMainWindow::handleCalibTable(const Response &response)
{
    qCDebug(lcResponseTrace).noquote() << messageName(response.id);
    const auto table = recordFromBytes<qv__pc_link__calib_table_t>(response.body);
    if (!decodeResponse(response.id, response.body, m_targetSet).stored) {
        qCWarning(lcApp) << "calibration table with slot index" << table.curveIndex << "ignored";
        return;
    }
    emit sig_CalibData(m_targetSet.calibTables[table.curveIndex]);
    enableCentral();
    showStatus(tr("Calib-Table received"), kSuccessMessageMs);
    m_centralWidget->setStateRead(CentralWidget::MemoryRam, int(LampState::Success));
}

void myMainWindow::handleFluidTable(const Response &response)
{
    qCDebug(lcResponseTrace).noquote() << messageName(response.id);
    const auto table = recordFromBytes<qv__pc_link__fluid_table_t>(response.body);
    if (!decodeResponse(response.id, response.body, m_targetSet).stored) {
        qCWarning(lcApp) << "fluid table with slot index" << table.fluidIndex << "ignored";
        return;
    }
    emit sig_FluidData(m_targetSet.fluidTables[table.fluidIndex]);
    enableCentral();
    m_centralWidget->setStateRead(CentralWidget::MemoryRam, int(LampState::Success));
    showStatus(tr("Fluid-Table received"), kSuccessMessageMs);
}

void myMainWindow::handleCalibConfig(const Response &response)
{
    qCDebug(lcResponseTrace).noquote() << messageName(response.id);
    decodeResponse(response.id, response.body, m_targetSet);
    emit sig_CalibConfig(m_targetSet.calibConfig);
    enableCentral();
    m_centralWidget->setStateRead(CentralWidget::MemoryRam, int(LampState::Success));
    showStatus(tr("Calib-Config received"), kSuccessMessageMs);
}

void myMainWindow::handleFirmwareResult(const Response &response)
{
    // One joined debug name for both answers, as the support log has always shown it.
    qCDebug(lcResponseTrace) << "QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_WRITE_PAGE_RESP or "
                                "QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_ACTIVATE_RESP";
    m_lastResult = recordFromBytes<qv__pc_link__result_t>(response.body);
    emit sig_FWUpdateResponse(&m_lastResult);
}

// ---- writes and copies ----

bool myMainWindow::storePending() const
{
    return m_sequenceState == CentralWidget::StoreExternalPending
        || m_sequenceState == CentralWidget::StoreInternalPending;
}

void myMainWindow::handleWriteAck(const Response &response)
{
    const quint32 id = response.id;
    qCDebug(lcResponseTrace).noquote() << messageName(id);
    const WriteAckTexts *texts = std::find_if(std::begin(kWriteAckTexts), std::end(kWriteAckTexts),
                                              [id](const WriteAckTexts &row) { return row.id == id; });
    m_lastResult.result = decodeResponse(id, response.body, m_targetSet).result;
    if (m_lastResult.result != 0) {
        m_centralWidget->setStateWrite(CentralWidget::MemoryRam, int(LampState::Failure));
        if (texts != std::end(kWriteAckTexts) && texts->failure)
            showStatus(tr(texts->failure), kFailureMessageMs);
        // Without a store to follow, no later answer would enable the widget again.
        if (!storePending())
            m_centralWidget->setEnabled(true);
        return;
    }
    if (!m_centralWidget->holdsRamLamp())
        m_centralWidget->setStateWrite(CentralWidget::MemoryRam, int(LampState::Success));
    if (storePending()) {
        // The store request follows; it re-enables the widget.
        m_centralWidget->setEnabled(false);
        return;
    }
    if (m_centralWidget->verifyRamWrite())
        return;
    enableCentral();
    if (texts != std::end(kWriteAckTexts))
        showStatus(tr(texts->success), kSuccessMessageMs);
}

bool myMainWindow::copySucceeded(const Response &response)
{
    qCDebug(lcResponseTrace).noquote() << messageName(response.id);
    const DecodedResponse decoded = decodeResponse(response.id, response.body, m_targetSet);
    m_lastResult.result = decoded.result;
    return decoded.succeeded();
}

void myMainWindow::handleStoreToExternal(const Response &response)
{
    const bool ok = copySucceeded(response);
    // Green only once the read-back shows the memory holds what was sent.
    if (ok && m_centralWidget->verifyStore(CentralWidget::MemoryExternal)) {
        m_sequenceState = 0;
        return;
    }
    m_centralWidget->setStateWrite(CentralWidget::MemoryExternal, int(ok ? LampState::Success : LampState::Failure));
    if (ok)
        showStatus(tr("Calib Fluid to external memory"), kSuccessMessageMs);
    // The store ends the sequence either way; a state left at "store pending" would keep
    // every later write acknowledgement from re-enabling the widget.
    m_sequenceState = 0;
    setArrowCursor();
    m_centralWidget->setEnabled(true);
}

void myMainWindow::handleLoadFromExternal(const Response &response)
{
    const bool ok = copySucceeded(response);
    m_centralWidget->setStateRead(CentralWidget::MemoryExternal, int(ok ? LampState::Success : LampState::Failure));
    if (ok) {
        m_sequenceState = 0;
        showStatus(tr("Calib Fluid from external memory"), kSuccessMessageMs);
    }
    m_centralWidget->setEnabled(true);
}

void myMainWindow::handleStoreToInternal(const Response &response)
{
    const bool ok = copySucceeded(response);
    if (ok && m_centralWidget->verifyStore(CentralWidget::MemoryInternal)) {
        m_sequenceState = 0;
        return;
    }
    if (!ok) {
        m_centralWidget->setStateWrite(CentralWidget::MemoryInternal, int(LampState::Failure));
        m_sequenceState = 0;
        setArrowCursor();
        m_centralWidget->setEnabled(true);
        return;
    }
    m_centralWidget->setStateWrite(CentralWidget::MemoryInternal, int(LampState::Success));
    if (m_sequenceState != CentralWidget::StoreExternalPending) {
        enableCentral();
        setArrowCursor();
    }
    showStatus(tr("Calib Fluid Data to internal memory"), kSuccessMessageMs);
}

void myMainWindow::handleLoadFromInternal(const Response &response)
{
    const bool ok = copySucceeded(response);
    m_centralWidget->setStateRead(CentralWidget::MemoryInternal, int(ok ? LampState::Success : LampState::Failure));
    if (ok) {
        m_sequenceState = 0;
        showStatus(tr("Calib Fluid Data from internal memory"), kSuccessMessageMs);
    }
}

// ---- identification and device fields ----

void myMainWindow::handleIdentification(const Response &response)
{
    const auto id = recordFromBytes<qv__pc_link__get_id_data_t>(response.body);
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

void myMainWindow::handleHardwareConfig(const Response &response)
{
    const unsigned char *body = response.body;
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
    m_centralWidget->setStateRead(CentralWidget::MemoryRam, int(LampState::Success));
    showStatus(tr("HW-Config received"), kSuccessMessageMs);
}
