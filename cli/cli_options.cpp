/*
 * Turns the program's argument list into one CliOptions value and holds the help texts. splitWords
 * first turns each argument into a Word, splitting "--name=value" and marking everything after
 * "--" as literal. parse then takes program options up to the first plain word, which must be a
 * known command, and parseCommandArguments takes the rest, where program options are still
 * accepted beside the command's own. Every problem is stored as text in options.error, and each
 * loop stops at the first one. The memory default is filled in last, from the command.
 */
#include "cli/cli_options.h"

#include "link/sequence_progress.h"

#include <QHash>
#include <QVector>

#include <climits>
#include <cmath>

namespace {

// Upper limits for --timeout (one hour, in seconds) and --interval (one hour, in milliseconds:
// 3,600,000).
constexpr double kMaxTimeoutS = 3600.0;
constexpr int kMaxIntervalMs = 3600 * 1000;

// Maps the --from/--to words to the SequenceProgress memory codes. Any other word gives 0, which
// parseCommandArguments reports as an error; the same 0 also means that no memory was named.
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

// One word of the command line. "--name=value" arrives as the option with its value attached;
// every word after "--" is literal, an argument even when it begins with "-".
struct Word {
    QString text;
    QString value;
    // Set only when the value came attached with "=", so an empty attached value ("--log=") still
    // counts as given, and takeValue returns it instead of reading the next word.
    bool hasValue = false;
    // True for every word after the first "--": such a word never matches an option name and is
    // never split at "=".
    bool literal = false;

