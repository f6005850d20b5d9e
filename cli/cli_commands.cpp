#include "cli/cli_commands.h"

#include "app/simulator_process.h"
#include "app/termination_signals.h"
#include "cli/live_csv.h"
#include "cli/target_session.h"
#include "files/checksum_library.h"
#include "files/project_file.h"
#include "files/project_text.h"
#include "firmware/fw_updater.h"
#include "firmware/hex_loader.h"
#include "link/answer_silence.h"
#include "link/config_diff.h"
#include "link/link_controller.h"
#include "link/message_catalogue.h"
#include "link/sequence_progress.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

constexpr qint64 kMsPerSecond = 1000;
constexpr int kWaitSliceMs = 20;
constexpr int kUpdaterTickMs = 1;
constexpr int kMaxBackupNameAttempts = 100;

QString memoryName(int memory)
{
    switch (memory) {
    case SequenceProgress::MemoryExternal: return QStringLiteral("ext");
    case SequenceProgress::MemoryInternal: return QStringLiteral("int");
    default: return QStringLiteral("ram");
    }
}

QString projectFailureText(const QString &fileName, const ProjectFileResult &result)
{
    if (result.text.isEmpty())
        return QStringLiteral("%1: the file holds no project").arg(fileName);
    return QStringLiteral("%1: %2").arg(fileName, result.text);
}

} // namespace

CliCommands::CliCommands(const CliOptions &options)
    : m_options(options)
{
}

CliCommands::~CliCommands() = default;

int CliCommands::fail(int code, const QString &text)
{
    m_progress.message(QStringLiteral("pelmar-cli: ") + text);
    return code;
}

