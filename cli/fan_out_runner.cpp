/*
 * Runs one command on several converters at once, one thread per port, each thread holding its own
 * copy of the options narrowed to that port; afterwards it prints one summary per converter and
 * returns the most severe status. Workers report through hooks that take the runner's mutex, which
 * guards the results, held lines and claimed project files. With --all, ports are listed again
 * during the timeout so a newly plugged converter gets a worker, and output is held until a target
 * identifies itself. The shared m_stop flag ends the workers.
 */
#include "cli/fan_out_runner.h"

#include "cli/cli_commands.h"
#include "cli/cli_log.h"
#include "cli/event_wait.h"
#include "link/link_controller.h"
#include "link/port_discovery.h"
#include "services/termination_signals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

namespace {

constexpr double kMsPerSecond = 1000.0;

// Ports are compared by resolved path, so a link and its target get one worker; a path that cannot
// be resolved stands as given.
QString canonicalPort(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

struct FanOutRunner::Worker {
    ConverterResult result;
    CliOptions options;
    std::unique_ptr<QThread> thread;
    // Atomic because the main thread reads it during the wait without taking the mutex.
    std::atomic_bool finished{false};
    // --all: lines held until a target answers (guarded by the runner's mutex).
    QVector<QPair<std::FILE *, QString>> held;
};

FanOutRunner::FanOutRunner(const CliOptions &options)
    : m_options(options)
{
}

FanOutRunner::~FanOutRunner()
{
    // Set first so live workers stop polling and the joins below can return.
    m_stop = true;
    for (const auto &worker : m_workers)
        worker->thread->wait();
}

bool FanOutRunner::applies(const CliOptions &options)
{
    // `ports` asks no converter: it lists every port named, however many.
    return (options.all || options.ports.size() > 1) && options.command != QLatin1String("ports");
}

QStringList FanOutRunner::commands()
{
    return {QStringLiteral("detect"), QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("flash"),
            QStringLiteral("live"), QStringLiteral("backup"), QStringLiteral("diff")};
}

// Leaves out --all ports where nobody answered, so they neither print a summary nor count toward
// the status.
QVector<ConverterResult> FanOutRunner::results() const
{
    QMutexLocker lock(&m_mutex);
    QVector<ConverterResult> results;
    for (const auto &worker : m_workers) {
        if (!isNoConverter(worker->result))
            results.append(worker->result);
    }
    return results;
}

int FanOutRunner::checkOptions()
{
    const auto usage = [this](const QString &text) {
        std::fprintf(stderr, "pelmar-cli: %s\nTry 'pelmar-cli --help'.\n", qPrintable(text));
        m_outcome = text;
        return int(ExitUsage);
    };
    if (m_options.simulate)
        return usage(QStringLiteral("--simulate starts one converter; it cannot be used with several --port or --all"));
    if (!commands().contains(m_options.command))
        return usage(QStringLiteral("%1 runs on one converter at a time").arg(m_options.command));
    if (m_options.command == QLatin1String("read") && m_options.file == QLatin1String("-"))
        return usage(QStringLiteral("with several converters read -o - would mix their projects on standard output; "
                                    "-o names a folder"));
    // With JSON and no -o the records are the result: no files.
    if (m_options.command == QLatin1String("read") && !m_options.file.isEmpty()) {
        // One file per converter, each named after its device.
        const QFileInfo folder(m_options.file);
        // A missing folder is a file error rather than a usage error, so no help hint is printed.
        if (!folder.exists()) {
            m_outcome = QStringLiteral("%1: no such folder").arg(folder.absoluteFilePath());
            std::fprintf(stderr, "pelmar-cli: %s\n", qPrintable(m_outcome));
            return ExitBadFile;
        }
        if (!folder.isDir())
            return usage(QStringLiteral("with several converters read -o names a folder, not the file %1").arg(m_options.file));
    }
    return ExitSuccess;
}

QStringList FanOutRunner::portsToSearch() const
{
    if (!m_options.all)
        return m_options.ports;
    // The list depends on the environment value saved in runConverters and on the ports present
    // now, so it can grow between calls.
    return candidatePorts(m_options.ports, m_environmentPorts, systemSerialPorts());
}

bool FanOutRunner::isNoConverter(const ConverterResult &result) const
{
    // Only --all forgives a port without a target; with named ports such a failure is reported
    // like any other.
    return m_options.all && !result.identified && result.status == ExitNoTarget;
}

int FanOutRunner::run()
{
    const int status = runConverters();
    CliLog::outcome(QStringLiteral("%1 on %2 ports").arg(m_options.command).arg(m_workers.size()), status, m_outcome);
    return status;
}

int FanOutRunner::runConverters()
{
    if (const int status = checkOptions())
        return status;
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 timeoutMs = qint64(m_options.timeoutS * kMsPerSecond);
    // Qt fills its cache of the program's folder on first use without a lock; the workers look for the
    // checksum library there, so it is filled here first.
    QCoreApplication::applicationDirPath();
    // Each link searches only its own port: the runner takes PELMAR_PORTS (for --all) before any starts.
    m_environmentPorts = qEnvironmentVariable(kPortsEnvironmentVariable);
    // Done before the first worker starts, because the environment is shared by every thread.
    qunsetenv(kPortsEnvironmentVariable);
    const auto startNewPorts = [&] {
        for (const QString &port : portsToSearch()) {
            if (!m_started.contains(canonicalPort(port)))
                startWorker(port, qMax(0.001, double(timeoutMs - elapsed.elapsed()) / kMsPerSecond));
        }
    };
    startNewPorts();

    // Polling until interrupted ends every converter's live run; other jobs end as they would alone.
    std::unique_ptr<TerminationSignals> termination;
    if (m_options.command == QLatin1String("live")) {
        termination = std::make_unique<TerminationSignals>();
        QObject::connect(termination.get(), &TerminationSignals::terminationRequested,
                         [this](int) { m_stop = true; });
    }

    QElapsedTimer sinceListed;
    sinceListed.start();
    const auto allFinished = [this] {
        for (const auto &worker : m_workers) {
            if (!worker->finished)
                return false;
        }
        return true;
    };
    // Without --all this is never true, so the wait ends as soon as every worker is done.
    const auto searching = [&] { return m_options.all && !m_stop && elapsed.elapsed() < timeoutMs; };
    // --all: a converter plugged in while the search lasts is served too; the ports are listed again
    // each time the wait looks.
    EventWait::until([&] {
        if (searching() && sinceListed.elapsed() >= LinkController::kPortListRefreshMs) {
            startNewPorts();
            sinceListed.restart();
        }
        // allFinished holds for an empty worker list, so with --all the wait lasts until the
        // timeout even when no port is found.
        return allFinished() && !searching();
    });
    // Each finished flag is set just before its thread's function returns, so these joins are
    // short and make the results final.
    for (const auto &worker : m_workers)
        worker->thread->wait();

    const QVector<ConverterResult> results = this->results();
    if (results.isEmpty()) {
        m_outcome = QStringLiteral("no target found within %1 s on %2 ports")
                        .arg(QString::number(m_options.timeoutS)).arg(m_workers.size());
        std::fprintf(stderr, "pelmar-cli: %s\n", qPrintable(m_outcome));
        return ExitNoTarget;
    }
    QStringList failed;
    QStringList summaries;
    for (const ConverterResult &result : results) {
        const QString line = summaryLine(result);
        summaries << line.mid(int(qstrlen("summary: ")));
        if (m_options.json)
            std::fprintf(stdout, "%s\n", QJsonDocument(summaryJson(result)).toJson(QJsonDocument::Compact).constData());
        else
            std::fprintf(stdout, "%s\n", qPrintable(line));
        if (result.status != ExitSuccess)
            failed << QStringLiteral("%1 (status %2)").arg(result.port).arg(result.status);
    }
    std::fflush(stdout);
    m_outcome = summaries.join(QStringLiteral("; "));
    if (!failed.isEmpty())
        std::fprintf(stderr, "pelmar-cli: %d of %d converters failed: %s\n", int(failed.size()), int(results.size()),
                     qPrintable(failed.join(QStringLiteral(", "))));
    // The results are not empty here, so the `none` value is not used.
    return mostSevereStatus(results, ExitNoTarget);
}

void FanOutRunner::startWorker(const QString &port, double timeoutS)
{
    // Recorded before the thread starts, so the next listing does not start this port again.
    m_started << canonicalPort(port);
    auto worker = std::make_unique<Worker>();
    worker->result.port = port;
    worker->options = m_options;
    worker->options.ports = QStringList{port};
    worker->options.all = false;
    worker->options.timeoutS = timeoutS;
    // The unique_ptr moves but the Worker does not, so the thread's reference stays valid while
    // m_workers holds it.
    Worker *raw = worker.get();
    worker->thread.reset(QThread::create([this, raw] { runWorker(*raw); }));
    m_workers.push_back(std::move(worker));
    raw->thread->start();
}

void FanOutRunner::runWorker(Worker &worker)
{
    QElapsedTimer clock;
    clock.start();
    CliCommands commands(worker.options);
    CliCommands::Hooks hooks;
    hooks.result = [this, &worker](const QString &line) {
        // A live run without --count would keep every poll.
        if (worker.options.command != QLatin1String("live")) {
            QMutexLocker lock(&m_mutex);
            worker.result.results << line;
        }
        emitLines(worker, stdout, line);
    };
    hooks.message = [this, &worker](const QString &line) { emitLines(worker, stderr, line); };
    if (m_options.json)
        hooks.json = [this, &worker](const QJsonObject &object) { takeJson(worker, object); };
    // The system's ports are other workers' (or nobody's); this link probes its own port alone.
    hooks.link = [](LinkController &link) { link.setPortLister([] { return QList<SystemSerialPort>{}; }); };
    hooks.namedPortOnly = true;
    // Held lines go out in order under the same lock as emitLines, so later lines cannot overtake
    // them.
    hooks.identified = [this, &worker](quint32 deviceId) {
        QMutexLocker lock(&m_mutex);
        worker.result.identified = true;
        worker.result.deviceId = deviceId;
        for (const auto &line : qAsConst(worker.held))
            writeLines(worker.result.port, line.first, line.second);
        worker.held.clear();
    };
    if (worker.options.command == QLatin1String("read"))
        hooks.projectFile = [this, &worker](quint32 deviceId, QString &error) {
            return claimProjectFile(worker, deviceId, error);
        };
    // Shared by every worker, so a termination during live stops all converters' polling.
    hooks.stop = &m_stop;
    commands.setHooks(hooks);
    const int status = commands.run();

    QMutexLocker lock(&m_mutex);
    worker.result.status = status;
    worker.result.failure = status == ExitSuccess ? QString() : commands.failure();
    worker.result.elapsedMs = clock.elapsed();
    // --all: a port where no target answered is no converter's; a failure before the search is told.
    if (!isNoConverter(worker.result)) {
        for (const auto &line : qAsConst(worker.held))
            writeLines(worker.result.port, line.first, line.second);
    }
    worker.held.clear();
    // Set last, so the main loop sees a worker as finished only after its result and held lines
    // are complete.
    worker.finished = true;
}

void FanOutRunner::takeJson(Worker &worker, const QJsonObject &object)
{
    QMutexLocker lock(&m_mutex);
    // For other commands the last object received wins and becomes the summary's result.
    if (m_options.command != QLatin1String("live")) {
        worker.result.json = object;
        return;
    }
    // Polls go out as they come, one object a line, each naming its converter.
    QJsonObject poll = object;
    poll.insert(QStringLiteral("port"), worker.result.port);
    // Printed under the mutex, so objects from different workers never interleave.
    std::fprintf(stdout, "%s\n", QJsonDocument(poll).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

void FanOutRunner::emitLines(Worker &worker, std::FILE *stream, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    // Output is held only under --all before identification; with named ports it goes out at once.
    if (m_options.all && !worker.result.identified) {
        worker.held.append({stream, text});
        return;
    }
    writeLines(worker.result.port, stream, text);
}

void FanOutRunner::writeLines(const QString &port, std::FILE *stream, const QString &text)
{
    // Each line of a multi-line text gets the port prefix: port /dev/ttyUSB0 with text "a",
    // newline, "b" prints "/dev/ttyUSB0: a" and "/dev/ttyUSB0: b".
    const QByteArray prefix = port.toLocal8Bit() + ": ";
    for (const QString &line : text.split(QLatin1Char('\n')))
        std::fprintf(stream, "%s%s\n", prefix.constData(), line.toUtf8().constData());
    std::fflush(stream);
}

QString FanOutRunner::claimProjectFile(Worker &worker, quint32 deviceId, QString &error)
{
    QMutexLocker lock(&m_mutex);
    // A device id belongs to the first port that reads it: that same port asking again gets the
    // same file, but a second port with the id is refused, so one converter's file is not
    // overwritten by another's.
    const QString claimed = m_projectFiles.value(deviceId);
    if (!claimed.isEmpty() && claimed != worker.result.port) {
        error = QStringLiteral("device id %1 was read from %2 as well; its file is not overwritten").arg(deviceId).arg(claimed);
        return {};
    }
    m_projectFiles.insert(deviceId, worker.result.port);
    // The file is named after the device id inside the -o folder; for example, id 42 gives
    // FOLDER/42.lin.
    return QDir(m_options.file).absoluteFilePath(QStringLiteral("%1.lin").arg(deviceId));
}
