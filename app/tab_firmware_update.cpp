/*
 * Firmware update tab whose button label doubles as its state: "Start" or "Stop". startUpdate
 * checks the link, asks for a HEX file, replaces the FWUpdater, wires its signals to this tab's
 * slots, loads the image, binds the link and backup, then starts it. The updater's signals then
 * drive the progress bar, labels, status messages and message boxes, and set the button back to
 * Start. A second click while it reads "Stop" asks the updater to stop.
 */
#include "app/tab_firmware_update.h"

#include "files/project_file.h"
#include "firmware/firmware_log.h"
#include "firmware/fw_updater.h"
#include "link/target_link.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_boxes.h"
#include "widgets/outcome_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

constexpr int kTopSpacingPx = 100;
constexpr int kButtonWidthPx = 120;
constexpr int kButtonHeightPx = 30;
constexpr int kProgressWidthPx = 240;
constexpr int kProgressHeightPx = 30;
constexpr int kWarningPointSize = 10;
constexpr int kWarningWeight = 81;

// The backup is an ordinary project file, so "Load *.LIN Project" brings the configuration back.
QString writeBackup(const TargetSet &configuration, const QString &fileName)
{
    const ProjectFileResult saved = saveProjectFile(configuration, fileName);
    if (saved.ok)
        return QString();
    // An empty error text is replaced so the caller never mistakes a failure for success.
    return saved.text.isEmpty() ? QCoreApplication::translate("TabFirmwareUpdate", "unknown error") : saved.text;
}

} // namespace

TabFirmwareUpdate::TabFirmwareUpdate(TargetLink *link, QWidget *parent)
    : QWidget(parent), m_link(link)
{
    setObjectName(QStringLiteral("TabFirmwareUpdate"));

    m_startButton = new QPushButton(tr("Start"), this);
    m_startButton->setFixedSize(kButtonWidthPx, kButtonHeightPx);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setFixedSize(kProgressWidthPx, kProgressHeightPx);
    // A 0 to 100 range lets onProgress pass the updater's percent straight through.
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    // Stays hidden until the updater's sig_progress asks for it to be visible.
    m_progressBar->hide();
    m_warningLabel = new QLabel(tr("Do not power off or unplug your target while installing firmware-update!!!!"), this);
    QFont warningFont(QStringLiteral("Arial"), kWarningPointSize);
    warningFont.setWeight(kWarningWeight);
    m_warningLabel->setFont(warningFont);
    m_fileLabel = new QLabel(this);
    m_fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_fileLabel->setWordWrap(true);
    m_backupLabel = new QLabel(this);
    m_backupLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_backupLabel->setWordWrap(true);

    auto *row = new QHBoxLayout;
    row->addWidget(m_startButton);
    row->addWidget(m_progressBar);
    row->addStretch(1);

    auto *column = new QVBoxLayout(this);
    column->addSpacing(kTopSpacingPx);
    column->addWidget(m_warningLabel);
    column->addLayout(row);
    column->addWidget(m_fileLabel);
    column->addWidget(m_backupLabel);
    column->addStretch(1);

    connect(m_startButton, &QPushButton::clicked, this, &TabFirmwareUpdate::startUpdate);
}

TabFirmwareUpdate::~TabFirmwareUpdate() = default;

bool TabFirmwareUpdate::readsConfiguration() const
{
    // m_updater is a QPointer, so it reads null once the updater is deleted, and this then returns
    // false.
    return m_updater && m_updater->readsConfiguration();
}

QString TabFirmwareUpdate::defaultBackupFolder()
{
    // Joins "backups" onto the writable application-data location. QDir::filePath only builds the
    // path; it does not create the folder.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("backups"));
}

