#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "files/input_file.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelmar-cli"));

    // From argv itself: a file name that is no valid UTF-8 must reach the system byte for byte.
    const CliOptions options = CliOptions::parse(argumentsFromSystem(argc, argv));
    if (options.showHelp) {
        std::fputs(CliOptions::helpText(options.command).toUtf8().constData(), stdout);
        return ExitSuccess;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "pelmar-cli: %s\nTry 'pelmar-cli --help'.\n", options.error.toUtf8().constData());
        return ExitUsage;
    }
    // The link's own lines would bury the messages meant for the user; --verbose shows them.
    if (!options.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("pelmar.*=false"));
    return CliCommands(options).run();
}
