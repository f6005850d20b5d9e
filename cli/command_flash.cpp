#include "cli/cli_command_list.h"

#include "cli/cli_job.h"
#include "cli/event_wait.h"
#include "cli/target_session.h"
#include "files/checksum_library.h"
#include "files/project_file.h"
#include "firmware/fw_updater.h"
#include "firmware/hex_loader.h"
#include "link/link_controller.h"

#include <QDir>

namespace {

// How the update went, as the updater's signals tell it.
struct FlashRun {
    enum class End { Running, Cancelled, ActivationRefused, Stopped, Restarted };
    End end = End::Running;
    QString stopReason;
    // Why the backup could not be made; the update then never begins.
    QString backupFailure;
};

// The image is checked before the target is even looked for: nothing goes out for a bad one.
int loadImage(CliJob &job, QByteArray &image)
{
    const HexLoadResult loaded = loadFirmwareHex(job.options().file, image);
    if (!loaded.ok)
        return job.failFile(ExitBadFile, job.options().file, loaded);
    return ExitSuccess;
}

// The configuration is saved to the current folder first. Nobody is there to be asked: without a
// backup the update does not begin.
void requireBackup(FWUpdater &updater, ChecksumLibrary &library, FlashRun &run)
{
    ChecksumLibrary *checksum = &library;
    updater.setBackup(
        [checksum](const TargetSet &configuration, const QString &fileName) {
            const ProjectFileResult saved = saveProjectFile(configuration, fileName, *checksum);
            return saved.ok ? QString() : saved.text;
        },
        QDir::currentPath(),
        [&run](const QString &reason) {
            run.backupFailure = reason;
            return false;
        });
}

// Progress and the backup's path go to the user; `run` learns how the update ended.
void watch(CliJob &job, FWUpdater &updater, FlashRun &run)
{
    using End = FlashRun::End;
    QObject::connect(&updater, &FWUpdater::sig_progress, &updater, [&job, &updater](int percent, bool visible) {
        if (visible)
            job.progress().step(updater.step() >= FWUpdater::RestartBegin ? QStringLiteral("restart")
                                                                          : QStringLiteral("flash"),
                                percent, 100);
    });
    QObject::connect(&updater, &FWUpdater::sig_backupSaved, &updater,
                     [&job](const QString &path) { job.printResult(QStringLiteral("backup: %1").arg(path)); });
    QObject::connect(&updater, &FWUpdater::sig_cancelled, &updater, [&run] { run.end = End::Cancelled; });
    QObject::connect(&updater, &FWUpdater::sig_activationFailed, &updater, [&run] { run.end = End::ActivationRefused; });
    QObject::connect(&updater, &FWUpdater::sig_stopped, &updater, [&run](const QString &reason) {
        run.end = End::Stopped;
        run.stopReason = reason;
    });
    QObject::connect(&updater, &FWUpdater::sig_finished, &updater, [&run] { run.end = End::Restarted; });
}

// The exit status, and the message, for how the update ended.
int report(CliJob &job, const FWUpdater &updater, const FlashRun &run)
{
    switch (run.end) {
    case FlashRun::End::Cancelled:
        // Not read from the converter: a transfer failure; not saved: the file.
        return job.fail(updater.backupReadFailed() ? ExitTransferFailed : ExitBadFile,
                        QStringLiteral("configuration backup failed: %1; nothing was flashed").arg(run.backupFailure));
    case FlashRun::End::ActivationRefused:
        return job.fail(ExitTransferFailed, QStringLiteral("the target refused the new firmware (activation failed); "
                                                           "it still runs its old firmware"));
    case FlashRun::End::Stopped:
        return job.fail(ExitTransferFailed, QStringLiteral("flash not completed: %1").arg(run.stopReason));
    default:
        break;
    }
    const qv__pc_link__get_id_data_t &identity = updater.restartedIdentity();
    job.printResult(QStringLiteral("firmware: %1").arg(QString::fromLocal8Bit(textField(identity.firmwareVersion))));
    return ExitSuccess;
}

} // namespace

// `flash FILE.hex [--no-backup]`: the configuration saved, then the firmware written and activated.
int CliCommand::flash(CliJob &job)
{
    QByteArray image;
    if (const int status = loadImage(job, image))
        return status;
    std::unique_ptr<ChecksumLibrary> library;
    if (!job.options().noBackup) {
        if (const int status = job.requireChecksumLibrary(library))
            return status;
    }
    if (const int status = job.connectTarget())
        return status;

    FWUpdater updater;
    updater.setImage(image);
    updater.bindLink(job.session().link());
    FlashRun run;
    if (library)
        requireBackup(updater, *library, run);
    watch(job, updater, run);
    job.progress().message(QStringLiteral("Do not power off or unplug the target while its firmware is written."));
    updater.start();
    // The updater itself ends every way the converter can fail; this only waits for its end.
    EventWait::until([&run] { return run.end != FlashRun::End::Running; });
    updater.stop();
    return report(job, updater, run);
}