    // A lone "-" is not an option, so it falls through as a plain word.
    bool isOption() const { return !literal && text.startsWith(QLatin1Char('-')) && text.size() > 1; }
    bool is(const char *name) const { return !literal && text == QLatin1String(name); }
};
using Words = QVector<Word>;

Words splitWords(const QStringList &args)
{
    Words words;
    bool literal = false;
    for (const QString &arg : args) {
        Word word;
        word.literal = literal;
        // The first "--" itself is dropped; a later "--" is kept as a literal word.
        if (!literal && arg == QLatin1String("--")) {
            literal = true;
            continue;
        }
        const int equals = arg.indexOf(QLatin1Char('='));
        // equals > 2 needs a name between "--" and "=". "--timeout=5" becomes option "--timeout"
        // with value "5", while "--=x", short options such as "-o=x" and literal words stay whole.
        if (!literal && arg.startsWith(QLatin1String("--")) && equals > 2) {
            word.text = arg.left(equals);
            word.value = arg.mid(equals + 1);
            word.hasValue = true;
        } else {
            word.text = arg;
        }
        words.append(word);
    }
    return words;
}

// Takes the value of the option at `index`, attached or the next word (advancing past it); false
// when it is missing.
bool takeValue(const Words &words, int &index, QString &value, QString &error)
{
    const Word &word = words.at(index);
    if (word.hasValue) {
        value = word.value;
        return true;
    }
    // Example: "--port" as the last word reports "--port needs a value".
    if (index + 1 >= words.size()) {
        error = QStringLiteral("%1 needs a value").arg(word.text);
        return false;
    }
    // Advancing here makes the caller's ++index step past the value word. The value is taken as it
    // stands even when it begins with "-", so "-o -" and "--port --all" take "-" and "--all" as
    // values.
    value = words.at(++index).text;
    return true;
}

// A switch given a value ("--verbose=yes") is a mistake worth telling.
bool isSwitch(const Word &word, QString &error)
{
    // Returns false on error, so an assignment such as options.all = isSwitch(...) also leaves the
    // switch off.
    if (word.hasValue)
        error = QStringLiteral("%1 does not take a value").arg(word.text);
    return !word.hasValue;
}

// toInt fails on text that is not a whole number or does not fit in an int, so "99999999999" is
// refused like "abc". low and high are both inclusive.
bool parseInteger(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    const int parsed = text.toInt(&ok);
    if (!ok || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// The program's help, returned by helpText for an empty or unknown command name.
const char kProgramHelp[] =
    "Usage: pelmar-cli [--port PATH]... [--all] [--simulate] [--timeout S] [--quiet]\n"
    "                  [--format text|json] [--log FILE] [--verbose] COMMAND [ARGS]\n"
    "\n"
    "Runs one job on one Pelmar converter and ends with an exit status a script can test.\n"
    "With two or more --port, or --all, the job runs on every converter at the same time.\n"
    "\n"
    "Options (before or after COMMAND; --name=VALUE works as --name VALUE, -- ends the options):\n"
    "  --port PATH     probe this serial port first (repeatable); USB serial ports and\n"
    "                  PELMAR_PORTS are probed as well\n"
    "  --all           run on every converter the search finds within the timeout\n"
    "  --simulate      start the simulated target pelmar-sim and use it\n"
    "  --timeout S     seconds to look for a target (default 10)\n"
    "  -q, --quiet     no progress and no notes: only results and errors\n"
    "  --format json   results as JSON (detect, ports, read, live, diff); default: text\n"
    "  --log FILE      the support log in FILE (default: pelmar-cli.log in the window's log folder)\n"
    "  --verbose       the link's own log lines on standard error\n"
    "  --help          this text; COMMAND --help explains one command\n"
    "\n"
    "Commands:\n"
    "  detect                               find the target, print id, port, firmware, hardware\n"
    "  ports                                list the ports a search would probe, and why each is\n"
    "                                       usable or not\n"
    "  read [--from ram|int|ext] -o FILE.lin  read the configuration into a project file\n"
    "                                       (-o - writes it to standard output)\n"
    "  write FILE.lin [--to ram|int|ext] [--no-verify]  write a project file to the target\n"
    "  flash FILE.hex [--no-backup]         update the target's firmware\n"
    "  live [--count N] [--interval MS]     live data as CSV on standard output\n"
    "  backup [DIR]                         save the configuration as <id>_<date>_<time>.lin\n"
    "  diff FILE.lin [--from ram|int|ext]   list the fields where the target differs from a project\n"
    "\n"
    "Exit status:\n"
    "  0 success\n"
    "  2 unusable command line\n"
    "  3 no target found (at once when no named port can be a serial port)\n"
    "  4 invalid, unreadable or unwritable file\n"
    "  5 checksum library missing\n"
    "  6 the target refused a request or the transfer was not completed\n"
    "  7 verification failed: the project read back differs\n"
    "  1 diff only: the target differs from the project\n"
    "  141 standard output was closed (for example `| head -1`): the job ends quietly\n"
    "\n"
    "Results go to standard output; progress and messages to standard error.\n"
    "\n"
    "Several converters (two or more --port, or --all): each gets a link and a thread of\n"
    "its own and searches only its own port; every line starts with the port; read -o\n"
    "names a folder and writes <device id>.lin there (read -o - is refused); at the end\n"
    "one \"summary:\" line per converter on standard output. The status is 0 when every\n"
    "converter succeeded, otherwise the most severe of theirs: 6, 7, 4, 5, 3 (most severe\n"
    "first). With --format json standard output holds one JSON object per line instead:\n"
    "live's polls as they come, each with its \"port\", then one summary object per\n"
    "converter: port, device (its id, or null), status, seconds, failure (when it failed)\n"
    "and result (detect, read, diff: the object one converter gives).\n";

const QHash<QString, const char *> &commandHelps()
{
    // Built once on the first call and kept from then on: the keys are the command names, and each
    // value is that command's help text.
    static const QHash<QString, const char *> helps{
        {QStringLiteral("detect"),
         "Usage: pelmar-cli [OPTIONS] detect\n"
         "\n"
         "Finds the target and prints its device id, port, firmware and hardware version,\n"
         "one \"name: value\" line each; with --format json one object with the fields\n"
         "id, port, firmware and hardware.\n"},
        {QStringLiteral("ports"),
         "Usage: pelmar-cli [OPTIONS] ports\n"
         "\n"
         "Lists every port a search would look at, in the order it probes them: the --port\n"
         "ports, those in PELMAR_PORTS, then the system's serial ports (only USB serial ports\n"
         "are probed). Each line gives the path, where it came from and whether it can be\n"
         "opened as a serial port, or why not. Nothing is sent to any port. With --format json\n"
         "one object {\"ports\": [{\"path\", \"source\", \"probed\", \"usable\", \"reason\"}]}.\n"},
        {QStringLiteral("read"),
         "Usage: pelmar-cli [OPTIONS] read [--from ram|int|ext] -o FILE.lin\n"
         "\n"
         "Reads the whole configuration and saves it as a stamped project file. With --from int\n"
         "or --from ext the target first copies that memory into its RAM (default: ram, no copy).\n"
         "Prints the file's path; -o - writes the project file to standard output instead.\n"
         "With --format json it prints one object with the device (id, port, firmware,\n"
         "hardware), the memory, the file (when -o is given) and the records hwConfig,\n"
         "calibConfig, calibTables and fluidTables with their fields; -o is then optional.\n"},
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
         "1 when it differs. With --format json one object with the device (id, port, firmware,\n"
         "hardware), the memory, the file, differs (true or false) and differences: one object\n"
         "per field with page, section, field, converter and project, the values as the text\n"
         "lines show them.\n"},
        {QStringLiteral("flash"),
         "Usage: pelmar-cli [OPTIONS] flash FILE.hex [--no-backup]\n"
         "\n"
         "Updates the target's firmware from an Intel HEX file as the window does: the file is\n"
         "checked whole before anything is sent, the configuration is read and saved as a\n"
         "project file <device id>_<date>_<time>.lin in the current folder (unless --no-backup;\n"
         "without a backup nothing is flashed), the pages are written, the image is activated\n"
         "and the command waits up to 40 s until the target answers again. Prints \"backup:\"\n"
         "and the firmware text the target then reports as \"firmware:\". A target that stops\n"
         "answering ends the command with status 6 and where it stopped.\n"},
        {QStringLiteral("live"),
         "Usage: pelmar-cli [OPTIONS] live [--count N] [--interval MS]\n"
         "\n"
         "Polls live data every MS milliseconds (default 500, at least 50) and prints CSV:\n"
         "a header line, then one line per poll: the time (ISO 8601, UTC) and the values in\n"
         "the units the converter reports them in, each column named with its unit (Hz,\n"
         "degrees C, V, ohm, mm2/s, kg/dm3, pulses/l, l/min, kg/min; the analog outputs in V\n"
         "or mA as the converter is built). With --format json one JSON object per line\n"
         "with the same names. Without --count it polls until interrupted (Ctrl+C ends it\n"
         "with status 0).\n"},
        {QStringLiteral("backup"),
         "Usage: pelmar-cli [OPTIONS] backup [DIR]\n"
         "\n"
         "Reads the configuration from RAM and saves it in DIR (default: the current folder)\n"
         "as <device id>_<yyyy-MM-dd>_<HH-mm-ss>.lin. Prints the file's path.\n"},
    };
    return helps;
}

// Takes the option at `index` when it is one of the program's own, before or after the command;
// false for any other word.
bool takeProgramOption(const Words &words, int &index, CliOptions &options)
{
    const Word &word = words.at(index);
    // Errors go straight into options.error. A recognised option with a bad value still returns
    // true, and the caller's loop then stops because the error is set.
    QString &error = options.error;
    QString value;
    if (word.is("--help") || word.is("-h")) {
        options.showHelp = isSwitch(word, error);
    } else if (word.is("--port")) {
        // Each --port appends, so the order given is kept. An empty path, as from "--port=", is
        // refused.
        if (takeValue(words, index, value, error)) {
            if (value.isEmpty())
                error = QStringLiteral("--port needs a path");
            else
                options.ports.append(value);
        }
    } else if (word.is("--all")) {
        options.all = isSwitch(word, error);
    } else if (word.is("--simulate")) {
        options.simulate = isSwitch(word, error);
    } else if (word.is("--verbose")) {
        options.verbose = isSwitch(word, error);
    } else if (word.is("--quiet") || word.is("-q")) {
        options.quiet = isSwitch(word, error);
    } else if (word.is("--timeout")) {
        if (takeValue(words, index, value, error)) {
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxTimeoutS)
                error = QStringLiteral("--timeout takes seconds above 0 up to %1, not \"%2\"").arg(kMaxTimeoutS).arg(value);
            else
                options.timeoutS = seconds;
        }
    } else if (word.is("--format")) {
        if (takeValue(words, index, value, error)) {
            // The last --format given wins; any word other than text or json is refused.
            if (value == QLatin1String("json") || value == QLatin1String("text"))
                options.json = value == QLatin1String("json");
            else
                error = QStringLiteral("--format takes text or json, not \"%1\"").arg(value);
        }
    } else if (word.is("--log")) {
        if (takeValue(words, index, value, error)) {
            if (value.isEmpty())
                error = QStringLiteral("--log needs a file");
            else
                options.logFile = value;
        }
    } else {
        // Not a program option: the caller decides whether it is a command, a command option or an
        // error.
        return false;
    }
    return true;
}

// Parses the words after the command word into `options`.
void parseCommandArguments(const Words &words, int index, CliOptions &options)
{
    QString &error = options.error;
    const QString &command = options.command;
    QStringList positional;
    // Starts at the word after the command and stops at the first error. takeValue may move index
    // onto a value word, which the loop's ++index then steps past.
    for (; index < words.size() && error.isEmpty(); ++index) {
        const Word &word = words.at(index);
        QString value;
        // Program options are accepted after the command too, so "detect --port P" works like
        // "--port P detect".
        if (takeProgramOption(words, index, options)) {
            continue;
        } else if (command == QLatin1String("read") && (word.is("-o") || word.is("--output"))) {
            if (takeValue(words, index, value, error))
                options.file = value;
        } else if (((command == QLatin1String("read") || command == QLatin1String("diff")) && word.is("--from"))
                   || (command == QLatin1String("write") && word.is("--to"))) {
            // --from belongs to read and diff, --to to write. A 0 from memoryFromName means an
            // unknown word.
            if (takeValue(words, index, value, error)) {
                options.memory = memoryFromName(value);
                if (options.memory == 0)
                    error = QStringLiteral("%1 takes ram, int or ext, not \"%2\"").arg(word.text, value);
            }
        } else if (command == QLatin1String("write") && word.is("--verify")) {
            // Verifying is the default; the option stays for scripts that name it.
            isSwitch(word, error);
        } else if (command == QLatin1String("write") && word.is("--no-verify")) {
            // The switch clears verify. Given as "--no-verify=x", it sets the error and leaves
            // verify true.
            options.verify = !isSwitch(word, error);
        } else if (command == QLatin1String("flash") && word.is("--no-backup")) {
            options.noBackup = isSwitch(word, error);
        } else if (command == QLatin1String("live") && word.is("--count")) {
            // The range is 1 to INT_MAX, so the default 0 (poll until interrupted) cannot be given
            // explicitly.
            if (takeValue(words, index, value, error) && !parseInteger(value, 1, INT_MAX, options.count))
                error = QStringLiteral("--count takes a whole number of at least 1, not \"%1\"").arg(value);
        } else if (command == QLatin1String("live") && word.is("--interval")) {
            // Example: "--interval 20" is below kMinIntervalMs and refused; 3600000 is the highest
            // value accepted.
            if (takeValue(words, index, value, error)
                && !parseInteger(value, CliOptions::kMinIntervalMs, kMaxIntervalMs, options.intervalMs))
                error = QStringLiteral("--interval takes milliseconds from %1 to %2, not \"%3\"")
                            .arg(CliOptions::kMinIntervalMs).arg(kMaxIntervalMs).arg(value);
        } else if (word.isOption()) {
            // Any other non-literal word starting with "-" is an option this command lacks:
            // "detect --to ram" gives "detect does not take --to".
            error = QStringLiteral("%1 does not take %2").arg(command, word.text);
        } else {
            // Literal words after "--" land here even when they begin with "-".
            positional.append(word.text);
        }
    }
    // With --help the positional and JSON checks are skipped, so "write --help" succeeds without a
    // file.
    if (!error.isEmpty() || options.showHelp)
        return;

    const bool takesFile = command == QLatin1String("write") || command == QLatin1String("flash")
        || command == QLatin1String("diff");
    // This parses as (takesFile || backup) ? 1 : 0: write, flash, diff and backup take one word,
    // and every other command takes none.
    const int allowed = takesFile || command == QLatin1String("backup") ? 1 : 0;
    if (positional.size() > allowed) {
        // positional.at(allowed) is the first surplus word: "detect x" names "x", and "write a b"
        // names "b".
        error = QStringLiteral("%1: unexpected argument \"%2\"").arg(command, positional.at(allowed));
        return;
    }
    // Checked after the argument count, so a surplus word is reported before an unsupported
    // --format json.
    if (options.json && !CliOptions::jsonCommands().contains(command)) {
        error = QStringLiteral("--format json is for %1; %2 gives text only")
                    .arg(CliOptions::jsonCommands().join(QStringLiteral(", ")), command);
        return;
    }
    if (takesFile) {
        if (positional.isEmpty())
            error = QStringLiteral("%1 needs a file").arg(command);
        else
            options.file = positional.first();
    } else if (command == QLatin1String("backup")) {
        // Without DIR the backup goes into the current folder.
        options.directory = positional.isEmpty() ? QStringLiteral(".") : positional.first();
    } else if (command == QLatin1String("read") && options.file.isEmpty() && !options.json) {
        // With JSON the records themselves are the result; a project file is then optional.
        error = QStringLiteral("read needs -o FILE.lin");
    } else if (command == QLatin1String("read") && options.json && options.file == QLatin1String("-")) {
        error = QStringLiteral("read --format json already writes to standard output; -o - would mix the project into it");
    }
    // Runs even when a file check above has set the error. With no --from/--to, write uses
    // internal memory and every other command uses RAM, including commands that never read memory.
    if (options.memory == 0)
        options.memory = command == QLatin1String("write") ? SequenceProgress::MemoryInternal
                                                           : SequenceProgress::MemoryRam;
}

} // namespace

