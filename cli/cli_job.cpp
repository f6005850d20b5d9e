/*
 * Holds what one command run shares. Results go to standard output or a hook, and messages and
 * progress go to standard error or a hook. Failures are told as they happen and kept for the
 * summary, and the first results are kept for the support log line. The target connection follows
 * a fixed order: survey the ports, create the session, optionally start the simulator, then search
 * within what is left of the single timeout. Project loading, configuration reads and saves build
 * on that session and report through fail, failFile or failTransfer.
 */
#include "cli/cli_job.h"

#include "cli/cli_log.h"
#include "cli/event_wait.h"
#include "cli/port_survey.h"
#include "cli/target_session.h"
#include "files/checksum_library.h"
#include "files/outcome.h"
#include "files/project_file.h"
#include "link/link_controller.h"
#include "link/sequence_progress.h"
#include "services/simulator_process.h"

#include <QElapsedTimer>
#include <QJsonDocument>

#include <cstdio>

namespace {

constexpr qint64 kMsPerSecond = 1000;
// Results kept for the support log's outcome line; live gives one a poll.
constexpr int kLoggedResults = 8;

} // namespace

// Any value other than external or internal is named "ram".
QString memoryName(int memory)
{
    switch (memory) {
    case SequenceProgress::MemoryExternal: return QStringLiteral("ext");
    case SequenceProgress::MemoryInternal: return QStringLiteral("int");
    default: return QStringLiteral("ram");
    }
}

CliJob::CliJob(const CliOptions &options)
    : m_options(options)
{
    m_progress.setQuiet(options.quiet);
}

CliJob::~CliJob() = default;

void CliJob::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
    // The progress object is rebuilt around the message sink, so the quiet setting has to be
    // applied again to the new object.
    if (m_hooks.message) {
        m_progress = CliProgress(m_hooks.message);
        m_progress.setQuiet(m_options.quiet);
    }
}

int CliJob::fail(int code, const QString &text)
{
    // The returned code lets callers write "return fail(...)"; the text is kept without the prefix
    // for outcomeText.
    m_progress.message(QStringLiteral("pelmar-cli: ") + text);
    m_failure = text;
    return code;
}

int CliJob::failFile(int code, const QString &fileName, const Outcome &outcome)
{
    // The file, the line, then the window's words for the fault and why in the system's or the
    // checksum library's words.
    QStringList parts{outcome.line > 0 ? QStringLiteral("%1: line %2").arg(fileName).arg(outcome.line) : fileName};
    for (const QString &part : {outcome.text, outcome.detail, outcome.reason}) {
        if (!part.isEmpty())
            parts << part;
    }
    return fail(code, parts.join(QStringLiteral(": ")));
}

int CliJob::failTransfer(const QString &label, const Outcome &outcome)
{
    return fail(ExitTransferFailed, QStringLiteral("%1 not completed: %2").arg(label, outcome.text));
}

void CliJob::printResult(const QString &line)
{
    // A progress line still open is ended first, so the result does not land in the middle of it.
    m_progress.finish();
    if (m_hooks.result) {
        m_hooks.result(line);
    } else if (!m_outputClosed) {
        // SIGPIPE may be ignored (QProcess ignores it for the whole program when --simulate starts the
        // simulator), so a write to a closed pipe shows only as an error here.
        if (std::fprintf(stdout, "%s\n", line.toUtf8().constData()) < 0 || std::fflush(stdout) != 0)
            m_outputClosed = true;
    }
    // Every result is counted, but only the first eight are kept; outcomeText uses the count to
    // say how many there were in all.
    if (++m_resultCount <= kLoggedResults)
        m_results.append(line);
}

