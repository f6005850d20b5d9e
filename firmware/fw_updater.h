#pragma once

#include "firmware/hex_loader.h"
#include "link/device_records.h"
#include "link/link_reply.h"
#include "link/target_link.h"
#include "link/target_set.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>


// Sends a firmware image to the target page by page, activates it with the image's checksum and waits
// while the target restarts. Before the first page it reads the target's configuration and saves it
// as a backup project file. Each answer moves it on at once (the next page goes out as soon as the
// previous one is acknowledged, erased pages cost nothing); its step timer only watches the time-outs.
// A converter that stops answering, or a lost connection, ends the update with a message that says
// where it stopped. Owns no widget.
class FWUpdater : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 50;
    static constexpr qint64 kPageResendMs = 8000;
    static constexpr qint64 kActivationResendMs = 200;
    static constexpr qint64 kRestartWaitMs = 40000;
    // The configuration read for the backup; the link resends each request meanwhile.
    static constexpr qint64 kBackupReadMs = 10000;
    // No answer at all for this long ends the update: three page time-outs (the backup read: its own
    // limit above). The link itself declares
    // a silent converter lost sooner (one request time-out, then 3 s); this bounds the rest.
    static constexpr qint64 kSilenceLimitMs = 3 * kPageResendMs;
    static constexpr int kPageBodyBytes = 4 + kFirmwarePageBytes;

    enum Step : int {
        Stopped = 0,
        Preparing = 1,
        SendPage = 3,
        AwaitPage = 4,
        Activate = 5,
        AwaitActivation = 6,
        BackupRead = 20,
        AwaitBackup = 21,
        RestartBegin = 99,
        RestartWait = 100,
        Finished = 101,
    };

    using Clock = std::function<qint64()>;
    // Writes the backup project file; returns an empty text on success, else why it failed.
    using BackupWriter = std::function<QString(const TargetSet &configuration, const QString &fileName)>;
    // Asks whether to go on without a backup; `reason` says what went wrong.
    using AskContinue = std::function<bool(const QString &reason)>;

    explicit FWUpdater(QObject *parent = nullptr);

    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QString fileName() const { return m_fileName; }
    // Loads the image from the file name; on failure the updater must not be started.
    HexLoadResult loadImage();
    void setImage(const QByteArray &image);
    const QByteArray &image() const { return m_image; }

    // The one binding to the link, for the window, the CLI and tests alike: requests with their own
    // answers, the link's timers, and every answer the link hands on (for onDataReceived). The link
    // outlives the updater.
    void bindLink(TargetLink &link);
    // Without a writer no backup is made (tests of the page loop).
    void setBackup(BackupWriter writer, const QString &folder, AskContinue ask);
    void setClock(Clock nowMs) { m_clock = std::move(nowMs); }
    // Tests shorten the tick and the restart wait; the defaults are the production values.
    void setTiming(int tickMs, qint64 restartWaitMs);

    // Step 1 and the step timer running.
    void start();
    // Step 0, timer stopped: any step ends here.
    void stop();

    int step() const { return m_step; }
    int pageIndex() const { return m_pageIndex; }
    // Pages that hold data, and the ordinal (from 1) of the one being sent.
    int pagesToSend() const { return m_pagesToSend; }
    int pageNumber() const { return m_pageNumber; }
    // The identification the converter answered with after its restart.
    const qv__pc_link__get_id_data_t &restartedIdentity() const { return m_restartedIdentity; }
    quint32 activationSum() const { return m_activationBody; }
    QString backupPath() const { return m_backupPath; }
    // After sig_cancelled: whether the converter's configuration could not be read (else it could not be saved).
    bool backupReadFailed() const { return m_backupReadFailed; }
    bool timerActive() const { return m_updateTimer.isActive(); }
    // From the backup read to the end of the update, configuration answers are the backup's
    // (late repeats included): the window's working copy must not take them.
    bool readsConfiguration() const { return m_step != Stopped && m_step != Preparing && m_step != Finished; }

    // The backup's file name: device id and local date and time.
    static QString backupFileName(quint32 deviceId, const QDateTime &when);

signals:
    void sig_updateStart(bool running);
    // Progress in percent and whether the bar is shown.
    void sig_progress(int percent, bool visible);
    void sig_backupSaved(const QString &path);
    // The user refused to go on without a backup; the update ended before any page.
    void sig_cancelled();
    // The converter stopped answering, or the connection was lost: the update ended; `reason` says
    // at which step and what the converter holds now.
    void sig_stopped(const QString &reason);
    void sig_activationFailed();
    void sig_finished();

public slots:
    // Slot names as the update's peers know them: "Morvikcom" is kept on purpose, not a slip.
    void onTimerUpdateTimeOut();
    // The answer to the page or activation awaited now (the updater's own requests hand it here).
    void OnMorvikcomResponse(qv__pc_link__result_t *res);
    // Every answer the link hands on, whoever asked: the converter is still there, and after the
    // activation its first identification (the link's keep-alive) is the restarted firmware's.
    void onDataReceived(unsigned int id, const unsigned char *body);

private:
    qint64 now() const;
    qint64 stepElapsed() const { return now() - m_stepStarted; }
    void restartStepTimer() { m_stepStarted = now(); }
    bool linkConnected() const { return m_link && m_link->isConnected(); }
    // Runs steps until one waits; false: the update ended and the timer stays stopped.
    bool advance();
    // false: the update ended and the timer stays stopped.
    bool runStep();
    // Ends the update when the link is gone or the converter silent too long; true when it did.
    bool endWhenSilent();
    bool endStopped(const QString &reason);
    bool finishRestart();
    void beginPages();
    void stepSendPage();
    void stepAwaitPage();
    void advancePage();
    // Queues `id` with `done` bound to this updater, so a reply reaching an updater gone is dropped.
    void queue(quint32 id, const void *body, void (FWUpdater::*handler)(quint32 tag, const LinkReply &), quint32 tag);
    // The answer to page `tag` (its index) or to the activation.
    void onPageOrActivationReply(quint32 tag, const LinkReply &reply);
    void onBackupReply(quint32 tag, const LinkReply &reply);
    void queueBackupRead();
    bool backupComplete() const;
    // false when the user chose not to go on.
    bool finishBackup(const QString &failure);

    QString m_fileName;
    QByteArray m_image;
    int m_step = Stopped;
    TargetLink *m_link = nullptr;
    std::array<quint8, kPageBodyBytes> m_pageBody{};
    quint16 m_pageIndex = 0;
    quint32 m_activationBody = 0;
    int m_pagesToSend = 0;
    int m_pageNumber = 0;
    bool m_resendingPage = false;
    qint64 m_lastAnswer = 0;
    bool m_advancing = false;
    qv__pc_link__get_id_data_t m_restartedIdentity{};
    bool m_responseFlag = false;
    quint32 m_responseResult = 0;
    qint64 m_stepStarted = 0;
    QTimer m_updateTimer;
    int m_tickMs = kTickMs;
    qint64 m_restartWaitMs = kRestartWaitMs;
    QElapsedTimer m_monotonic;
    Clock m_clock;

    BackupWriter m_backupWriter;
    AskContinue m_askContinue;
    QString m_backupFolder;
    QString m_backupPath;
    TargetSet m_backup;
    quint32 m_backupDeviceId = 0;
    // The backup failed because the converter did not send its configuration (not the file).
    bool m_backupReadFailed = false;
    // One bit per record of the backup read: id, hardware config, calibration config, 5 + 5 tables.
    quint32 m_backupReceived = 0;
};
