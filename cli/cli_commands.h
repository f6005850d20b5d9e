#pragma once

#include "cli/cli_job.h"

#include <QString>

// Runs the one job the command line asks for (cli/cli_command_list.h) and logs its outcome.
class CliCommands
{
public:
    using Hooks = CliJob::Hooks;

    explicit CliCommands(const CliOptions &options);

    // The job's exit status; ExitOutputClosed when standard output was closed under it.
    int run();
    void setHooks(Hooks hooks) { m_job.setHooks(std::move(hooks)); }
    // The last failure told ("" after a success), for a summary.
    QString failure() const { return m_job.failure(); }

private:
    int runCommand();

    CliJob m_job;
};
