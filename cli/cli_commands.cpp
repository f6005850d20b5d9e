#include "cli/cli_commands.h"

#include "cli/cli_log.h"
#include "cli/live_csv.h"
#include "cli/port_survey.h"
#include "cli/record_json.h"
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
#include "services/simulator_process.h"
#include "services/termination_signals.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr qint64 kMsPerSecond = 1000;
constexpr int kWaitSliceMs = 20;
constexpr int kMaxBackupNameAttempts = 100;
// Results kept for the support log's outcome line; live gives one a poll.
constexpr int kLoggedResults = 8;

QString memoryName(int memory)
{
    switch (memory) {
    case SequenceProgress::MemoryExternal: return QStringLiteral("ext");
    case SequenceProgress::MemoryInternal: return QStringLiteral("int");
    default: return QStringLiteral("ram");
    }
}

// The window's words for the fault, then why in the system's or the checksum library's words.
QString projectFailureText(const QString &fileName, const ProjectFileResult &result)
{
    if (result.text.isEmpty())
        return QStringLiteral("%1: the file holds no project").arg(fileName);
    if (result.reason.isEmpty())
        return QStringLiteral("%1: %2").arg(fileName, result.text);
    return QStringLiteral("%1: %2: %3").arg(fileName, result.text, result.reason);
}

QJsonObject deviceJson(const qv__pc_link__get_id_data_t &id, const QString &port)
{
    return {{QStringLiteral("id"), qint64(id.deviceId)},
            {QStringLiteral("port"), port},
            {QStringLiteral("firmware"), QString::fromLocal8Bit(textField(id.firmwareVersion))},
            {QStringLiteral("hardware"), qint64(id.hardwareVersion)}};
}

} // namespace

CliCommands::CliCommands(const CliOptions &options)
    : m_options(options)
{
    m_progress.setQuiet(options.quiet);
}

CliCommands::~CliCommands() = default;

void CliCommands::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
    if (m_hooks.message) {
        m_progress = CliProgress(m_hooks.message);
        m_progress.setQuiet(m_options.quiet);
    }
}

int CliCommands::fail(int code, const QString &text)
{
    m_progress.message(QStringLiteral("pelmar-cli: ") + text);
    m_failure = text;
    return code;
}

void CliCommands::printResult(const QString &line)
{
    m_progress.finish();
    if (m_hooks.result) {
        m_hooks.result(line);
    } else if (!m_outputClosed) {
        // SIGPIPE may be ignored (QProcess ignores it for the whole program when --simulate starts the
        // simulator), so a write to a closed pipe shows only as an error here.
        if (std::fprintf(stdout, "%s\n", line.toUtf8().constData()) < 0 || std::fflush(stdout) != 0)
            m_outputClosed = true;
    }
    if (++m_resultCount <= kLoggedResults)
        m_results.append(line);
}

void CliCommands::printJson(const QJsonObject &object, bool oneLine)
{
    if (m_hooks.json) {
        m_progress.finish();
        m_hooks.json(object);
        if (++m_resultCount <= kLoggedResults)
            m_results.append(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        return;
    }
    const QByteArray text = QJsonDocument(object).toJson(oneLine ? QJsonDocument::Compact : QJsonDocument::Indented);
    printResult(QString::fromUtf8(text.trimmed()));
}

QJsonObject CliCommands::deviceAndMemoryJson() const
{
    return {{QStringLiteral("device"), deviceJson(m_session->identity(), m_session->portName())},
            {QStringLiteral("memory"), memoryName(m_options.memory)}};
}

int CliCommands::run()
{
    const int status = runCommand();
    QString text = status == ExitSuccess ? m_results.join(QStringLiteral("; ")) : m_failure;
    if (status == ExitSuccess && m_resultCount > kLoggedResults)
        text += QStringLiteral(" ... (%1 results)").arg(m_resultCount);
    // One line of JSON can be long: the log keeps its start.
    const QString job = m_hooks.namedPortOnly && !m_options.ports.isEmpty()
        ? QStringLiteral("%1 on %2").arg(m_options.command, m_options.ports.first())
        : m_options.command;
    CliLog::outcome(job, status, text.left(2000));
    return m_outputClosed ? ExitOutputClosed : status;
}

int CliCommands::runCommand()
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
    if (command == QLatin1String("ports"))
        return ports();
    if (command == QLatin1String("diff"))
        return diff();
    return fail(ExitUsage, QStringLiteral("unknown command \"%1\"").arg(command));
}