void TabFirmwareUpdate::startUpdate()
{
    // The live run is stopped on every click, before either branch runs.
    emit sig_ForceStopLiveRun();
    // Both sides pass through tr, so the comparison holds in whichever language is installed.
    if (m_startButton->text() == tr("Start")) {
        if (!m_link || !m_link->isConnected()) {
            MessageBoxes::noConnection(this);
            qCDebug(lcFirmware) << "no connection to target";
            return;
        }
        const QString fileName = FileDialogs::getOpenFileName(this, tr("choose firmware update file"), QDir::currentPath(),
                                                              tr("Hex-Files (*.hex)"));
        if (fileName.isEmpty())
            return;

        // Each run gets a fresh updater. The previous one, if any, is deleted with its
        // connections; a null QPointer makes the delete a no-op.
        delete m_updater;
        m_updater = new FWUpdater(this);
        // Forwarded signal to signal, so the updater itself tells the window when its run starts
        // and ends.
        connect(m_updater, &FWUpdater::sig_updateStart, this, &TabFirmwareUpdate::sig_updateStart);
        connect(m_updater, &FWUpdater::sig_progress, this, &TabFirmwareUpdate::onProgress);
        connect(m_updater, &FWUpdater::sig_backupSaved, this, &TabFirmwareUpdate::onBackupSaved);
        connect(m_updater, &FWUpdater::sig_finished, this, &TabFirmwareUpdate::onFinished);
        connect(m_updater, &FWUpdater::sig_cancelled, this, &TabFirmwareUpdate::onCancelled);
        connect(m_updater, &FWUpdater::sig_activationFailed, this, &TabFirmwareUpdate::onActivationFailed);
        connect(m_updater, &FWUpdater::sig_stopped, this, &TabFirmwareUpdate::onStopped);
        m_updater->setFileName(fileName);

        // The image is loaded before the link is bound and the button changes, so a refused file
        // leaves the tab showing Start. The new updater still stays in m_updater.
        const HexLoadResult loaded = m_updater->loadImage();
        if (!loaded.ok) {
            const QString text = OutcomeBox::text(loaded);
            // Newlines become "; " so the refusal stays on one log line.
            qCWarning(lcFirmware).noquote() << "firmware file" << QDir::toNativeSeparators(fileName) << "refused:"
                                            << QString(text).replace(QLatin1Char('\n'), QLatin1String("; "));
            MessageBoxes::warning(this, tr("Error"), text);
            return;
        }
        m_updater->bindLink(*m_link);
        // The lambda captures this; it is safe to call because the updater is a child of this tab
        // and is deleted with it.
        m_updater->setBackup(&writeBackup, defaultBackupFolder(),
                             [this](const QString &reason) { return askContinueWithoutBackup(reason); });
        // The hook runs after all other setup and before start, so it can override anything set
        // above.
        if (m_updaterSetup)
            m_updaterSetup(m_updater);
        m_fileLabel->setText(tr("Firmware file: %1").arg(QDir::toNativeSeparators(fileName)));
        m_backupLabel->clear();
        // The label changes before start, so any click during the run takes the Stop branch. The
        // finishing slots set it back.
        m_startButton->setText(tr("Stop"));
        emit sig_updateStart(true);
        m_progressBar->setValue(0);
        qCInfo(lcFirmware).noquote() << "firmware file loaded from" << QDir::toNativeSeparators(fileName)
                                     << "- update started";
        m_updater->start();
        return;
    }
    if (m_startButton->text() == tr("Stop")) {
        // m_updater may already be null here. The interface is reset at once instead of waiting
        // for a signal from the updater.
        if (m_updater)
            m_updater->stop();
        m_startButton->setText(tr("Start"));
        emit sig_updateStart(false);
    }
}

void TabFirmwareUpdate::onProgress(int percent, bool visible)
{
    m_progressBar->setValue(percent);
    m_progressBar->setVisible(visible);
}

void TabFirmwareUpdate::onBackupSaved(const QString &path)
{
    const QString text = tr("Configuration saved to %1").arg(QDir::toNativeSeparators(path));
    m_backupLabel->setText(text);
    // Time 0 keeps the message in the status bar until another one replaces it.
    emit sig_showStatus(text, 0);
}

void TabFirmwareUpdate::onFinished()
{
    m_startButton->setText(tr("Start"));
    qCInfo(lcFirmware).noquote() << "firmware update finished: the converter runs the new firmware";
    MessageBoxes::show({this, QMessageBox::Information, tr("Information"), tr("Firmwareupdate succesfull!"),
                        QMessageBox::Ok});
}

void TabFirmwareUpdate::onCancelled()
{
    qCInfo(lcFirmware).noquote() << "firmware update cancelled: the user chose not to update without a backup";
    // No message box here, because the user's own answer to the backup question caused the cancel.
    m_startButton->setText(tr("Start"));
}

void TabFirmwareUpdate::onStopped(const QString &reason)
{
    m_startButton->setText(tr("Start"));
    const QString text = tr("Firmware update stopped: %1.").arg(reason);
    emit sig_showStatus(text, 0);
    // The reason goes both to the status bar, where it stays, and to a modal box.
    MessageBoxes::critical(this, tr("Error"), text);
}

void TabFirmwareUpdate::onActivationFailed()
{
    qCWarning(lcFirmware).noquote() << "firmware update failed: the converter reported a CRC error on activation";
    MessageBoxes::critical(this, tr("Error"), tr("transmission failed - CRC-error!"));
}

bool TabFirmwareUpdate::askContinueWithoutBackup(const QString &reason)
{
    const QString text = tr("The configuration of the target could not be saved before the update: %1.\n\n"
                            "Update the firmware without a backup?").arg(reason);
    // Only Yes counts as consent; closing the box any other way counts as No.
    return MessageBoxes::show({this, QMessageBox::Warning, tr("Backup failed"), text,
                               QMessageBox::Yes | QMessageBox::No}) == QMessageBox::Yes;
}
