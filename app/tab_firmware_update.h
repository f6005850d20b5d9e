#pragma once

#include "firmware/fw_updater.h"
#include "link/device_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class TargetLink;
class QLabel;
class QProgressBar;
class QPushButton;

// The firmware update page: choose a HEX file, watch the pages go out, find the target back with its
// new firmware. The update itself runs in FWUpdater; this page only shows it.
class TabFirmwareUpdate : public QWidget
{
    Q_OBJECT
public:
    // Called with every new updater before it starts, so tests can shorten its timing.
    using UpdaterSetup = std::function<void(FWUpdater *updater)>;

    explicit TabFirmwareUpdate(TargetLink *link, QWidget *parent = nullptr);
    ~TabFirmwareUpdate() override;

    TargetLink *link() const { return m_link; }
    FWUpdater *updater() const { return m_updater; }
    // True while a running update reads (or has read) the configuration for its backup.
    bool readsConfiguration() const;
    QPushButton *startButton() const { return m_startButton; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QLabel *fileLabel() const { return m_fileLabel; }
    QLabel *backupLabel() const { return m_backupLabel; }

    void setUpdaterSetup(UpdaterSetup setup) { m_updaterSetup = std::move(setup); }
    // Where backups go: the user's data folder unless set.
    static QString defaultBackupFolder();

signals:
    // true while an update runs: the central widget locks the tabs and buttons meanwhile.
    void sig_updateStart(bool running);
    void sig_ForceStopLiveRun();
    // Relayed by the window; the updater hears its own answers through its requests, not through this.
    void sig_FWUpdateResponse(qv__pc_link__result_t *result);
    // A message for the main window's status bar (time 0: until replaced).
    void sig_showStatus(const QString &text, int ms);

public slots:
    void startUpdate();

private:
    void onProgress(int percent, bool visible);
    void onBackupSaved(const QString &path);
    void onFinished();
    void onCancelled();
    void onActivationFailed();
    void onStopped(const QString &reason);
    bool askContinueWithoutBackup(const QString &reason);

    TargetLink *m_link = nullptr;
    QPointer<FWUpdater> m_updater;
    UpdaterSetup m_updaterSetup;
    QPushButton *m_startButton = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_warningLabel = nullptr;
    QLabel *m_fileLabel = nullptr;
    QLabel *m_backupLabel = nullptr;
};
