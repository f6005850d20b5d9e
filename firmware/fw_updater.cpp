/*
 * Drives a firmware update as a step machine that `advance` runs from a single-shot timer tick or,
 * sooner, from an answer. With a backup writer set it first queues thirteen configuration reads
 * and collects them into `m_backup`, writes the backup file, then sends each page that is not all
 * 0xFF as a 4-byte little-endian offset plus the page bytes, one round trip at a time. After the
 * last page it sends the image sum for activation, and then waits for the link's next
 * identification answer, which finishes the update. `m_lastAnswer` is refreshed by every answer
 * and `m_stepStarted` by each waiting step; `endWhenSilent` and the resend checks in `runStep`
 * compare them with the limits.
 */
#include "firmware/fw_updater.h"

#include "firmware/firmware_log.h"
#include "link/link_controller.h"
#include "link/message_catalogue.h"
#include "link/target_link.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <cstring>

namespace {

// Pages per percent point: `stepSendPage` divides the page index by it to get the progress bar
// value.
constexpr int kPercentPerPageDivisor = kFirmwarePageCount / 100;

// One bit per record of the backup read; a table of index i sets its block's first bit shifted by
// i, so calibration table 2 sets bit 5 and fluid table 4 sets bit 12. `BackupAll` is the low 13
// bits (0x1FFF).
enum BackupBit : quint32 {
    BackupId = 1u << 0,
    BackupHwConfig = 1u << 1,
    BackupCalibConfig = 1u << 2,
    BackupCalibTable0 = 1u << 3,  // .. 3 + 4
    BackupFluidTable0 = 1u << 8,  // .. 8 + 4
    BackupAll = (1u << 13) - 1,
};

// Little-endian: bytes 01 02 00 00 give 0x0201, that is 513.
quint32 readLe32(const unsigned char *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// Inverse of `readLe32`; writes exactly four bytes at `p`.
void writeLe32(quint8 *p, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = quint8(value >> (8 * i));
}

} // namespace

FWUpdater::FWUpdater(QObject *parent) : QObject(parent)
{
    // `now()` counts from here unless a clock is injected.
    m_monotonic.start();
    // Single-shot: a tick is re-armed only when `onTimerUpdateTimeOut` sees `advance` return true,
    // so an ended update stops ticking by itself.
    m_updateTimer.setSingleShot(true);
    connect(&m_updateTimer, &QTimer::timeout, this, &FWUpdater::onTimerUpdateTimeOut);
}

HexLoadResult FWUpdater::loadImage()
{
    return loadFirmwareHex(m_fileName, m_image);
}

void FWUpdater::setImage(const QByteArray &image)
{
    m_image = image;
    // Pads or cuts the image to exactly the full size, so `stepSendPage` reads whole pages within
    // it for every index.
    m_image.resize(kFirmwareImageBytes);
}

void FWUpdater::bindLink(TargetLink &link)
{
    m_link = &link;
    // Every answer, whoever asked, reaches `onDataReceived`; that is how the restarted converter's
    // first identification is seen.
    link.watchAnswers(this, [this](unsigned int id, const unsigned char *body) { onDataReceived(id, body); });
}

void FWUpdater::queue(quint32 id, const void *body, void (FWUpdater::*handler)(quint32, const LinkReply &), quint32 tag)
{
    // Without a link nothing is sent; the waiting steps then run into their time-outs.
    if (!m_link)
        return;
    // The guard makes a reply arriving after the updater is destroyed a no-op instead of a call on
    // a dead object.
    QPointer<FWUpdater> self(this);
    m_link->queueRequest(id, body, [self, handler, tag](const LinkReply &reply) {
        if (self)
            (self.data()->*handler)(tag, reply);
    });
}

void FWUpdater::onPageOrActivationReply(quint32 tag, const LinkReply &reply)
{
    // A lost request is not an answer: it must not refresh `m_lastAnswer`, or silence would never
    // be detected.
    if (reply.outcome == LinkReply::Outcome::Lost)
        return;
    m_lastAnswer = now();
    // An earlier send of the same page may be the one answered; any other answer is no longer awaited.
    const bool awaited = reply.requestId == MSG_FIRMWARE_UPDATE_WRITE_PAGE
        ? m_step == AwaitPage && tag == m_pageIndex
        : m_step == AwaitActivation;
    // A late answer to an earlier page, or an activation answer during pages, is dropped here so
    // it cannot move the page loop on.
    if (!awaited)
        return;
    qv__pc_link__result_t result{reply.result()};
    OnMorvikcomResponse(&result);
}

void FWUpdater::setBackup(BackupWriter writer, const QString &folder, AskContinue ask)
{
    m_backupWriter = std::move(writer);
    m_backupFolder = folder;
    m_askContinue = std::move(ask);
}

void FWUpdater::setTiming(int tickMs, qint64 restartWaitMs)
{
    m_tickMs = qMax(tickMs, 0);
    // At least 1 ms, which also keeps the progress division in `RestartWait` from dividing by
    // zero.
    m_restartWaitMs = qMax<qint64>(restartWaitMs, 1);
}

qint64 FWUpdater::now() const
{
    return m_clock ? m_clock() : m_monotonic.elapsed();
}

void FWUpdater::start()
{
    m_updateTimer.start(m_tickMs);
    m_step = Preparing;
    m_backupReadFailed = false;
    m_lastAnswer = now();
    m_pageNumber = 0;
    m_pagesToSend = 0;
    // Counts only when the image is full size; a short image leaves the count at 0. For the
    // reported "page n of m", erased pages are not counted.
    for (int page = 0; page < kFirmwarePageCount && m_image.size() >= kFirmwareImageBytes; ++page) {
        const char *bytes = m_image.constData() + page * kFirmwarePageBytes;
        if (!std::all_of(bytes, bytes + kFirmwarePageBytes, [](char c) { return quint8(c) == 0xFF; }))
            ++m_pagesToSend;
    }
    // No request goes out here; the first tick moves `Preparing` on.
    emit sig_progress(0, true);
}

void FWUpdater::stop()
{
    m_updateTimer.stop();
    // Stopped with the timer inactive is what `onTimerUpdateTimeOut` takes as ended for good.
    m_step = Stopped;
}

QString FWUpdater::backupFileName(quint32 deviceId, const QDateTime &when)
{
    // Device id, underscore, local time with dashes instead of colons (so it is a valid file
    // name), then ".lin".
    return QStringLiteral("%1_%2.lin").arg(deviceId).arg(when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
}

void FWUpdater::OnMorvikcomResponse(qv__pc_link__result_t *res)
{
    m_responseFlag = true;
    // A null result counts as 0, which `AwaitActivation` takes as accepted.
    m_responseResult = res ? res->result : 0;
    m_lastAnswer = now();
    // The next page goes out now, not at the next tick.
    if (m_step == AwaitPage || m_step == AwaitActivation)
        onTimerUpdateTimeOut();
}

void FWUpdater::onTimerUpdateTimeOut()
{
    // An update that ended stays ended; only a refused activation keeps ticking until "Stop".
    if (m_advancing || (m_step == Stopped && !m_updateTimer.isActive()))
        return;
    // Stopped before running so that a re-start below arms one full tick from now.
    m_updateTimer.stop();
    if (advance())
        m_updateTimer.start(m_tickMs);
}

bool FWUpdater::advance()
{
    m_advancing = true;
    // Steps that need no waiting follow each other at once; a step that waits ends the call.
    bool running = true;
    for (;;) {
        const int step = m_step;
        const int page = m_pageIndex;
        running = runStep();
        // No change of step and page means the step is waiting. For example, `Preparing` becomes
        // `BackupRead`, then `AwaitBackup`, all in one call. A page time-out that sets `SendPage`
        // resends at once.
        if (!running || (m_step == step && m_pageIndex == page))
            break;
    }
    m_advancing = false;
    return running;
}

bool FWUpdater::endStopped(const QString &reason)
{
    // Sends the progress bar, the reason and the running state out in that order, and returns
    // false so that callers can end their step with it.
    qCWarning(lcFirmware).noquote() << "update ended:" << reason;
    m_step = Stopped;
    emit sig_progress(0, false);
    emit sig_stopped(reason);
    emit sig_updateStart(false);
    return false;
}

bool FWUpdater::endWhenSilent()
{
    // The port, not the converter: `linkConnected` needs a bound link that reports a connection.
    const bool lost = !linkConnected();
    if (m_step == RestartWait) {
        // A silent restart is expected; only a lost port ends the wait early.
        if (!lost)
            return false;
        endStopped(tr("the connection to the converter was lost %1 s after the new firmware was activated, "
                      "before it answered with it")
                       .arg(double(stepElapsed()) / 1000.0, 0, 'f', 1));
        return true;
    }
    // The backup read is a handful of short answers: silence there is told sooner than at a page.
    const bool reading = m_step == BackupRead || m_step == AwaitBackup;
    if (!lost && now() - m_lastAnswer <= (reading ? kBackupReadMs : kSilenceLimitMs))
        return false;
    // The link drops a converter that has been silent for its loss limit (3 s); a port that vanished
    // drops at once, with answers just before.
    const bool silent = !lost || now() - m_lastAnswer >= LinkController::kAliveLossMs;
    const QString what = silent ? tr("the converter stopped answering") : tr("the connection to the converter was lost");
    switch (m_step) {
    case BackupRead:
    case AwaitBackup:
        endStopped(tr("%1 while its configuration was read for the backup; nothing was flashed, it keeps its firmware")
                       .arg(what));
        break;
    case SendPage:
    case AwaitPage:
        // At least 1, so silence before the first page reads as page 1.
        endStopped(tr("%1 at page %2 of %3; it keeps its old firmware until an image is activated")
                       .arg(what).arg(qMax(m_pageNumber, 1)).arg(m_pagesToSend));
        break;
    default:
        endStopped(tr("%1 when the new firmware was to be activated; whether it took the new image shows when it "
                      "answers again (its firmware version)")
                       .arg(what));
        break;
    }
    return true;
}

bool FWUpdater::runStep()
{
    switch (m_step) {
    case BackupRead:
    case AwaitBackup:
    case SendPage:
    case AwaitPage:
    case Activate:
    case AwaitActivation:
    case RestartWait:
        // Silence is checked before the step so that a waiting step never outlives the limits;
        // `Preparing`, `RestartBegin` and the end steps skip it.
        if (endWhenSilent())
            return false;
        break;
    default:
        break;
    }
    switch (m_step) {
    case Preparing:
        // The backup is made only when `setBackup` gave a writer; otherwise the pages start at
        // once.
        if (m_backupWriter) {
            m_step = BackupRead;
            return true;
        }
        beginPages();
        return true;
    case BackupRead:
        queueBackupRead();
        restartStepTimer();
        m_step = AwaitBackup;
        return true;
    case AwaitBackup:
        if (backupComplete()) {
            m_backupPath = QDir(m_backupFolder).filePath(backupFileName(m_backupDeviceId, QDateTime::currentDateTime()));
            QString failure;
            if (!QDir().mkpath(m_backupFolder))
                failure = tr("the folder %1 cannot be created").arg(QDir::toNativeSeparators(m_backupFolder));
            else
                failure = m_backupWriter(m_backup, m_backupPath);
            if (failure.isEmpty())
                emit sig_backupSaved(m_backupPath);
            return finishBackup(failure);
        }
        if (stepElapsed() > kBackupReadMs) {
            // Marks a read failure, not a write failure, for `backupReadFailed` after a cancel.
            m_backupReadFailed = true;
            return finishBackup(tr("the target did not send its whole configuration"));
        }
        return true;
    case SendPage:
        stepSendPage();
        return true;
    case AwaitPage:
        stepAwaitPage();
        return true;
    case Activate: {
        // Recomputed on each resend; `AwaitActivation` sends it again every `kActivationResendMs`
        // without an answer.
        m_activationBody = firmwareImageSum(m_image);
        restartStepTimer();
        quint8 body[4];
        writeLe32(body, m_activationBody);
        m_responseFlag = false;
        queue(MSG_FIRMWARE_UPDATE_ACTIVATE, body, &FWUpdater::onPageOrActivationReply, 0);
        m_step = AwaitActivation;
        return true;
    }
    case AwaitActivation:
        if (m_responseFlag) {
            m_responseFlag = false;
            if (m_responseResult != 0) {
                // Stopped, but this path returns true, so the timer keeps ticking and later ticks
                // do nothing until `stop()`.
                m_step = Stopped;
                emit sig_activationFailed();
            } else {
                m_step = RestartBegin;
            }
        } else if (stepElapsed() > kActivationResendMs) {
            m_step = Activate;
        }
        return true;
    case RestartBegin:
        emit sig_progress(0, false);
        m_step = RestartWait;
        // Cleared so that `restartedIdentity` holds only what the restarted firmware sends.
        m_restartedIdentity = qv__pc_link__get_id_data_t{};
        restartStepTimer();
        return true;
    case RestartWait: {
        // The converter is silent while it restarts: the link must not take that for a loss, for at most
        // the wait. Its keep-alive identification goes on and brings the first answer of the new firmware.
        if (m_link)
            m_link->restartAliveTimer();
        const qint64 waited = stepElapsed();
        // Example: 10000 ms into a 40000 ms wait shows 25 %; the value is capped at 100.
        emit sig_progress(int(qMin<qint64>(100, waited * 100 / m_restartWaitMs)), true);
        // Success does not come from here: `onDataReceived` calls `finishRestart` when the
        // identification arrives.
        if (waited <= m_restartWaitMs)
            return true;
        return endStopped(tr("the converter did not answer within %1 s after the new firmware was activated")
                              .arg(m_restartWaitMs / 1000));
    }
    default:
        return true;
    }
}

bool FWUpdater::finishRestart()
{
    emit sig_progress(0, false);
    // Stopped directly because this runs from `onDataReceived`, outside `advance`.
    m_updateTimer.stop();
    m_step = Finished;
    emit sig_finished();
    emit sig_updateStart(false);
    return false;
}

void FWUpdater::beginPages()
{
    // Resets the index, the ordinal and the resend mark, so a page loop always starts at page 0.
    m_pageIndex = 0;
    m_pageNumber = 0;
    m_resendingPage = false;
    restartStepTimer();
    m_step = SendPage;
}

void FWUpdater::stepSendPage()
{
    // Erased pages are passed over in one go; only pages that hold data cost a round trip.
    const char *page = nullptr;
    for (;;) {
        page = m_image.constData() + m_pageIndex * kFirmwarePageBytes;
        if (!std::all_of(page, page + kFirmwarePageBytes, [](char c) { return quint8(c) == 0xFF; }))
            break;
        // A trailing run of erased pages ends the loop straight into activation.
        if (m_pageIndex + 1 >= kFirmwarePageCount) {
            m_step = Activate;
            return;
        }
        ++m_pageIndex;
    }
    emit sig_progress(m_pageIndex / kPercentPerPageDivisor, true);
    const int offset = m_pageIndex * kFirmwarePageBytes;
    writeLe32(m_pageBody.data(), quint32(offset));
    std::memcpy(m_pageBody.data() + 4, page, kFirmwarePageBytes);
    qCDebug(lcFirmware) << "TX:" << offset;
    // A resend keeps its ordinal, so "page n of m" counts each data page once.
    if (!m_resendingPage)
        ++m_pageNumber;
    m_resendingPage = false;
    m_responseFlag = false;
    queue(MSG_FIRMWARE_UPDATE_WRITE_PAGE, m_pageBody.data(), &FWUpdater::onPageOrActivationReply, m_pageIndex);
    m_step = AwaitPage;
    restartStepTimer();
}

void FWUpdater::stepAwaitPage()
{
    if (m_responseFlag) {
        qCDebug(lcFirmware) << "upd flag";
        m_responseFlag = false;
        m_step = SendPage;
        advancePage();
    } else if (stepElapsed() > kPageResendMs) {
        qCDebug(lcFirmware) << "upd timeout";
        // The same page index goes out again; `advance` sends it within the same call.
        m_resendingPage = true;
        m_step = SendPage;
    }
}

void FWUpdater::advancePage()
{
    // The last index goes to activation instead of past the image.
    if (m_pageIndex + 1 >= kFirmwarePageCount) {
        m_step = Activate;
        return;
    }
    ++m_pageIndex;
}

void FWUpdater::queueBackupRead()
{
    m_backupReceived = 0;
    // A fresh set, so records from an earlier read cannot fill the backup.
    m_backup = TargetSet();
    queue(MSG_GET_ID, nullptr, &FWUpdater::onBackupReply, 0);
    queue(MSG_HW_CONFIG_GET, nullptr, &FWUpdater::onBackupReply, 0);
    queue(MSG_CALIB_CONFIG_GET, nullptr, &FWUpdater::onBackupReply, 0);
    for (quint32 i = 0; i < quint32(kTableSlotCount); ++i)
        queue(MSG_CALIB_TABLE_GET, &i, &FWUpdater::onBackupReply, i);
    for (quint32 i = 0; i < quint32(kTableSlotCount); ++i)
        queue(MSG_FLUID_TABLE_GET, &i, &FWUpdater::onBackupReply, i);
}

bool FWUpdater::backupComplete() const
{
    // True only when all 13 records arrived; a missing table keeps waiting until `kBackupReadMs`.
    return m_backupReceived == BackupAll;
}

void FWUpdater::onDataReceived(unsigned int id, const unsigned char *body)
{
    if (!body)
        return;
    // Any answer at all shows the converter is still there and resets the silence count.
    m_lastAnswer = now();
    if (m_step == RestartWait && id == responseId(MSG_GET_ID)) {
        // The first identification after the activation's answer comes from the restarted converter.
        m_restartedIdentity = recordFromBytes<qv__pc_link__get_id_data_t>(body);
        qCInfo(lcFirmware).noquote() << "restarted after" << stepElapsed() << "ms";
        finishRestart();
    }
}

void FWUpdater::onBackupReply(quint32, const LinkReply &reply)
{
    // Lost or empty replies are skipped; they prove nothing about the converter.
    if (reply.outcome == LinkReply::Outcome::Lost || reply.body.isEmpty())
        return;
    m_lastAnswer = now();
    // Late repeats after the read still reset the silence count but no longer change the backup.
    if (m_step != AwaitBackup)
        return;
    const unsigned char *body = reinterpret_cast<const unsigned char *>(reply.body.constData());
    switch (responseId(reply.requestId)) {
    case responseId(MSG_GET_ID): {
        const auto idData = recordFromBytes<qv__pc_link__get_id_data_t>(body);
        m_backup.setIDData(idData);
        m_backupDeviceId = idData.deviceId;
        m_backupReceived |= BackupId;
        break;
    }
    case responseId(MSG_HW_CONFIG_GET):
        m_backup.setTargetHwConfig(recordFromBytes<qv__pc_link__hardware_config_t>(body));
        m_backupReceived |= BackupHwConfig;
        break;
    case responseId(MSG_CALIB_CONFIG_GET):
        m_backup.setTargetCalibConfig(recordFromBytes<qv__pc_link__calib_config_t>(body));
        m_backupReceived |= BackupCalibConfig;
        break;
    case responseId(MSG_CALIB_TABLE_GET): {
        const quint32 index = readLe32(body);
        // The bit is set only when the set accepts the table, so a refused record leaves the
        // backup incomplete.
        if (m_backup.setTargetCalibTable(recordFromBytes<qv__pc_link__calib_table_t>(body)))
            m_backupReceived |= BackupCalibTable0 << index;
        break;
    }
    case responseId(MSG_FLUID_TABLE_GET): {
        const quint32 index = readLe32(body);
        if (m_backup.setTargetFluidTable(recordFromBytes<qv__pc_link__fluid_table_t>(body)))
            m_backupReceived |= BackupFluidTable0 << index;
        break;
    }
    default:
        break;
    }
    if (backupComplete())
        onTimerUpdateTimeOut();
}

bool FWUpdater::finishBackup(const QString &failure)
{
    if (!failure.isEmpty()) {
        qCWarning(lcFirmware).noquote() << "backup failed:" << failure;
        m_backupPath.clear();
        // Without an ask callback a failed backup always cancels.
        if (!m_askContinue || !m_askContinue(failure)) {
            m_step = Stopped;
            emit sig_progress(0, false);
            emit sig_cancelled();
            emit sig_updateStart(false);
            return false;
        }
    }
    // The page silence limit counts from here, not from the backup's last answer.
    m_lastAnswer = now();
    // The configuration read refreshed the pages, and a refreshed page enables itself: lock them again.
    emit sig_updateStart(true);
    beginPages();
    return true;
}