// The eight command names parse accepts; the parser checks only membership.
QStringList CliOptions::commands()
{
    return {QStringLiteral("detect"), QStringLiteral("read"), QStringLiteral("write"),
            QStringLiteral("flash"), QStringLiteral("live"), QStringLiteral("backup"), QStringLiteral("ports"),
            QStringLiteral("diff")};
}

// parseCommandArguments checks against this list and joins it, in this order, into its error text.
QStringList CliOptions::jsonCommands()
{
    return {QStringLiteral("detect"), QStringLiteral("ports"), QStringLiteral("read"), QStringLiteral("live"),
            QStringLiteral("diff")};
}

QString CliOptions::helpText(const QString &command)
{
    // An empty or unknown name falls back to the program's help.
    const auto it = commandHelps().constFind(command);
    return QString::fromUtf8(it != commandHelps().constEnd() ? *it : kProgramHelp);
}

CliOptions CliOptions::parse(const QStringList &arguments)
{
    CliOptions options;
    // mid(1) drops the program name, so an empty list ends with "no command given".
    const Words words = splitWords(arguments.mid(1));
    int index = 0;
    // Only program options may come before the command; the loop stops at the first error.
    for (; index < words.size() && options.error.isEmpty(); ++index) {
        const Word &word = words.at(index);
        if (takeProgramOption(words, index, options))
            continue;
        if (word.isOption()) {
            options.error = QStringLiteral("unknown option %1").arg(word.text);
        } else {
            // The first word that is not an option must be a command, so "--quiet status" reports
            // an unknown command "status". A literal word after "--" also lands here.
            if (!commands().contains(word.text))
                options.error = QStringLiteral("unknown command \"%1\"").arg(word.text);
            else
                options.command = word.text;
            // break skips the loop's own increment, so index is advanced by hand to the first word
            // after the command.
            ++index;
            break;
        }
    }
    if (!options.error.isEmpty())
        return options;
    // A bare --help is a complete request; anything else without a command is an error.
    if (options.command.isEmpty()) {
        if (!options.showHelp)
            options.error = QStringLiteral("no command given");
        return options;
    }
    parseCommandArguments(words, index, options);
    return options;
}
