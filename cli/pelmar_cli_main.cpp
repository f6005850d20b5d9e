#include "cli/cli_commands.h"
#include "cli/cli_log.h"
#include "cli/cli_options.h"
#include "cli/fan_out_runner.h"
#include "files/input_file.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("pelmar-cli (Pelmar+) " PELMAR_VERSION "\n", stdout);
        return ExitSuccess;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelmar-cli"));

    // From argv itself: a file name that is no valid UTF-8 must reach the system byte for byte.
    const CliOptions options = CliOptions::parse(argumentsFromSystem(argc, argv));
    if (options.showHelp) {
        std::fputs(CliOptions::helpText(options.command).toUtf8().constData(), stdout);
        return ExitSuccess;
    }
    // A log that cannot be written must not keep the job from running.
    const QString logProblem = CliLog::install(options, QCoreApplication::arguments());
    if (!logProblem.isEmpty())
        std::fprintf(stderr, "pelmar-cli: %s\n", logProblem.toUtf8().constData());
    int status = ExitUsage;
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "pelmar-cli: %s\nTry 'pelmar-cli --help'.\n", options.error.toUtf8().constData());
        CliLog::outcome(options.command, status, options.error);
    } else if (FanOutRunner::applies(options)) {
        status = FanOutRunner(options).run();
    } else {
        status = CliCommands(options).run();
    }
    CliLog::uninstall();
    return status;
}
