// The command column's sequences of CentralWidget: the reads and writes between target and
// target set, the locks that keep a second one from starting, and what a lost connection ends.
#include "app/central_widget.h"

#include "link/config_sequences.h"
#include "link/message_catalogue.h"
#include "link/message_words.h"
#include "services/app_log.h"
#include "settings/tab_settings.h"
#include "tables/tab_calibration_data.h"
#include "tables/tab_fluid_data.h"
#include "widgets/lamp_style.h"
#include "widgets/message_boxes.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

// ---- common steps ----

bool CentralWidget::isConnected() const
{
    return m_link && m_link->isConnected();
}

void CentralWidget::reportNoConnection(bool withDebugLine)
{
    if (withDebugLine)
        qCDebug(lcApp) << "no connection to target";
    MessageBoxes::noConnection(this);
}

bool CentralWidget::hardwareConfigReady()
{
    if (m_link->hardwareConfigArrived())
        return true;
    qCWarning(lcApp) << "write refused: the converter's hardware configuration has not arrived";
    MessageBoxes::hardwareConfigMissing(this);
    showWrite(MemoryRam, LampState::Failure);
    return false;
}

void CentralWidget::stopLiveRun()
{
    emit m_settings->sig_ForceStopLiveRun();
}

int CentralWidget::queue(quint32 id, const void *body)
{
    // The link may still tell a request's end while the window is being torn down.
    const QPointer<CentralWidget> self(this);
    const int length = m_link->queueRequest(id, body, [self](const LinkReply &reply) {
        if (self)
            self->sequenceAnswered(reply);
    });
    if (length < 0)
        qCWarning(lcApp).noquote() << "request refused by the link:" << messageWords(id);
    else
        m_progress.queued(id);
    updateSequenceButtons();
    return length;
}

void CentralWidget::sequenceAnswered(const LinkReply &reply)
{
    // A lost connection ends the whole sequence at once (ConnectionLost), not request by request.
    if (reply.outcome == LinkReply::Outcome::Lost)
        return;
    m_progress.answered(responseId(reply.requestId));
    switch (reply.requestId) {
    case MSG_HW_CONFIG_SET:
    case MSG_CALIB_CONFIG_SET:
    case MSG_CALIB_TABLE_SET:
    case MSG_FLUID_TABLE_SET:
        m_writeSilence.answered();
        // A refused last write leaves its lamp red; no read-back waits for it.
        if (reply.result() != 0 && m_progress.unfinishedWrites().isEmpty())
            m_verifyRamWrite = false;
        break;
    default:
        break;
    }
    updateSequenceButtons();
}

void CentralWidget::updateSequenceButtons()
{
    // A second sequence started while the first still waits for answers would leave the pages
    // showing the first one's records instead of what the converter holds.
    // The read-back of a write and a comparison's reads count as running too.
    const bool running = !m_progress.isEmpty() || m_readBack.active();
    for (int i : {ButtonWrite, ButtonReadRam, ButtonWriteExt, ButtonWriteInt, ButtonWriteRam, ButtonReadExt,
                  ButtonReadInt, ButtonRead})
        m_buttons[i]->setEnabled(!running && !m_firmwareHoldsButtons);
    m_buttons[ButtonWritePickoff]->setEnabled(!running);
    if (m_compareButton)
        m_compareButton->setEnabled(!running && !m_firmwareHoldsButtons);
}

int CentralWidget::queueAll(const QVector<SequenceRequest> &requests)
{
    int bytes = 0;
    for (const SequenceRequest &request : requests)
        bytes += qMax(0, queue(request.id, request.body.isEmpty() ? nullptr : request.body.constData()));
    return bytes;
}