void CliCommands::printResult(const QString &line)
{
    m_progress.finish();
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int CliCommands::run()
{
    const QString &command = m_options.command;
    if (command == QLatin1String("detect"))
        return detect();
    if (command == QLatin1String("read"))
        return read();
    if (command == QLatin1String("write"))
        return write();
    if (command == QLatin1String("flash"))
        return flash();
    if (command == QLatin1String("live"))
        return live();
    if (command == QLatin1String("backup"))
        return backup();
    if (command == QLatin1String("diff"))
        return diff();
    return fail(ExitUsage, QStringLiteral("unknown command \"%1\"").arg(command));
}

int CliCommands::connectTarget()
{
    const qint64 timeoutMs = qint64(m_options.timeoutS * kMsPerSecond);
    QElapsedTimer elapsed;
    elapsed.start();
    m_session = std::make_unique<TargetSession>(m_options.ports);
    if (m_options.simulate) {
        m_simulator = std::make_unique<SimulatorProcess>();
        QObject::connect(m_simulator.get(), &SimulatorProcess::portReady, m_session.get(), [this](const QString &path) {
            m_session->setPorts(m_options.ports + QStringList{path});
        });
        QObject::connect(m_simulator.get(), &SimulatorProcess::failed, m_session.get(),
                         [this](const QString &text) { m_simulatorError = text; });
        if (!m_simulator->start())
            return fail(ExitNoTarget, m_simulatorError);
        QEventLoop loop;
        QTimer slice;
        QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        slice.start(kWaitSliceMs);
        while (m_simulator->portPath().isEmpty() && m_simulatorError.isEmpty() && elapsed.elapsed() < timeoutMs)
            loop.exec();
        if (!m_simulatorError.isEmpty())
            return fail(ExitNoTarget, m_simulatorError);
    }
    m_progress.message(QStringLiteral("looking for a target ..."));
    if (!m_session->connectTarget(qMax<qint64>(0, timeoutMs - elapsed.elapsed()))) {
        QString text = QStringLiteral("no target found within %1 s").arg(m_options.timeoutS);
        for (const QString &line : m_session->portMessages())
            text += QStringLiteral("\n  ") + line;
        return fail(ExitNoTarget, text);
    }
    m_progress.message(QStringLiteral("target %1 on %2").arg(m_session->identity().deviceId).arg(m_session->portName()));
    return ExitSuccess;
}

int CliCommands::requireChecksumLibrary(std::unique_ptr<ChecksumLibrary> &library)
{
    library = std::make_unique<ChecksumLibrary>();
    if (!library->loaded)
        return fail(ExitChecksumLibrary,
                    QStringLiteral("the checksum library %1 is not installed beside pelmar-cli; project files "
                                   "can be neither stamped nor checked")
                        .arg(QLatin1String(ChecksumLibrary::kLibraryFileName)));
    return ExitSuccess;
}

int CliCommands::readConfiguration(int memory, TargetSet &targetSet, const QString &label)
{
    const TargetSession::Outcome outcome = m_session->run(readSequence(memory), targetSet, [&](int done, int total) {
        m_progress.step(label, done, total);
    });
    if (!outcome.ok)
        return fail(ExitTransferFailed, QStringLiteral("%1 not completed: %2").arg(label, outcome.error));
    m_progress.finish();
    return ExitSuccess;
}

int CliCommands::saveProject(const TargetSet &targetSet, const QString &fileName, ChecksumLibrary &library)
{
    const ProjectFileResult saved = saveProjectFile(targetSet, fileName, library);
    if (!saved.ok)
        return fail(ExitBadFile, projectFailureText(fileName, saved));
    return ExitSuccess;
}

int CliCommands::detect()
{
    if (const int status = connectTarget())
        return status;
    const qv__pc_link__get_id_data_t &id = m_session->identity();
    printResult(QStringLiteral("id: %1").arg(id.deviceId));
    printResult(QStringLiteral("port: %1").arg(m_session->portName()));
    printResult(QStringLiteral("firmware: %1").arg(QString::fromLocal8Bit(textField(id.firmwareVersion))));
    printResult(QStringLiteral("hardware: %1").arg(id.hardwareVersion));
    return ExitSuccess;
}

int CliCommands::read()
{
    std::unique_ptr<ChecksumLibrary> library;
    if (const int status = requireChecksumLibrary(library))
        return status;
    // Found out before the read, not after it.
    const QFileInfo output(m_options.file);
    if (!output.absoluteDir().exists())
        return fail(ExitBadFile, QStringLiteral("%1: no such folder").arg(output.absolutePath()));
    if (output.isDir())
        return fail(ExitBadFile, QStringLiteral("%1: is a folder").arg(m_options.file));
    if (const int status = connectTarget())
        return status;
    TargetSet targetSet;
    if (const int status = readConfiguration(m_options.memory, targetSet,
                                             QStringLiteral("read %1").arg(memoryName(m_options.memory))))
        return status;
    if (const int status = saveProject(targetSet, m_options.file, *library))
        return status;
    printResult(QFileInfo(m_options.file).absoluteFilePath());
    return ExitSuccess;
}

int CliCommands::write()
{
    std::unique_ptr<ChecksumLibrary> library;
    if (const int status = requireChecksumLibrary(library))
        return status;
    // The file is checked before the target is even looked for: nothing goes out for a bad one.
    TargetSet project;
    const ProjectFileResult loaded = loadProjectFile(project, m_options.file, *library);
    if (!loaded.ok)
        return fail(ExitBadFile, projectFailureText(m_options.file, loaded));
    if (const int status = connectTarget())
        return status;

    // As the window does: READ, load, write, so the target's own fields stay its own.
    TargetSet targetSet;
    if (const int status = readConfiguration(SequenceProgress::MemoryRam, targetSet, QStringLiteral("read ram")))
        return status;
    applyProjectPart(project, targetSet);
    const QString label = QStringLiteral("write %1").arg(memoryName(m_options.memory));
    TargetSet unchanged = targetSet;
    AnswerSilence silence;
    const TargetSession::Outcome written =
        m_session->run(writeSequence(targetSet, m_options.memory), unchanged, [&](int done, int total) {
            // The store itself may take seconds; only a pause among the RAM writes tells of a restart.
            if (done == 0)
                silence.start();
            else if (done < total)
                silence.answered();
            m_progress.step(label, done, total);
        });
    if (!written.ok)
        return fail(ExitTransferFailed, QStringLiteral("%1 not completed: %2").arg(label, written.error));
    m_progress.finish();

    if (m_options.verify) {
        TargetSet readBack;
        if (const int status = readConfiguration(m_options.memory, readBack,
                                                 QStringLiteral("verify %1").arg(memoryName(m_options.memory))))
            return status;
        const QVector<FieldDifference> differences = ConfigDiff::compare(readBack, targetSet, ConfigDiff::Scope::Written);
        if (!differences.isEmpty()) {
            const QString cause = silence.heard()
                ? QStringLiteral("the converter restarted during the write; ")
                : QString();
            QString text = QStringLiteral("verification failed: %1%2 holds %3 field(s) other than written "
                                          "(field: converter -> written):")
                               .arg(cause, memoryName(m_options.memory)).arg(differences.size());
            for (const QString &line : ConfigDiff::summary(differences).split(QLatin1Char('\n')))
                text += QStringLiteral("\n  ") + line;
            // The read-back loaded the memory into RAM; the converter goes on with what was sent.
            if (m_options.memory != SequenceProgress::MemoryRam) {
                TargetSet ignored;
                text += m_session->run(ramWriteRequests(targetSet), ignored).ok
                    ? QStringLiteral("\n  RAM has been written again with what was sent.")
                    : QStringLiteral("\n  RAM could not be written again; it holds what the memory holds.");
            }
            return fail(ExitVerifyMismatch, text);
        }
    }
    printResult(QStringLiteral("written to %1%2").arg(memoryName(m_options.memory),
                                                       m_options.verify ? QStringLiteral(", verified") : QString()));
    return ExitSuccess;
}

int CliCommands::live()
{
    if (const int status = connectTarget())
        return status;
    TerminationSignals termination;
    bool interrupted = false;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, m_session.get(),
                     [&interrupted](int) { interrupted = true; });

    printResult(QString::fromLatin1(liveCsvHeader()));
    QElapsedTimer clock;
    clock.start();
    for (int poll = 0; !interrupted && (m_options.count == 0 || poll < m_options.count); ++poll) {
        const qint64 due = qint64(poll) * m_options.intervalMs;
        QEventLoop loop;
        QTimer slice;
        QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        slice.start(10);
        while (!interrupted && clock.elapsed() < due)
            loop.exec();
        if (interrupted)
            break;
        QByteArray answer;
        const TargetSession::Outcome outcome = m_session->ask(MSG_GET_LIVE_DATA, {}, answer);
        if (!outcome.ok)
            return fail(ExitTransferFailed, QStringLiteral("live data not completed: ") + outcome.error);
        printResult(QString::fromLatin1(liveCsvLine(recordFromBytes<qv__pc_link__live_data_t>(answer))));
    }
    return ExitSuccess;
}

