#pragma once

#include <QString>
#include <QStringList>

// Exit status of pelmar-cli; scripts tell the failures apart by these.
enum CliExit : int {
    ExitSuccess = 0,
    ExitUsage = 2,            // the command line cannot be used
    ExitNoTarget = 3,         // no target answered on any port
    ExitBadFile = 4,          // a file is invalid, unreadable or cannot be written
    ExitChecksumLibrary = 5,  // the checksum library is not installed
    ExitTransferFailed = 6,   // the target refused a request, or the transfer was cut off
    ExitVerifyMismatch = 7,   // the project read back differs from the one written
    ExitOutputClosed = 141,   // standard output was closed (as a shell reports a death by SIGPIPE)
    ExitDiffers = 1,          // diff: the target does not hold the project
};

// What the command line asks of pelmar-cli.
struct CliOptions {
    static constexpr double kDefaultTimeoutS = 10.0;
    static constexpr int kDefaultIntervalMs = 500;
    static constexpr int kMinIntervalMs = 50;

    QStringList ports;                  // --port PATH, repeatable
    bool all = false;                   // --all: every target the search finds, each at the same time
    bool simulate = false;              // --simulate: start pelmar-sim beside the program
    double timeoutS = kDefaultTimeoutS; // --timeout S: how long to look for a target
    bool verbose = false;               // --verbose: the link's own log lines on standard error
    bool quiet = false;                 // -q, --quiet: no progress, only results and errors
    bool json = false;                  // --format json: results as JSON on standard output
    QString logFile;                    // --log FILE: the support log there instead of its folder

    QString command;                    // detect, ports, read, write, flash, live, backup, diff; empty for none
    QString file;                       // write FILE.lin, flash FILE.hex, diff FILE.lin, read -o FILE.lin ("-": standard output)
    QString directory;                  // backup [DIR]
    int memory = 0;                     // 1 RAM, 2 external, 3 internal (read --from, write --to)
    bool verify = true;                 // write: read back and compare (--no-verify: false)
    bool noBackup = false;              // flash --no-backup
    int count = 0;                      // live --count N; 0 polls until interrupted
    int intervalMs = kDefaultIntervalMs; // live --interval MS

    bool showHelp = false;              // --help of the program or of `command`
    QString error;                      // not empty when the command line is unusable

    // `arguments` as QCoreApplication::arguments() gives them, program name first.
    static CliOptions parse(const QStringList &arguments);
    // The program's help; with a known command that command's.
    static QString helpText(const QString &command = {});
    static QStringList commands();
    // The commands whose results --format json gives.
    static QStringList jsonCommands();
};
