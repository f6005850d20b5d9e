/*
 * Parses the command line into LaunchOptions and builds the help and version texts. describe
 * registers the same options for parsing and for the help text, so the two always match. Problems
 * are reported in the error field and nothing exits here, so the caller decides what to do with
 * help, version or error. The flags are read only after parsing succeeds and no positional
 * argument is present.
 */
#include "app/launch_options.h"

#include <QCommandLineParser>

namespace {

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Pelmar+ service tool for the flow-meter signal converter.\n"
        "Ports are also taken from PELMAR_PORTS (colon-separated).\n"
        "Debug lines also go to $XDG_STATE_HOME/pelmar/pelmar.log (default ~/.local/state/pelmar)."));
    // A word after a single dash, such as -port, is parsed as the long option --port, not as
    // single-letter flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({QStringLiteral("port"), QStringLiteral("Probe the serial port PATH first (repeatable)."),
                      QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("simulate"),
                      QStringLiteral("Start the simulated target pelmar-sim and connect to it.")});
    parser.addOption({QStringLiteral("trace"),
                      QStringLiteral("Also write every frame sent and received, in hexadecimal, to the log file.")});
    parser.addOption({QStringLiteral("watchdog"),
                      QStringLiteral("Also write to the log file whenever the window is kept from its events "
                                     "for more than 20 ms, and the longest such stall at the end.")});
    // Help is an ordinary option read with isSet, so both -h and --help only set showHelp.
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")});
    parser.addOption({QStringLiteral("version"), QStringLiteral("Show the version and exit.")});
}

} // namespace

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    LaunchOptions options;
    QCommandLineParser parser;
    describe(parser);
    // Unknown options or an option without its value end parsing here. Every other field keeps its
    // default.
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    // Only the first unexpected positional argument is named.
    if (!parser.positionalArguments().isEmpty()) {
        options.error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return options;
    }
    options.showHelp = parser.isSet(QStringLiteral("help"));
    options.showVersion = parser.isSet(QStringLiteral("version"));
    options.simulate = parser.isSet(QStringLiteral("simulate"));
    options.trace = parser.isSet(QStringLiteral("trace"));
    options.watchdog = parser.isSet(QStringLiteral("watchdog"));
    options.ports = parser.values(QStringLiteral("port"));
    // A path that is empty or only blanks, as in --port " ", is refused. The flags are already set
    // but error is not empty.
    for (const QString &port : options.ports) {
        if (port.trimmed().isEmpty()) {
            options.error = QStringLiteral("--port needs a device path, for example --port /dev/ttyACM0.");
            return options;
        }
    }
    return options;
}

QString LaunchOptions::helpText()
{
    QCommandLineParser parser;
    describe(parser);
    // Qt's help text begins with its own generated usage line; section(…, 1) drops it in favour of
    // the hand-written usage line.
    return QStringLiteral("Usage: pelmar [--port PATH]... [--simulate] [--trace] [--watchdog]\n\n") + parser.helpText().section(QLatin1Char('\n'), 1);
}

QString LaunchOptions::versionText()
{
    // The version macro joins the literal when the program is compiled.
    return QStringLiteral("pelmar (Pelmar+) " PELMAR_VERSION "\n"
                          "Copyright (C) 2026 Morvik\n"
                          "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n");
}