int CliCommands::backup()
{
    std::unique_ptr<ChecksumLibrary> library;
    if (const int status = requireChecksumLibrary(library))
        return status;
    const QDir directory(m_options.directory);
    if (!directory.exists())
        return fail(ExitBadFile, QStringLiteral("%1: no such folder").arg(m_options.directory));
    if (const int status = connectTarget())
        return status;
    TargetSet targetSet;
    if (const int status = readConfiguration(SequenceProgress::MemoryRam, targetSet, QStringLiteral("read ram")))
        return status;

    // Two backups within one second get a suffix instead of replacing each other.
    const QString stem = QStringLiteral("%1_%2").arg(m_session->identity().deviceId)
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    QString path = directory.absoluteFilePath(stem + QStringLiteral(".lin"));
    for (int attempt = 2; QFileInfo::exists(path) && attempt <= kMaxBackupNameAttempts; ++attempt)
        path = directory.absoluteFilePath(QStringLiteral("%1-%2.lin").arg(stem).arg(attempt));
    if (QFileInfo::exists(path))
        return fail(ExitBadFile, QStringLiteral("%1: already exists").arg(path));
    if (const int status = saveProject(targetSet, path, *library))
        return status;
    printResult(path);
    return ExitSuccess;
}

int CliCommands::flash()
{
    // The image is checked before the target is even looked for: nothing goes out for a bad one.
    QByteArray image;
    const HexLoadResult loaded = loadFirmwareHex(m_options.file, image);
    if (loaded.code != HexOk) {
        const QString where = loaded.line > 0 ? QStringLiteral("%1: line %2").arg(m_options.file).arg(loaded.line)
                                              : m_options.file;
        return fail(ExitBadFile, QStringLiteral("%1: %2").arg(where, loaded.text));
    }
    // A file whose data all lie outside the flash would "succeed" without a page sent.
    if (image.count(char(0xFF)) == image.size())
        return fail(ExitBadFile, QStringLiteral("%1: no firmware data inside the firmware window (%2 bytes outside it dropped)")
                                     .arg(m_options.file)
                                     .arg(loaded.droppedBytes));
    std::unique_ptr<ChecksumLibrary> library;
    if (!m_options.noBackup) {
        if (const int status = requireChecksumLibrary(library))
            return status;
    }
    if (const int status = connectTarget())
        return status;

    LinkController &link = m_session->link();
    FWUpdater updater;
    updater.setImage(image);
    // Every wait of the update is on the target's answers or on the clock; the tick only paces how
    // soon the next step looks, and one page a tick would make the image's empty pages cost minutes.
    updater.setTiming(kUpdaterTickMs, FWUpdater::kRestartWaitMs);
    updater.setLink({[&link] { return link.connected(); },
                     [&link](quint32 id, const void *body) { return link.queueRequest(id, body); },
                     [&link] { link.restartAliveTimer(); }, [&link] { link.restartIdleTimer(); }});
    QString backupFailure;
    if (!m_options.noBackup) {
        ChecksumLibrary *checksum = library.get();
        updater.setBackup(
            [checksum](const TargetSet &configuration, const QString &fileName) {
                const ProjectFileResult saved = saveProjectFile(configuration, fileName, *checksum);
                return saved.ok ? QString() : (saved.text.isEmpty() ? saved.title : saved.text);
            },
            QDir::currentPath(),
            // Nobody is there to be asked: without a backup the update does not begin.
            [&backupFailure](const QString &reason) {
                backupFailure = reason;
                return false;
            });
    }

    enum class End { Running, Cancelled, ActivationRefused, RestartOver };
    End end = End::Running;
    QObject::connect(&link, &LinkController::sig_DataReceived, &updater, [&updater](unsigned int id, unsigned char *body) {
        if (id == responseId(MSG_FIRMWARE_UPDATE_WRITE_PAGE) || id == responseId(MSG_FIRMWARE_UPDATE_ACTIVATE)) {
            qv__pc_link__result_t result = recordFromBytes<qv__pc_link__result_t>(body);
            updater.OnMorvikcomResponse(&result);
        }
        updater.onDataReceived(id, body);
    });
    QObject::connect(&updater, &FWUpdater::sig_progress, &updater, [this, &updater](int percent, bool visible) {
        if (visible)
            m_progress.step(updater.step() >= FWUpdater::RestartBegin ? QStringLiteral("restart") : QStringLiteral("flash"),
                            percent, 100);
    });
    QObject::connect(&updater, &FWUpdater::sig_backupSaved, &updater, [this](const QString &path) {
        printResult(QStringLiteral("backup: %1").arg(path));
    });
    QObject::connect(&updater, &FWUpdater::sig_cancelled, &updater, [&end] { end = End::Cancelled; });
    QObject::connect(&updater, &FWUpdater::sig_activationFailed, &updater, [&end] { end = End::ActivationRefused; });
    QObject::connect(&updater, &FWUpdater::sig_finished, &updater, [&end] { end = End::RestartOver; });

    m_progress.message(QStringLiteral("Do not power off or unplug the target while its firmware is written."));
    updater.start();
    {
        QEventLoop loop;
        QTimer slice;
        QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        slice.start(kWaitSliceMs);
        while (end == End::Running && updater.step() != FWUpdater::RestartWait && m_session->isConnected())
            loop.exec();
    }
    if (end == End::Cancelled)
        return fail(backupFailure.isEmpty() ? ExitTransferFailed : ExitBadFile,
                    QStringLiteral("configuration backup failed: %1; nothing was flashed").arg(backupFailure));
    if (end == End::ActivationRefused)
        return fail(ExitTransferFailed, QStringLiteral("the target refused the new firmware (activation failed); "
                                                       "it still runs its old firmware"));
    if (!m_session->isConnected()) {
        updater.stop();
        return fail(ExitTransferFailed, QStringLiteral("flash not completed: connection to the target lost on page %1")
                                            .arg(updater.pageIndex()));
    }

    // The target restarts after the activation's answer; the first identification answered is the new firmware's.
    m_progress.message(QStringLiteral("activated; waiting for the target to restart ..."));
    QByteArray answer;
    const TargetSession::Outcome back = m_session->ask(MSG_GET_ID, {}, answer, FWUpdater::kRestartWaitMs);
    updater.stop();
    if (!back.ok)
        return fail(ExitTransferFailed, QStringLiteral("the target did not answer within %1 s after its restart")
                                            .arg(FWUpdater::kRestartWaitMs / kMsPerSecond));
    const auto identity = recordFromBytes<qv__pc_link__get_id_data_t>(answer);
    printResult(QStringLiteral("firmware: %1").arg(QString::fromLocal8Bit(textField(identity.firmwareVersion))));
    return ExitSuccess;
}
