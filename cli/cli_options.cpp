#include "cli/cli_options.h"

#include "link/sequence_progress.h"

#include <QHash>

#include <climits>
#include <cmath>

namespace {

constexpr double kMaxTimeoutS = 3600.0;
constexpr int kMaxIntervalMs = 3600 * 1000;

int memoryFromName(const QString &name)
{
    if (name == QLatin1String("ram"))
        return SequenceProgress::MemoryRam;
    if (name == QLatin1String("int"))
        return SequenceProgress::MemoryInternal;
    if (name == QLatin1String("ext"))
        return SequenceProgress::MemoryExternal;
    return 0;
}

// Takes the value of option `name` at `index` (advancing past it); false when it is missing.
bool takeValue(const QStringList &args, int &index, const QString &name, QString &value, QString &error)
{
    if (index + 1 >= args.size()) {
        error = QStringLiteral("%1 needs a value").arg(name);
        return false;
    }
    value = args.at(++index);
    return true;
}

bool parseInteger(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    const int parsed = text.toInt(&ok);
    if (!ok || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

const char kProgramHelp[] =
    "Usage: pelmar-cli [--port PATH]... [--simulate] [--timeout S] [--verbose] COMMAND [ARGS]\n"
    "\n"
    "Runs one job on one Pelmar converter and ends with an exit status a script can test.\n"
    "\n"
    "Options:\n"
    "  --port PATH   probe this serial port first (repeatable); USB serial ports and\n"
    "                PELMAR_PORTS are probed as well\n"
    "  --simulate    start the simulated target pelmar-sim and use it\n"
    "  --timeout S   seconds to look for a target (default 10)\n"
    "  --verbose     the link's own log lines on standard error\n"
    "  --help        this text; COMMAND --help explains one command\n"
    "\n"
    "Commands:\n"
    "  detect                               find the target, print id, port, firmware, hardware\n"
    "  read [--from ram|int|ext] -o FILE.lin  read the configuration into a project file\n"
    "  write FILE.lin [--to ram|int|ext] [--no-verify]  write a project file to the target\n"
    "  flash FILE.hex [--no-backup]         update the target's firmware\n"
    "  live [--count N] [--interval MS]     live data as CSV on standard output\n"
    "  backup [DIR]                         save the configuration as <id>_<date>_<time>.lin\n"
    "  diff FILE.lin [--from ram|int|ext]   list the fields where the target differs from a project\n"
    "\n"
    "Exit status:\n"
    "  0 success\n"
    "  2 unusable command line\n"
    "  3 no target found\n"
    "  4 invalid, unreadable or unwritable file\n"
    "  5 checksum library missing\n"
    "  6 the target refused a request or the transfer was not completed\n"
    "  7 verification failed: the project read back differs\n"
    "  1 diff only: the target differs from the project\n"
    "\n"
    "Results go to standard output; progress and messages to standard error.\n";

const QHash<QString, const char *> &commandHelps()
{
    static const QHash<QString, const char *> helps{
        {QStringLiteral("detect"),
         "Usage: pelmar-cli [OPTIONS] detect\n"
         "\n"
         "Finds the target and prints its device id, port, firmware and hardware version,\n"
         "one \"name: value\" line each.\n"},
        {QStringLiteral("read"),
         "Usage: pelmar-cli [OPTIONS] read [--from ram|int|ext] -o FILE.lin\n"
         "\n"
         "Reads the whole configuration and saves it as a stamped project file. With --from int\n"
         "or --from ext the target first copies that memory into its RAM (default: ram, no copy).\n"
         "Prints the file's path.\n"},
        {QStringLiteral("write"),
         "Usage: pelmar-cli [OPTIONS] write FILE.lin [--to ram|int|ext] [--no-verify]\n"
         "\n"
         "Checks the project file (nothing is sent for a file that fails), reads the target,\n"
         "lays the project over what was read, so the target's own fields (crystal factors, DAC\n"
         "adjustment, master code) are kept, and writes it to RAM. --to int (the default) or\n"
         "--to ext then stores RAM in that memory; --to ram stores nothing. Then the configuration\n"
         "is read back from where it was stored and compared field by field with what was sent;\n"
         "a difference ends with status 7 and names the fields. --no-verify skips the read-back\n"
         "(--verify is accepted and changes nothing).\n"},
        {QStringLiteral("diff"),
         "Usage: pelmar-cli [OPTIONS] diff FILE.lin [--from ram|int|ext]\n"
         "\n"
         "Reads the configuration (after the copy from --from int or ext into RAM; default ram)\n"
         "and prints every field in which it differs from the project file, one per line:\n"
         "\"section field: converter -> project\". Status 0 when the target holds the project,\n"
         "1 when it differs.\n"},
        {QStringLiteral("flash"),
         "Usage: pelmar-cli [OPTIONS] flash FILE.hex [--no-backup]\n"
         "\n"
         "Updates the target's firmware from an Intel HEX file as the window does: the file is\n"
         "checked whole before anything is sent, the configuration is read and saved as a\n"
         "project file <device id>_<date>_<time>.lin in the current folder (unless --no-backup;\n"
         "without a backup nothing is flashed), the pages are written, the image is activated\n"
         "and the command waits up to 40 s until the target answers again. Prints \"backup:\"\n"
         "and the firmware text the target then reports as \"firmware:\".\n"},
        {QStringLiteral("live"),
         "Usage: pelmar-cli [OPTIONS] live [--count N] [--interval MS]\n"
         "\n"
         "Polls live data every MS milliseconds (default 500, at least 50) and prints CSV:\n"
         "a header line, then one line per poll, values in the units the converter reports\n"
         "them in (Hz, degrees C, V, ohm, mm2/s, kg/dm3, pulses/l, l/min, kg/min). Without\n"
         "--count it polls until interrupted (Ctrl+C ends it with status 0).\n"},
        {QStringLiteral("backup"),
         "Usage: pelmar-cli [OPTIONS] backup [DIR]\n"
         "\n"
         "Reads the configuration from RAM and saves it in DIR (default: the current folder)\n"
         "as <device id>_<yyyy-MM-dd>_<HH-mm-ss>.lin. Prints the file's path.\n"},
    };
    return helps;
}

// Parses the arguments after the command word into `options`.
void parseCommandArguments(const QStringList &args, int index, CliOptions &options)
{
    QString &error = options.error;
    const QString &command = options.command;
    QStringList positional;
    for (; index < args.size() && error.isEmpty(); ++index) {
        const QString &arg = args.at(index);
        QString value;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.showHelp = true;
        } else if (command == QLatin1String("read") && (arg == QLatin1String("-o") || arg == QLatin1String("--output"))) {
            if (takeValue(args, index, arg, value, error))
                options.file = value;
        } else if (((command == QLatin1String("read") || command == QLatin1String("diff")) && arg == QLatin1String("--from"))
                   || (command == QLatin1String("write") && arg == QLatin1String("--to"))) {
            if (takeValue(args, index, arg, value, error)) {
                options.memory = memoryFromName(value);
                if (options.memory == 0)
                    error = QStringLiteral("%1 takes ram, int or ext, not \"%2\"").arg(arg, value);
            }
        } else if (command == QLatin1String("write") && arg == QLatin1String("--verify")) {
            // Verifying is the default; the option stays for scripts that name it.
        } else if (command == QLatin1String("write") && arg == QLatin1String("--no-verify")) {
            options.verify = false;
        } else if (command == QLatin1String("flash") && arg == QLatin1String("--no-backup")) {
            options.noBackup = true;
        } else if (command == QLatin1String("live") && arg == QLatin1String("--count")) {
            if (takeValue(args, index, arg, value, error) && !parseInteger(value, 1, INT_MAX, options.count))
                error = QStringLiteral("--count takes a whole number of at least 1, not \"%1\"").arg(value);
        } else if (command == QLatin1String("live") && arg == QLatin1String("--interval")) {
            if (takeValue(args, index, arg, value, error)
                && !parseInteger(value, CliOptions::kMinIntervalMs, kMaxIntervalMs, options.intervalMs))
                error = QStringLiteral("--interval takes milliseconds from %1 to %2, not \"%3\"")
                            .arg(CliOptions::kMinIntervalMs).arg(kMaxIntervalMs).arg(value);
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            error = QStringLiteral("%1 does not take %2").arg(command, arg);
        } else {
            positional.append(arg);
        }
    }
    if (!error.isEmpty() || options.showHelp)
        return;

    const bool takesFile = command == QLatin1String("write") || command == QLatin1String("flash")
        || command == QLatin1String("diff");
    const int allowed = takesFile || command == QLatin1String("backup") ? 1 : 0;
    if (positional.size() > allowed) {
        error = QStringLiteral("%1: unexpected argument \"%2\"").arg(command, positional.at(allowed));
        return;
    }
    if (takesFile) {
        if (positional.isEmpty())
            error = QStringLiteral("%1 needs a file").arg(command);
        else
            options.file = positional.first();
    } else if (command == QLatin1String("backup")) {
        options.directory = positional.isEmpty() ? QStringLiteral(".") : positional.first();
    } else if (command == QLatin1String("read") && options.file.isEmpty()) {
        error = QStringLiteral("read needs -o FILE.lin");
    }
    if (options.memory == 0)
        options.memory = command == QLatin1String("write") ? SequenceProgress::MemoryInternal
                                                           : SequenceProgress::MemoryRam;
}

} // namespace

QStringList CliOptions::commands()
{
    return {QStringLiteral("detect"), QStringLiteral("read"), QStringLiteral("write"),
            QStringLiteral("flash"), QStringLiteral("live"), QStringLiteral("backup"), QStringLiteral("diff")};
}

QString CliOptions::helpText(const QString &command)
{
    const auto it = commandHelps().constFind(command);
    return QString::fromUtf8(it != commandHelps().constEnd() ? *it : kProgramHelp);
}

CliOptions CliOptions::parse(const QStringList &arguments)
{
    CliOptions options;
    const QStringList args = arguments.mid(1);
    int index = 0;
    for (; index < args.size() && options.error.isEmpty(); ++index) {
        const QString &arg = args.at(index);
        QString value;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.showHelp = true;
        } else if (arg == QLatin1String("--port")) {
            if (takeValue(args, index, arg, value, options.error)) {
                if (value.isEmpty())
                    options.error = QStringLiteral("--port needs a path");
                else
                    options.ports.append(value);
            }
        } else if (arg == QLatin1String("--simulate")) {
            options.simulate = true;
        } else if (arg == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (arg == QLatin1String("--timeout")) {
            if (takeValue(args, index, arg, value, options.error)) {
                bool ok = false;
                const double seconds = value.toDouble(&ok);
                if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxTimeoutS)
                    options.error = QStringLiteral("--timeout takes seconds above 0 up to %1, not \"%2\"")
                                        .arg(kMaxTimeoutS).arg(value);
                else
                    options.timeoutS = seconds;
            }
        } else if (arg.startsWith(QLatin1Char('-'))) {
            options.error = QStringLiteral("unknown option %1").arg(arg);
        } else {
            if (!commands().contains(arg))
                options.error = QStringLiteral("unknown command \"%1\"").arg(arg);
            else
                options.command = arg;
            ++index;
            break;
        }
    }
    if (!options.error.isEmpty())
        return options;
    if (options.command.isEmpty()) {
        if (!options.showHelp)
            options.error = QStringLiteral("no command given");
        return options;
    }
    parseCommandArguments(args, index, options);
    return options;
}
