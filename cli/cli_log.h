#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

struct CliOptions;

// The lines of pelmar-cli's own support log: its start and the outcome of its job.
Q_DECLARE_LOGGING_CATEGORY(lcCli)

// pelmar-cli's support log: pelmar-cli.log in the window's log folder (its own file, the same
// rotation) or the file of --log. Every line of the program lands there; on standard error only
// with --verbose, as before.
namespace CliLog {

constexpr const char *kFileName = "pelmar-cli.log";

// Installs the log and writes the start line; on failure the returned text says why (the job still runs).
QString install(const CliOptions &options, const QStringList &arguments);
void uninstall();

// One line for the end of the job.
void outcome(const QString &command, int status, const QString &text);

} // namespace CliLog
