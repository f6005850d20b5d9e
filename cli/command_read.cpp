/*
 * Reads one memory's configuration from the target and gives it back in one of three forms: the
 * records alone (as JSON or a path line), a project file written to a path, or the project file's
 * bytes copied to standard output. Both file forms need the checksum library. Every check of the
 * output path runs before connecting, so a bad -o fails without touching the target. When a
 * projectFile hook is set, the file name comes from it after connecting, because it depends on the
 * device id.
 */
#include "cli/cli_command_list.h"

#include "cli/cli_job.h"
#include "cli/record_json.h"
#include "cli/target_session.h"
#include "files/checksum_library.h"
#include "files/project_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The library stamps a file, not a stream: the project is written to `scratch` first.
int writeProjectToStandardOutput(CliJob &job, const TargetSet &targetSet, const QTemporaryDir &scratch,
                                 ChecksumLibrary &library)
{
    const QString path = scratch.filePath(QStringLiteral("project.lin"));
    if (const int status = job.saveProject(targetSet, path, library))
        return status;
    QFile stamped(path);
    if (!stamped.open(QIODevice::ReadOnly))
        return job.fail(ExitBadFile, QStringLiteral("%1: cannot open File: %2").arg(path, stamped.errorString()));
    const QByteArray bytes = stamped.readAll();
    job.progress().finish();
    // Raw bytes go through stdio so the project reaches the stream unchanged; the flush is checked
    // as well, since buffered data may only fail to go out there.
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) != std::size_t(bytes.size())
        || std::fflush(stdout) != 0)
        return job.fail(ExitBadFile, QStringLiteral("standard output: cannot write: %1")
                                         .arg(QString::fromLocal8Bit(std::strerror(errno))));
    job.noteResult(QStringLiteral("project written to standard output"));
    return ExitSuccess;
}

} // namespace

// `read [-o FILE.lin | -o -]`: the configuration of one memory, as records or as a project file.
int CliCommand::read(CliJob &job)
{
    const CliOptions &options = job.options();
    // `-o -` means standard output, while an empty option means no file at all, so only the
    // records are printed.
    const bool toFile = !options.file.isEmpty() && options.file != QLatin1String("-");
    const bool toStandardOutput = options.file == QLatin1String("-");
    std::unique_ptr<ChecksumLibrary> library;
    if (toFile || toStandardOutput) {
        if (const int status = job.requireChecksumLibrary(library))
            return status;
    }
    // Found out before the read, not after it.
    const QFileInfo output(options.file);
    if (toFile && !output.absoluteDir().exists())
        return job.fail(ExitBadFile, QStringLiteral("%1: no such folder").arg(output.absolutePath()));
    // With the projectFile hook, -o names a folder and the hook picks the file inside it, so a
    // folder is expected there.
    if (toFile && output.isDir() && !job.hooks().projectFile)
        return job.fail(ExitBadFile, QStringLiteral("%1: is a folder").arg(options.file));
    // Made on every run, but only the standard output form requires it to be valid.
    QTemporaryDir scratch;
    if (toStandardOutput && !scratch.isValid())
        return job.fail(ExitBadFile, QStringLiteral("cannot make a temporary folder: %1").arg(scratch.errorString()));
    if (const int status = job.connectTarget())
        return status;
    QString fileName = options.file;
    if (toFile && job.hooks().projectFile) {
        QString error;
        // An empty name means the hook refused, and its reason is left in `error`.
        fileName = job.hooks().projectFile(job.session().identity().deviceId, error);
        if (fileName.isEmpty())
            return job.fail(ExitBadFile, error);
    }
    TargetSet targetSet;
    if (const int status = job.readConfiguration(options.memory, targetSet,
                                                 QStringLiteral("read %1").arg(memoryName(options.memory))))
        return status;
    if (toStandardOutput)
        return writeProjectToStandardOutput(job, targetSet, scratch, *library);
    if (toFile) {
        if (const int status = job.saveProject(targetSet, fileName, *library))
            return status;
    }
    // The record keys are merged into the device and memory object; a record key equal to an
    // earlier key replaces that earlier value.
    if (options.json) {
        QJsonObject result = job.deviceAndMemoryJson();
        if (toFile)
            result.insert(QStringLiteral("file"), QFileInfo(fileName).absoluteFilePath());
        const QJsonObject records = RecordJson::configuration(targetSet);
        for (auto it = records.begin(); it != records.end(); ++it)
            result.insert(it.key(), it.value());
        job.printJson(result);
        return ExitSuccess;
    }
    job.printResult(QFileInfo(fileName).absoluteFilePath());
    return ExitSuccess;
}