void CentralWidget::setBusy(bool waitCursor)
{
    setEnabled(false);
    if (!waitCursor)
        return;
    // One override at a time, so the arrow set by the responses really restores the cursor.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

// ---- read sequences ----

void CentralWidget::RamRead()
{
    qCDebug(lcApp) << "Read out RAM:";
    showRead(MemoryRam, LampState::Undefined);
    showWrite(MemoryRam, LampState::Undefined);
    showWrite(MemoryInternal, LampState::Undefined);
    showWrite(MemoryExternal, LampState::Undefined);
    if (!isConnected()) {
        reportNoConnection(true);
        showRead(MemoryRam, LampState::Failure);
        return;
    }
    stopLiveRun();
    const int bytes = queueAll(ramReadRequests());
    qCDebug(lcApp).noquote() << QString::number(bytes) + QStringLiteral(" bytes written");
    setBusy(true);
    // Each page enables itself again when its records arrive.
    m_settings->setEnabled(false);
    m_calibration->setEnabled(false);
    m_fluid->setEnabled(false);
}

void CentralWidget::readTarget()
{
    showRead(MemoryRam, LampState::Undefined);
    qCDebug(lcApp) << "Read out";
    if (!isConnected()) {
        reportNoConnection(true);
        showRead(MemoryRam, LampState::Failure);
        return;
    }
    RamRead();
}

void CentralWidget::internalRead()
{
    qCDebug(lcApp) << "Read out INT";
    showRead(MemoryExternal, LampState::Undefined);
    showRead(MemoryInternal, LampState::Undefined);
    showRead(MemoryRam, LampState::Undefined);
    if (!isConnected()) {
        reportNoConnection(true);
        showRead(MemoryInternal, LampState::Failure);
        return;
    }
    queue(loadRequestId(MemoryInternal));
    RamRead();
    setBusy(true);
}

void CentralWidget::externalRead()
{
    qCDebug(lcApp) << "Read out EXT";
    showRead(MemoryExternal, LampState::Undefined);
    showRead(MemoryInternal, LampState::Undefined);
    showRead(MemoryRam, LampState::Undefined);
    if (!isConnected()) {
        reportNoConnection(true);
        showRead(MemoryExternal, LampState::Failure);
        return;
    }
    const int bytesWritten = queue(loadRequestId(MemoryExternal));
    qCDebug(lcApp) << "bytesWritten" << bytesWritten;
    RamRead();
    setBusy(true);
}

// ---- write sequences ----

void CentralWidget::RamWrite()
{
    qCDebug(lcApp) << "Write to RAM:";
    showWrite(MemoryRam, LampState::Undefined);
    showWrite(MemoryInternal, LampState::Undefined);
    showWrite(MemoryExternal, LampState::Undefined);
    showRead(MemoryRam, LampState::Undefined);
    showRead(MemoryInternal, LampState::Undefined);
    showRead(MemoryExternal, LampState::Undefined);
    if (!isConnected()) {
        reportNoConnection(true);
        showWrite(MemoryRam, LampState::Failure);
        return;
    }
    if (!hardwareConfigReady())
        return;
    stopLiveRun();
    const int bytes = queueAll(ramWriteRequests(*m_targetSet));
    qCDebug(lcApp).noquote() << QString::number(bytes) + QStringLiteral("Bytes Written");
    m_sent = *m_targetSet;
    m_writeSilence.start();
    m_verifyRamWrite = true;
    m_storeFromSequence = false;
    setBusy(false);
}

void CentralWidget::internalWrite()
{
    qCDebug(lcApp) << "Write to INT:";
    showWrite(MemoryInternal, LampState::Undefined);
    showWrite(MemoryExternal, LampState::Undefined);
    if (!isConnected()) {
        reportNoConnection(true);
        showWrite(MemoryInternal, LampState::Failure);
        return;
    }
    if (!hardwareConfigReady())
        return;
    emit sig_setState(StoreInternalPending);
    RamWrite();
    // The store's read-back decides the lamps.
    m_verifyRamWrite = false;
    m_storeFromSequence = true;
    queue(storeRequestId(MemoryInternal));
    setBusy(true);
}

void CentralWidget::externalWrite()
{
    qCDebug(lcApp) << "Write to EXT:";
    showWrite(MemoryExternal, LampState::Undefined);
    showWrite(MemoryInternal, LampState::Undefined);
    showWrite(MemoryRam, LampState::Undefined);
    if (!isConnected()) {
        reportNoConnection(true);
        showWrite(MemoryExternal, LampState::Failure);
        return;
    }
    if (!hardwareConfigReady())
        return;
    emit sig_setState(StoreExternalPending);
    RamWrite();
    // The store's read-back decides the lamps.
    m_verifyRamWrite = false;
    m_storeFromSequence = true;
    queue(storeRequestId(MemoryExternal));
    setBusy(true);
}

void CentralWidget::WriteAllToTarget()
{
    qCDebug(lcApp) << "Write All :";
    showWrite(MemoryRam, LampState::Undefined);
    if (!isConnected()) {
        reportNoConnection(false);
        showWrite(MemoryRam, LampState::Failure);
        return;
    }
    internalWrite();
}

void CentralWidget::WriteToPickoff()
{
    qCDebug(lcApp) << "Write to Pickoff :";
    externalWrite();
}

void CentralWidget::catchReleaseTabs(bool enable)
{
    // Disabling the current tab moves the selection on to the next one; the user's page stays instead.
    const int current = m_tabs->currentIndex();
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabEnabled(i, !enable);
    m_tabs->setCurrentIndex(current);
    m_firmwareHoldsButtons = enable;
    updateSequenceButtons();
}

void CentralWidget::ConnectionLost()
{
    emit m_settings->sig_simulationStoppedOnTarget(qv__pc_link__force_measurement_data_t{});
    setEnabled(true);
    // The pages a read held disabled wait for records that will not come now.
    if (m_progress.readPending()) {
        m_settings->setEnabled(true);
        m_calibration->setEnabled(true);
        m_fluid->setEnabled(!m_fluidHeldByCompensation);
    }
    // Whatever was not acknowledged never reached the target: no green lamp may stand for it.
    const QVector<int> cutOff = m_progress.unfinishedWrites();
    for (int memory : cutOff)
        showWrite(memory, LampState::Failure);
    m_writeCutOffByLoss = !cutOff.isEmpty();
    // The link drops its queue when it connects again, so nothing of it will be answered.
    m_progress.clear();
    if (m_readBack.active()) {
        if (!m_comparing)
            showWrite(m_readBack.memory(), LampState::Failure);
        m_readBack.abort();
        emit sig_showStatus(tr("Read-back not completed: connection to the target lost"), 3000);
    }
    updateSequenceButtons();
    m_verifyRamWrite = false;
    // A sequence cut short by the loss would otherwise leave the wait cursor behind.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void CentralWidget::activateSigForce()
{
    // The first live data after a connection shows a forcing still active on the target.
    QObject::disconnect(m_forceRestore);
    QObject::disconnect(m_forceRestoreOnce);
    m_forceRestore = connect(this, &CentralWidget::sig_LiveData, m_settings,
                             &TabSettings::setForceSettingsFromTarget);
    m_forceRestoreOnce = connect(this, &CentralWidget::sig_LiveData, this, [this] {
        QObject::disconnect(m_forceRestore);
        QObject::disconnect(m_forceRestoreOnce);
    });
    // Only live data is asked for: a hardware configuration read here would overwrite fields
    // the user may have loaded from a project file. Queued after the link has settled the new
    // connection, because the link empties its queue when it announces one.
    QTimer::singleShot(0, this, [this] {
        if (isConnected())
            queue(MSG_GET_LIVE_DATA);
    });
}

