#include "cli/cli_commands.h"
#include "cli/cli_options.h"

#include <QCoreApplication>
#include <QLoggingCategory>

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

    const CliOptions options = CliOptions::parse(QCoreApplication::arguments());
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
