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
struct TargetSet;

// The jobs of pelmar-cli, each returning its exit status; results go to standard output, messages
// and progress to standard error.
class CliCommands
{
public:
    explicit CliCommands(const CliOptions &options);
    ~CliCommands();

    // The job's exit status; ExitOutputClosed when standard output was closed under it.
    int run();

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
    void setHooks(Hooks hooks);
    // The last failure told ("" after a success), for a summary.
    QString failure() const { return m_failure; }

private:
    int runCommand();
    int detect();
    int ports();
    int read();
    int write();
    int flash();
    int live();
    int backup();
    int diff(); // cli_diff.cpp

    // Prints "pelmar-cli: text" on standard error and returns `code`.
    int fail(int code, const QString &text);
    // ExitSuccess once a target answers; otherwise the failure already told.
    int connectTarget();
    // Checks the checksum library first: without it no project file can be written or read.
    int requireChecksumLibrary(std::unique_ptr<ChecksumLibrary> &library);
    // Reads the whole configuration (after the copy from `memory`) into `targetSet`.
    int readConfiguration(int memory, TargetSet &targetSet, const QString &label);
    int saveProject(const TargetSet &targetSet, const QString &fileName, ChecksumLibrary &library);
    // A closed standard output (the reader of a pipe went away) ends the job quietly.
    void printResult(const QString &line);
    void printJson(const QJsonObject &object, bool oneLine = false);
    // The device (id, port, firmware, hardware) and the memory of a JSON result, as read gives them.
    QJsonObject deviceAndMemoryJson() const;

    CliOptions m_options;
    CliProgress m_progress;
    std::unique_ptr<SimulatorProcess> m_simulator;
    // Why the simulator of --simulate could not serve; it may fail while a job runs.
    QString m_simulatorError;
    std::unique_ptr<TargetSession> m_session;
    // For the support log's outcome line: the results printed, or the failure told.
    QStringList m_results;
    int m_resultCount = 0;
    Hooks m_hooks;
    QString m_failure;
    bool m_outputClosed = false;
};