void CliJob::printJson(const QJsonObject &object, bool oneLine)
{
    if (m_hooks.json) {
        m_progress.finish();
        m_hooks.json(object);
        // Through the hook the object itself goes out, so a compact copy is kept here for the log.
        if (++m_resultCount <= kLoggedResults)
            m_results.append(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        return;
    }
    const QByteArray text = QJsonDocument(object).toJson(oneLine ? QJsonDocument::Compact : QJsonDocument::Indented);
    // The trailing newline of the JSON text is trimmed, because printResult adds its own.
    printResult(QString::fromUtf8(text.trimmed()));
}

QString CliJob::outcomeText(int status) const
{
    QString text = status == ExitSuccess ? m_results.join(QStringLiteral("; ")) : m_failure;
    // Example: ten results log the first eight joined by "; " and then " ... (10 results)".
    if (status == ExitSuccess && m_resultCount > kLoggedResults)
        text += QStringLiteral(" ... (%1 results)").arg(m_resultCount);
    return text;
}

QJsonObject CliJob::deviceJson() const
{
    // Requires a session, so this holds only after connectTarget succeeded.
    const qv__pc_link__get_id_data_t &id = m_session->identity();
    return {{QStringLiteral("id"), qint64(id.deviceId)},
            {QStringLiteral("port"), m_session->portName()},
            {QStringLiteral("firmware"), QString::fromLocal8Bit(textField(id.firmwareVersion))},
            {QStringLiteral("hardware"), qint64(id.hardwareVersion)}};
}

QJsonObject CliJob::deviceAndMemoryJson() const
{
    return {{QStringLiteral("device"), deviceJson()}, {QStringLiteral("memory"), memoryName(m_options.memory)}};
}

int CliJob::startSimulator(qint64 limitMs)
{
    m_simulator = std::make_unique<SimulatorProcess>();
    // The connections use the session as their context, so they end with it. A ready simulator
    // port is added after the named ports for the session to probe.
    QObject::connect(m_simulator.get(), &SimulatorProcess::portReady, m_session.get(), [this](const QString &path) {
        m_session->setPorts(m_options.ports + QStringList{path});
    });
    QObject::connect(m_simulator.get(), &SimulatorProcess::failed, m_session.get(),
                     [this](const QString &text) { m_simulatorError = text; });
    if (!m_simulator->start())
        return fail(ExitNoTarget, m_simulatorError);
    // Waits until the simulator reports its port or an error, or until the time left runs out.
    EventWait::until([this] { return !m_simulator->portPath().isEmpty() || !m_simulatorError.isEmpty(); }, limitMs);
    if (!m_simulatorError.isEmpty())
        return fail(ExitNoTarget, m_simulatorError);
    return ExitSuccess;
}

int CliJob::connectTarget()
{
    // One timeout covers the survey, the simulator start and the search; each later step gets only
    // what remains.
    const qint64 timeoutMs = qint64(m_options.timeoutS * kMsPerSecond);
    QElapsedTimer elapsed;
    elapsed.start();
    // Ports that can never answer are not worth the wait: say so at once, each with its reason.
    if (!m_options.simulate) {
        // Under namedPortOnly no system ports are surveyed, so only the named port can be found.
        const QVector<SurveyedPort> ports = PortSurvey::survey(
            m_options.ports, qEnvironmentVariable(kPortsEnvironmentVariable),
            m_hooks.namedPortOnly ? QList<SystemSerialPort>{} : systemSerialPorts(), false);
        if (PortSurvey::nothingToProbe(ports)) {
            QString text = QStringLiteral("no target found: no port to probe");
            for (const SurveyedPort &port : ports) {
                // Only ports that would have been probed have a reason listed.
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
        // Example: with a 5000 ms timeout and 1200 ms already spent, the simulator gets 3800 ms.
        // qMax keeps the budget from going below 0.
        if (const int status = startSimulator(qMax<qint64>(0, timeoutMs - elapsed.elapsed())))
            return status;
    }
    m_progress.note(QStringLiteral("looking for a target ..."));
    if (!m_session->connectTarget(qMax<qint64>(0, timeoutMs - elapsed.elapsed()))) {
        QString text = QStringLiteral("no target found within %1 s").arg(m_options.timeoutS);
        // Each port's own message is listed beneath the summary, indented to match the survey
        // failure.
        for (const QString &line : m_session->portMessages())
            text += QStringLiteral("\n  ") + line;
        return fail(ExitNoTarget, text);
    }
    if (m_hooks.identified)
        m_hooks.identified(m_session->identity().deviceId);
    m_progress.note(QStringLiteral("target %1 on %2").arg(m_session->identity().deviceId).arg(m_session->portName()));
    return ExitSuccess;
}

int CliJob::requireChecksumLibrary(std::unique_ptr<ChecksumLibrary> &library)
{
    library = std::make_unique<ChecksumLibrary>();
    // The library object is handed back even when it did not load; the caller must not use it
    // after a non-zero status.
    if (!library->loaded)
        return fail(ExitChecksumLibrary,
                    QStringLiteral("the checksum library %1 is not installed beside pelmar-cli; project files "
                                   "can be neither stamped nor checked")
                        .arg(QLatin1String(ChecksumLibrary::kLibraryFileName)));
    return ExitSuccess;
}

int CliJob::loadProjectThenConnect(TargetSet &project)
{
    std::unique_ptr<ChecksumLibrary> library;
    if (const int status = requireChecksumLibrary(library))
        return status;
    const ProjectFileResult loaded = loadProjectFile(project, m_options.file, *library);
    if (!loaded.ok)
        return failFile(ExitBadFile, m_options.file, loaded);
    return connectTarget();
}

int CliJob::readConfiguration(int memory, TargetSet &targetSet, const QString &label)
{
    // Each step of the read sequence updates the progress line under `label`.
    const Outcome outcome = m_session->run(readSequence(memory), targetSet, [&](int done, int total) {
        m_progress.step(label, done, total);
    });
    if (!outcome.ok)
        return failTransfer(label, outcome);
    // Ends the progress line only on success; on failure the failTransfer message follows it
    // instead.
    m_progress.finish();
    return ExitSuccess;
}

int CliJob::saveProject(const TargetSet &targetSet, const QString &fileName, ChecksumLibrary &library)
{
    const ProjectFileResult saved = saveProjectFile(targetSet, fileName, library);
    if (!saved.ok)
        return failFile(ExitBadFile, fileName, saved);
    return ExitSuccess;
}
