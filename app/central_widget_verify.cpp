// The read-backs of CentralWidget: verification after a write and the comparison view.
#include "app/central_widget.h"

#include "app/compare_dialog.h"
#include "link/config_sequences.h"
#include "link/message_catalogue.h"
#include "services/app_log.h"
#include "widgets/message_boxes.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QLabel>

namespace {

// Status timeouts in milliseconds for sig_showStatus; progress messages pass 0 instead.
constexpr int kSuccessMessageMs = 2000;
constexpr int kFailureMessageMs = 3000;

// Any value other than MemoryExternal or MemoryInternal, MemoryRam included, reads as "RAM". The
// lower-case article lets the text sit mid-sentence; finishVerification capitalises it to start
// one.
QString memoryText(int memory)
{
    switch (memory) {
    case CentralWidget::MemoryExternal: return CentralWidget::tr("the external memory");
    case CentralWidget::MemoryInternal: return CentralWidget::tr("the internal memory");
    default: return CentralWidget::tr("RAM");
    }
}

} // namespace

// Returns false, with nothing changed, only when not connected. Otherwise the live run is stopped
// first, then the requests returned by m_readBack.start are queued and the window is marked busy
// until finishReadBack. The status text depends on m_comparing, so callers must set that flag
// before calling.
bool CentralWidget::startReadBack(int memory)
{
    if (!isConnected())
        return false;
    stopLiveRun();
    queueAll(m_readBack.start(memory));
    updateSequenceButtons();
    setBusy(true);
    emit sig_showStatus(m_comparing ? tr("Reading the converter for the comparison ...")
                                    : tr("Verifying %1 ...").arg(memoryText(memory)),
                        0);
    return true;
}

bool CentralWidget::verifyStore(int memory)
{
    if (m_readBack.active())
        return false;
    // Clearing m_comparing sends the result to finishVerification rather than the compare dialog.
    m_comparing = false;
    if (!m_storeFromSequence) {
        // A store of the expert page: it sent the hardware configuration of the working copy.
        m_sent = *m_targetSet;
    }
    if (!startReadBack(memory))
        return false;
    // 0 marks the memory as pending. finishVerification later sets 1 when verified and 2 when not;
    // this is skipped when the read-back could not start.
    setStateWrite(memory, 0);
    return true;
}

bool CentralWidget::verifyRamWrite()
{
    // Runs only when it is armed, no write is still unfinished and no read-back is running.
    if (!m_verifyRamWrite || !m_progress.unfinishedWrites().isEmpty() || m_readBack.active())
        return false;
    // The flag is cleared before startReadBack, so it is used up even when the read-back cannot
    // start.
    m_verifyRamWrite = false;
    // A RAM write goes through the sequence path, so finishVerification compares it with the
    // Written scope.
    m_storeFromSequence = true;
    m_comparing = false;
    return startReadBack(MemoryRam);
}

void CentralWidget::compareWithTarget()
{
    if (!isConnected()) {
        reportNoConnection(true);
        return;
    }
    // Requests made during a read-back or while the widget is disabled are dropped without a
    // message.
    if (m_readBack.active() || !isEnabled())
        return;
    m_comparing = true;
    // The connection was checked above, so the result of startReadBack is not needed here.
    startReadBack(MemoryRam);
}

bool CentralWidget::takeReadBack(unsigned int id, const unsigned char *body)
{
    // False means m_readBack did not accept this id and body, so the caller can handle the frame
    // some other way.
    if (!m_readBack.take(id, body))
        return false;
    if (!m_readBack.finished()) {
        // Only a verification shows progress, for example "Verifying RAM: 3 of 12 records read
        // back"; a comparison stays silent until it ends.
        if (!m_comparing)
            emit sig_showStatus(tr("Verifying %1: %2 of %3 records read back")
                                    .arg(memoryText(m_readBack.memory()))
                                    .arg(m_readBack.answered())
                                    .arg(m_readBack.total()),
                                0);
        return true;
    }
    finishReadBack();
    return true;
}

