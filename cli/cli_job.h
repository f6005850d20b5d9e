#pragma once

#include "cli/cli_options.h"
#include "cli/cli_progress.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class ChecksumLibrary;
class LinkController;
class SimulatorProcess;
class TargetSession;
struct Outcome;
struct TargetSet;

// "ram", "ext" or "int": a memory of the target as the command line names it.
QString memoryName(int memory);

// What every command of pelmar-cli shares while it runs one job: its options, where its results and
// messages go, and the target once one answers. Results go to standard output, messages and progress
// to standard error.
class CliJob
{
public:
    // What the runner of several converters at once (cli/fan_out_runner.h) changes for one of them.
    struct Hooks {
        CliProgress::LineSink result;  // result lines, instead of standard output
        CliProgress::LineSink message; // messages and progress, plain lines instead of standard error
        std::function<void(LinkController &)> link; // set up the link before it searches
        std::function<void(quint32 deviceId)> identified;
        // read -o FOLDER: the project file for this device; empty with `error` set when there is none.
        std::function<QString(quint32 deviceId, QString &error)> projectFile;
        // --format json: each result object, instead of JSON text on standard output.
        std::function<void(const QJsonObject &)> json;
        // Ends live polling; the runner then owns the termination signals.
        const std::atomic_bool *stop = nullptr;
        // The link probes the one --port alone (no system ports, no PELMAR_PORTS): a missing port fails at once.
        bool namedPortOnly = false;
    };

    explicit CliJob(const CliOptions &options);
    ~CliJob();

    void setHooks(Hooks hooks);
    const Hooks &hooks() const { return m_hooks; }
    const CliOptions &options() const { return m_options; }
    CliProgress &progress() { return m_progress; }
    // Valid once connectTarget() succeeded.
    TargetSession &session() { return *m_session; }

    // Prints "pelmar-cli: text" on standard error and returns `code`.
    int fail(int code, const QString &text);
    // The same for a file that cannot be used: its name, the line, and why.
    int failFile(int code, const QString &fileName, const Outcome &outcome);
    // The same for an exchange with the target that did not go through: "LABEL not completed: why".
    int failTransfer(const QString &label, const Outcome &outcome);
    // The outcome of a job that ends with a status other than 0 without a fault (diff), for the
    // summary and the log.
    void setFailure(const QString &text) { m_failure = text; }
    // The last failure told ("" after a success), for a summary.
    QString failure() const { return m_failure; }

    // A closed standard output (the reader of a pipe went away) ends the job quietly.
    void printResult(const QString &line);
    void printJson(const QJsonObject &object, bool oneLine = false);
    // A result that went out other than as a line (a project on standard output), for the log.
    void noteResult(const QString &text) { m_results.append(text); }
    bool outputClosed() const { return m_outputClosed; }
    // For the support log's outcome line: the results printed after a success, else the failure told.
    QString outcomeText(int status) const;

    // ExitSuccess once a target answers; otherwise the failure already told.
    int connectTarget();
    // Checks the checksum library first: without it no project file can be written or read.
    int requireChecksumLibrary(std::unique_ptr<ChecksumLibrary> &library);
    // The project file named on the command line, checked whole before the target is even looked
    // for (nothing goes out for a bad one), then the connection.
    int loadProjectThenConnect(TargetSet &project);
    // Reads the whole configuration (after the copy from `memory`) into `targetSet`.
    int readConfiguration(int memory, TargetSet &targetSet, const QString &label);
    int saveProject(const TargetSet &targetSet, const QString &fileName, ChecksumLibrary &library);

    // The device that answered (id, port, firmware, hardware), as detect gives it.
    QJsonObject deviceJson() const;
    // The device and the memory of a JSON result, as read gives them.
    QJsonObject deviceAndMemoryJson() const;

private:
    // --simulate: starts pelmar-sim and waits until its port is known.
    int startSimulator(qint64 limitMs);

    CliOptions m_options;
    CliProgress m_progress;
    std::unique_ptr<SimulatorProcess> m_simulator;
    // Why the simulator of --simulate could not serve; it may fail while a job runs.
    QString m_simulatorError;
    std::unique_ptr<TargetSession> m_session;
    QStringList m_results;
    int m_resultCount = 0;
    Hooks m_hooks;
    QString m_failure;
    bool m_outputClosed = false;
};