int CliCommands::connectTarget()
{
    const qint64 timeoutMs = qint64(m_options.timeoutS * kMsPerSecond);
    QElapsedTimer elapsed;
    elapsed.start();
    // Ports that can never answer are not worth the wait: say so at once, each with its reason.
    if (!m_options.simulate) {
        const QVector<SurveyedPort> ports = PortSurvey::survey(
            m_options.ports, qEnvironmentVariable(kPortsEnvironmentVariable),
            m_hooks.namedPortOnly ? QList<SystemSerialPort>{} : systemSerialPorts(), false);
        if (PortSurvey::nothingToProbe(ports)) {
            QString text = QStringLiteral("no target found: no port to probe");
            for (const SurveyedPort &port : ports) {
                if (port.probed)
                    text += QStringLiteral("\n  ") + port.reason;
            }
            return fail(ExitNoTarget, text);
        }
    }
    m_session = std::make_unique<TargetSession>(m_options.ports);
    if (m_hooks.link)
        m_hooks.link(m_session->link());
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
    m_progress.note(QStringLiteral("looking for a target ..."));
    if (!m_session->connectTarget(qMax<qint64>(0, timeoutMs - elapsed.elapsed()))) {
        QString text = QStringLiteral("no target found within %1 s").arg(m_options.timeoutS);
        for (const QString &line : m_session->portMessages())
            text += QStringLiteral("\n  ") + line;
        return fail(ExitNoTarget, text);
    }
    if (m_hooks.identified)
        m_hooks.identified(m_session->identity().deviceId);
    m_progress.note(QStringLiteral("target %1 on %2").arg(m_session->identity().deviceId).arg(m_session->portName()));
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
    if (m_options.json) {
        printJson(deviceJson(id, m_session->portName()));
        return ExitSuccess;
    }
    printResult(QStringLiteral("id: %1").arg(id.deviceId));
    printResult(QStringLiteral("port: %1").arg(m_session->portName()));
    printResult(QStringLiteral("firmware: %1").arg(QString::fromLocal8Bit(textField(id.firmwareVersion))));
    printResult(QStringLiteral("hardware: %1").arg(id.hardwareVersion));
    return ExitSuccess;
}

