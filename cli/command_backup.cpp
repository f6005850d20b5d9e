/*
 * Saves the configuration held in the target's RAM to a new project file in the chosen folder. The
 * checksum library and the folder are checked before connecting, so neither failure contacts the
 * target. The file name is built from the device id and the current local time, and an existing
 * file is never replaced.
 */
#include "cli/cli_command_list.h"

#include "cli/cli_job.h"
#include "cli/target_session.h"
#include "files/checksum_library.h"
#include "link/sequence_progress.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kMaxBackupNameAttempts = 100;

} // namespace

// `backup [DIR]`: the RAM's configuration into a new project file named after the device and the time.
int CliCommand::backup(CliJob &job)
{
    std::unique_ptr<ChecksumLibrary> library;
    if (const int status = job.requireChecksumLibrary(library))
        return status;
    const QDir directory(job.options().directory);
    if (!directory.exists())
        return job.fail(ExitBadFile, QStringLiteral("%1: no such folder").arg(job.options().directory));
    if (const int status = job.connectTarget())
        return status;
    TargetSet targetSet;
    if (const int status = job.readConfiguration(SequenceProgress::MemoryRam, targetSet, QStringLiteral("read ram")))
        return status;

    // Two backups within one second get a suffix instead of replacing each other.
    const QString stem = QStringLiteral("%1_%2").arg(job.session().identity().deviceId)
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    QString path = directory.absoluteFilePath(stem + QStringLiteral(".lin"));
    // Candidates run from stem-2.lin through stem-100.lin. If even the last one exists, the check
    // below ends the job with ExitBadFile.
    for (int attempt = 2; QFileInfo::exists(path) && attempt <= kMaxBackupNameAttempts; ++attempt)
        path = directory.absoluteFilePath(QStringLiteral("%1-%2.lin").arg(stem).arg(attempt));
    if (QFileInfo::exists(path))
        return job.fail(ExitBadFile, QStringLiteral("%1: already exists").arg(path));
    if (const int status = job.saveProject(targetSet, path, *library))
        return status;
    job.printResult(path);
    return ExitSuccess;
}
