/*
 * Runs pelmar-cli beside the test binary as a child process and gathers its exit code and UTF-8
 * output.
 */
#include "support/cli_run.h"

#include <QCoreApplication>
#include <QProcess>

CliCall::CliCall(const QString &folder)
    : folder(folder)
    , program(QCoreApplication::applicationDirPath() + QStringLiteral("/pelmar-cli"))
{
}

CliRun runCli(const QStringList &args, const CliCall &call)
{
    QProcess process;
    process.setProcessEnvironment(call.environment);
    if (!call.folder.isEmpty())
        process.setWorkingDirectory(call.folder);
    process.start(call.program, args);
    CliRun run;
    // A timeout and a crash both end here, so exitCode stays at its default -1 and err carries the
    // only message.
    if (!process.waitForFinished(call.limitMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("pelmar-cli did not finish");
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
