#pragma once

#include "cli/cli_options.h"
#include "cli/cli_progress.h"

#include <QString>

#include <memory>

class ChecksumLibrary;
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

private:
    int detect();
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
    void printResult(const QString &line);

    CliOptions m_options;
    CliProgress m_progress;
    std::unique_ptr<SimulatorProcess> m_simulator;
    // Why the simulator of --simulate could not serve; it may fail while a job runs.
    QString m_simulatorError;
    std::unique_ptr<TargetSession> m_session;
};
