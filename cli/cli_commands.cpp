/*
 * Picks the command named on the command line from a fixed table, runs it on the shared job, and
 * then writes one outcome line to the support log. A name missing from the table fails as a usage
 * error.
 */
#include "cli/cli_commands.h"

#include "cli/cli_command_list.h"
#include "cli/cli_log.h"

namespace {

// One line of JSON can be long: the log keeps its start.
constexpr int kLoggedOutcomeChars = 2000;

struct Command {
    const char *name;
    int (*run)(CliJob &job);
};

// Each entry pairs the command-line word with its function. Lookup is an exact, case-sensitive
// match on the first entry found.
constexpr Command kCommands[] = {
    {"detect", CliCommand::detect}, {"read", CliCommand::read},     {"write", CliCommand::write},
    {"flash", CliCommand::flash},   {"live", CliCommand::live},     {"backup", CliCommand::backup},
    {"ports", CliCommand::ports},   {"diff", CliCommand::diff},
};

} // namespace

CliCommands::CliCommands(const CliOptions &options)
    : m_job(options)
{
}

int CliCommands::run()
{
    const int status = runCommand();
    const CliOptions &options = m_job.options();
    // Under namedPortOnly the log names the port as well, such as "read on COM3", so that several
    // converters' lines can be told apart.
    const QString job = m_job.hooks().namedPortOnly && !options.ports.isEmpty()
        ? QStringLiteral("%1 on %2").arg(options.command, options.ports.first())
        : options.command;
    CliLog::outcome(job, status, m_job.outcomeText(status).left(kLoggedOutcomeChars));
    // A closed output overrides the command's own status, but the outcome logged above still
    // carries the command's status.
    return m_job.outputClosed() ? ExitOutputClosed : status;
}

int CliCommands::runCommand()
{
    const QString &name = m_job.options().command;
    for (const Command &command : kCommands) {
        if (name == QLatin1String(command.name))
            return command.run(m_job);
    }
    return m_job.fail(ExitUsage, QStringLiteral("unknown command \"%1\"").arg(name));
}
