#pragma once

#include "cli/cli_options.h"
#include "cli/cli_progress.h"

#include <QString>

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

    int run();

    // What the runner of several converters at once (cli/fan_out_runner.h) changes for one of them.
    struct Hooks {
        CliProgress::LineSink result;  // result lines, instead of standard output
        CliProgress::LineSink message; // messages and progress, plain lines instead of standard error
        std::function<void(LinkController &)> link; // set up the link before it searches
        std::function<void(quint32 deviceId)> identified;
        // read -o FOLDER: the project file for this device; empty with `error` set when there is none.
        std::function<QString(quint32 deviceId, QString &error)> projectFile;
        // Ends live polling; the runner then owns the termination signals.
        const std::atomic_bool *stop = nullptr;
    };
    void setHooks(Hooks hooks);
    // The last failure told ("" after a success), for a summary.
    QString failure() const { return m_failure; }

private:
    int detect();
    int read();
    int write();
    int flash();
    int live();
    int backup();

    // Prints "pelmar-cli: text" on standard error and returns `code`.
    int fail(int code, const QString &text);
    // ExitSuccess once a target answers; otherwise the failure already told.
    int connectTarget();
    // Checks the checksum library first: without it no project file can be written or read.
    int requireChecksumLibrary(std::unique_ptr<ChecksumLibrary> &library);
    // Reads the whole configuration (after the copy from `memory`) into `targetSet`.
    int readConfiguration(int memory, TargetSet &targetSet, const QString &label);
    int saveProject(const TargetSet &targetSet, const QString &fileName, ChecksumLibrary &library);
    void printResult(const QString &line);

    CliOptions m_options;
    CliProgress m_progress;
    std::unique_ptr<SimulatorProcess> m_simulator;
    // Why the simulator of --simulate could not serve; it may fail while a job runs.
    QString m_simulatorError;
    std::unique_ptr<TargetSession> m_session;
    Hooks m_hooks;
    QString m_failure;
};