int CliCommands::read()
{
    const bool toFile = !m_options.file.isEmpty() && m_options.file != QLatin1String("-");
    const bool toStandardOutput = m_options.file == QLatin1String("-");
    std::unique_ptr<ChecksumLibrary> library;
    if (toFile || toStandardOutput) {
        if (const int status = requireChecksumLibrary(library))
            return status;
    }
    // Found out before the read, not after it.
    const QFileInfo output(m_options.file);
    if (toFile && !output.absoluteDir().exists())
        return fail(ExitBadFile, QStringLiteral("%1: no such folder").arg(output.absolutePath()));
    if (toFile && output.isDir() && !m_hooks.projectFile)
        return fail(ExitBadFile, QStringLiteral("%1: is a folder").arg(m_options.file));
    // The library stamps a file, not a stream: the project is written here first.
    QTemporaryDir scratch;
    if (toStandardOutput && !scratch.isValid())
        return fail(ExitBadFile, QStringLiteral("cannot make a temporary folder: %1").arg(scratch.errorString()));
    if (const int status = connectTarget())
        return status;
    QString fileName = m_options.file;
    if (toFile && m_hooks.projectFile) {
        QString error;
        fileName = m_hooks.projectFile(m_session->identity().deviceId, error);
        if (fileName.isEmpty())
            return fail(ExitBadFile, error);
    }
    TargetSet targetSet;
    if (const int status = readConfiguration(m_options.memory, targetSet,
                                             QStringLiteral("read %1").arg(memoryName(m_options.memory))))
        return status;
    if (toStandardOutput) {
        const QString path = scratch.filePath(QStringLiteral("project.lin"));
        if (const int status = saveProject(targetSet, path, *library))
            return status;
        QFile stamped(path);
        if (!stamped.open(QIODevice::ReadOnly))
            return fail(ExitBadFile, QStringLiteral("%1: cannot open File: %2").arg(path, stamped.errorString()));
        const QByteArray bytes = stamped.readAll();
        m_progress.finish();
        if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) != std::size_t(bytes.size())
            || std::fflush(stdout) != 0)
            return fail(ExitBadFile, QStringLiteral("standard output: cannot write: %1")
                                         .arg(QString::fromLocal8Bit(std::strerror(errno))));
        m_results.append(QStringLiteral("project written to standard output"));
        return ExitSuccess;
    }
    if (toFile) {
        if (const int status = saveProject(targetSet, fileName, *library))
            return status;
    }
    if (m_options.json) {
        QJsonObject result{{QStringLiteral("device"), deviceJson(m_session->identity(), m_session->portName())},
                           {QStringLiteral("memory"), memoryName(m_options.memory)}};
        if (toFile)
            result.insert(QStringLiteral("file"), QFileInfo(fileName).absoluteFilePath());
        const QJsonObject records = RecordJson::configuration(targetSet);
        for (auto it = records.begin(); it != records.end(); ++it)
            result.insert(it.key(), it.value());
        printJson(result);
        return ExitSuccess;
    }
    printResult(QFileInfo(fileName).absoluteFilePath());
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
    // One process has one set of handlers: the runner of several converters owns them and tells by `stop`.
    std::unique_ptr<TerminationSignals> termination;
    bool interrupted = false;
    if (!m_hooks.stop) {
        termination = std::make_unique<TerminationSignals>();
        QObject::connect(termination.get(), &TerminationSignals::terminationRequested, m_session.get(),
                         [&interrupted](int) { interrupted = true; });
    }
    const auto stopped = [&] { return interrupted || (m_hooks.stop && m_hooks.stop->load()); };

    // The analog outputs' unit (V or mA) is the converter's build, named in its master code.
    QByteArray hardware;
    const TargetSession::Outcome asked = m_session->ask(MSG_HW_CONFIG_GET, {}, hardware);
    if (!asked.ok)
        return fail(ExitTransferFailed, QStringLiteral("live data not completed: ") + asked.error);
    const bool currentOutputs = hasCurrentOutputs(recordFromBytes<qv__pc_link__hardware_config_t>(hardware));
    if (!m_options.json)
        printResult(QString::fromLatin1(liveCsvHeader(currentOutputs)));
    QElapsedTimer clock;
    clock.start();
    for (int poll = 0; !stopped() && !m_outputClosed && (m_options.count == 0 || poll < m_options.count); ++poll) {
        const qint64 due = qint64(poll) * m_options.intervalMs;
        QEventLoop loop;
        QTimer slice;
        QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        slice.start(10);
        while (!stopped() && clock.elapsed() < due)
            loop.exec();
        if (stopped())
            break;
        QByteArray answer;
        const TargetSession::Outcome outcome = m_session->ask(MSG_GET_LIVE_DATA, {}, answer);
        if (!outcome.ok)
            return fail(ExitTransferFailed, QStringLiteral("live data not completed: ") + outcome.error);
        const QDateTime time = QDateTime::currentDateTimeUtc();
        const auto live = recordFromBytes<qv__pc_link__live_data_t>(answer);
        if (m_options.json)
            printJson(liveJson(time, live, currentOutputs), true);
        else
            printResult(QString::fromLatin1(liveCsvLine(time, live)));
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
        const QString detail = loaded.detail.isEmpty() ? QString() : QStringLiteral(": ") + loaded.detail;
        return fail(ExitBadFile, QStringLiteral("%1: %2%3").arg(where, loaded.text, detail));
    }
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
    updater.bindLink(link);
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

    enum class End { Running, Cancelled, ActivationRefused, Stopped, Restarted };
    End end = End::Running;
    QString stopReason;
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
    QObject::connect(&updater, &FWUpdater::sig_stopped, &updater, [&end, &stopReason](const QString &reason) {
        end = End::Stopped;
        stopReason = reason;
    });
    QObject::connect(&updater, &FWUpdater::sig_finished, &updater, [&end] { end = End::Restarted; });

    m_progress.message(QStringLiteral("Do not power off or unplug the target while its firmware is written."));
    updater.start();
    {
        // The updater itself ends every way the converter can fail; this only waits for its end.
        QEventLoop loop;
        QTimer slice;
        QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        slice.start(kWaitSliceMs);
        while (end == End::Running)
            loop.exec();
    }
    updater.stop();
    switch (end) {
    case End::Cancelled:
        // Not read from the converter: a transfer failure; not saved: the file.
        return fail(updater.backupReadFailed() ? ExitTransferFailed : ExitBadFile,
                    QStringLiteral("configuration backup failed: %1; nothing was flashed").arg(backupFailure));
    case End::ActivationRefused:
        return fail(ExitTransferFailed, QStringLiteral("the target refused the new firmware (activation failed); "
                                                       "it still runs its old firmware"));
    case End::Stopped:
        return fail(ExitTransferFailed, QStringLiteral("flash not completed: %1").arg(stopReason));
    default:
        break;
    }
    const qv__pc_link__get_id_data_t &identity = updater.restartedIdentity();
    printResult(QStringLiteral("firmware: %1").arg(QString::fromLocal8Bit(textField(identity.firmwareVersion))));
    return ExitSuccess;
}

int CliCommands::ports()
{
    const QVector<SurveyedPort> surveyed = PortSurvey::survey(
        m_options.ports, qEnvironmentVariable(kPortsEnvironmentVariable), systemSerialPorts(), true);
    if (m_options.json) {
        QJsonArray list;
        for (const SurveyedPort &port : surveyed)
            list.append(QJsonObject{{QStringLiteral("path"), port.path},
                                    {QStringLiteral("source"), SurveyedPort::sourceName(port.source)},
                                    {QStringLiteral("probed"), port.probed},
                                    {QStringLiteral("usable"), port.usable},
                                    {QStringLiteral("reason"), port.reason}});
        printJson({{QStringLiteral("ports"), list}});
        return ExitSuccess;
    }
    if (surveyed.isEmpty()) {
        m_progress.note(QStringLiteral("no port to probe: no --port, %1 is empty and no serial port is present")
                            .arg(QLatin1String(kPortsEnvironmentVariable)));
        return ExitSuccess;
    }
    for (const SurveyedPort &port : surveyed)
        printResult(QStringLiteral("%1\t%2\t%3: %4")
                        .arg(port.path, SurveyedPort::sourceName(port.source),
                             port.usable ? QStringLiteral("usable") : QStringLiteral("not usable"), port.reason));
    return ExitSuccess;
}