void CentralWidget::finishReadBack()
{
    m_readBack.close();
    updateSequenceButtons();
    setEnabled(true);
    // Override cursors stack, and each one needs its own restore. The loop removes them all,
    // however many were set.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (!m_comparing) {
        finishVerification();
        return;
    }
    m_comparing = false;
    // A failed comparison shows only a status message and never opens the dialog.
    if (!m_readBack.failure().isEmpty()) {
        qCWarning(lcApp).noquote() << "compare not completed:" << m_readBack.failure();
        emit sig_showStatus(tr("Compare not completed: %1").arg(m_readBack.failure()), kFailureMessageMs);
        return;
    }
    // The converter is compared with the working copy in *m_targetSet, not with m_sent, so the
    // dialog shows what a WRITE would change.
    const QVector<FieldDifference> differences =
        ConfigDiff::compare(m_readBack.converter(), *m_targetSet, ConfigDiff::Scope::Written);
    // The dialog is created once, parented to this widget, and reused. WA_QuitOnClose is off so
    // closing it does not count toward ending the application.
    if (!m_compareDialog) {
        m_compareDialog = new CompareDialog(this);
        m_compareDialog->setAttribute(Qt::WA_QuitOnClose, false);
    }
    if (differences.isEmpty())
        qCInfo(lcApp).noquote() << "compare: the converter holds the window's configuration";
    else
        qCInfo(lcApp).noquote() << "compare:" << differences.size() << "field(s) differ from the converter";
    m_compareDialog->setDifferences(differences);
    m_compareDialog->show();
    m_compareDialog->raise();
    emit sig_showStatus(differences.isEmpty() ? tr("The converter holds the window's configuration")
                                              : tr("%n field(s) differ from the converter", "", int(differences.size())),
                        kSuccessMessageMs);
}

void CentralWidget::finishVerification()
{
    const int memory = m_readBack.memory();
    // The flag is read and then reset, so the next store starts from the expert-page default
    // whatever happens below.
    const bool storeSequence = m_storeFromSequence;
    m_storeFromSequence = false;
    const QString what = memoryText(memory);
    QString message;
    if (!m_readBack.failure().isEmpty()) {
        message = tr("Verification of %1 not completed: %2").arg(what, m_readBack.failure());
    } else {
        // The scope follows what m_sent holds: everything written for a sequence store, and only
        // the hardware configuration for an expert-page store.
        const ConfigDiff::Scope scope = storeSequence ? ConfigDiff::Scope::Written : ConfigDiff::Scope::HardwareConfig;
        const QVector<FieldDifference> differences = ConfigDiff::compare(m_readBack.converter(), m_sent, scope);
        if (!differences.isEmpty()) {
            // The restart note is added only for sequence stores, and it becomes the first line of
            // the message.
            const QString cause = storeSequence && m_writeSilence.heard()
                ? tr("The converter restarted during the write.") + QLatin1Char('\n')
                : QString();
            message = cause
                + tr("%1 does not hold what was written: %n field(s) differ (field: converter -> written).", "",
                     int(differences.size()))
                      .arg(what.at(0).toUpper() + what.mid(1))
                + QLatin1Char('\n') + ConfigDiff::summary(differences);
        }
    }
    // An empty message is the only sign of success: no failure and no differing field.
    const bool ok = message.isEmpty();
    setStateWrite(memory, ok ? 1 : 2);
    if (!ok && memory != MemoryRam && isConnected()) {
        // The read-back loaded the memory into RAM: what was sent goes back, so the converter does not
        // run on the memory's old (or empty) content until its next restart.
        const QVector<SequenceRequest> restore = storeSequence
            ? ramWriteRequests(m_sent)
            : QVector<SequenceRequest>{SequenceRequest{MSG_HW_CONFIG_SET, recordToBytes(m_sent.hwConfig)}};
        // A RAM verification never restores, and neither does a lost connection.
        queueAll(restore);
        message += QLatin1Char('\n') + tr("RAM has been written again with what was sent.");
    }
    if (ok)
        qCInfo(lcApp).noquote() << "write verified:" << what << "holds what was written";
    else
        qCWarning(lcApp).noquote() << "write not verified:" << QString(message).replace(QLatin1Char('\n'), QLatin1String("; "));
    emit sig_writeVerified(memory, ok, message);
    if (ok) {
        emit sig_showStatus(tr("Verified: %1 holds what was written").arg(what), kSuccessMessageMs);
        return;
    }
    // The status bar gets only the first line: the restart note if there is one, otherwise the
    // headline. The message box shows the full text.
    emit sig_showStatus(message.section(QLatin1Char('\n'), 0, 0), kFailureMessageMs);
    MessageBoxes::warning(this, tr("Verification failed"), message);
}
