// pelmar-sim: the simulated converter on a pseudo-terminal.
#include "sim/control_channel.h"
#include "sim/pty_front_end.h"
#include "sim/sim_control.h"
#include "sim/sim_fleet.h"
#include "sim/sim_state_file.h"
#include "sim/sim_target.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSim, "pelmar.sim")

namespace {

// The signal handler writes to one end of this pipe and a QSocketNotifier reads the other, so the
// event loop handles signals outside the handler.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // A plain write is all the handler does; with a non-blocking pipe that is already full the
    // byte is dropped, but the pending bytes already wake the loop.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

bool installSignalHandlers()
{
    // Non-blocking so the handler never stalls, close-on-exec so child processes do not inherit
    // the pipe.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupted instead of failing them.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    // With SIGPIPE ignored, writing to a reader that has gone away returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Started in the background of a shell, reading the terminal must fail instead of stopping us.
    std::signal(SIGTTIN, SIG_IGN);
    return true;
}

void printLine(FILE *stream, const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Usage errors exit with 2, other startup failures with 1.
int usageError(const QString &message)
{
    printLine(stderr, QStringLiteral("pelmar-sim: %1").arg(message));
    printLine(stderr, QStringLiteral("Try 'pelmar-sim --help'."));
    return 2;
}

// The symlink of --link, removed at exit only while it still points at our device.
struct DeviceLink {
    QString path;
    QString target;
    ~DeviceLink()
    {
        // A link replaced meanwhile, or pointing elsewhere, is left alone.
        if (!path.isEmpty() && QFileInfo(path).isSymLink() && QFile::symLinkTarget(path) == target)
            QFile::remove(path);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelmar-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Pelmar converter on a pseudo-terminal. Prints the device path as its first line and serves "
        "until SIGINT or SIGTERM. Commands on standard input (or the --control FIFO), one per line:\n")
        + SimControl::helpText());
    parser.addHelpOption();
    const QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("Displays version information."));
    parser.addOption(versionOption);
    const QCommandLineOption stateOption(QStringLiteral("state"),
        QStringLiteral("Keep flash and EEPROM in FILE across runs."), QStringLiteral("FILE"));
    const QCommandLineOption linkOption(QStringLiteral("link"),
        QStringLiteral("Place a symlink to the device at PATH (removed at exit)."), QStringLiteral("PATH"));
    const QCommandLineOption controlOption(QStringLiteral("control"),
        QStringLiteral("Also read commands from the FIFO at PATH (created if missing)."), QStringLiteral("PATH"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
        QStringLiteral("One line per request and response on standard error."));
    const QCommandLineOption countOption(QStringLiteral("count"),
        QStringLiteral("Simulate N converters, each on its own pseudo-terminal with device ids counting up from the "
                       "first; prints N device paths. A control line \"@K COMMAND\" goes to converter K alone."),
        QStringLiteral("N"));
    const QCommandLineOption withParentOption(QStringLiteral("with-parent"),
        QStringLiteral("End with the process that started this one: when it ends, however it ends, or when "
                       "standard input ends (also set by PELMAR_SIM_WITH_PARENT=1)."));
    const QCommandLineOption baudOption(QStringLiteral("baud"),
        QStringLiteral("Pace the bytes in both directions as a serial line of RATE bit/s would (8N1, 10 bits a "
                       "byte); without it bytes pass at once."), QStringLiteral("RATE"));
    parser.addOptions({stateOption, linkOption, controlOption, verboseOption, countOption, withParentOption,
                       baudOption});
    QStringList commandOptions;
    // Every SimControl command that takes an argument also becomes an option of the same name;
    // help "set the delay" shows as "Set the delay.".
    for (const SimControl::CommandInfo &command : SimControl::commandsWithArgument()) {
        const QString help = command.help.left(1).toUpper() + command.help.mid(1) + QLatin1Char('.');
        parser.addOption(QCommandLineOption(command.name, help, command.argument));
        commandOptions << command.name;
    }

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        // The program's name, not the path it was started by (the manual page is made from this text).
        const QString help = QStringLiteral("Usage: pelmar-sim [options]\n") + parser.helpText().section(QLatin1Char('\n'), 1);
        std::fputs(help.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        printLine(stdout, QStringLiteral("pelmar-sim (Pelmar+) " PELMAR_VERSION));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    qint32 baud = 0;
    if (parser.isSet(baudOption)) {
        bool ok = false;
        baud = parser.value(baudOption).toInt(&ok);
        // Rates outside 300..4000000, or text that is not a number, are refused as usage errors.
        if (!ok || baud < 300 || baud > 4000000)
            return usageError(QStringLiteral("--baud: \"%1\" is no bit rate from 300 to 4000000").arg(parser.value(baudOption)));
    }

    int count = 1;
    if (parser.isSet(countOption)) {
        bool ok = false;
        count = parser.value(countOption).toInt(&ok);
        if (!ok || count < 1 || count > SimFleet::kMaxCount)
            return usageError(QStringLiteral("--count takes 1 to %1, not \"%2\"").arg(SimFleet::kMaxCount).arg(parser.value(countOption)));
        // One state file, symlink or FIFO cannot serve several converters (nor, for now, one paced line).
        for (const QCommandLineOption *single : {&stateOption, &linkOption, &controlOption, &baudOption}) {
            if (count > 1 && parser.isSet(*single))
                return usageError(QStringLiteral("--%1 serves one converter; it cannot be used with --count %2")
                                      .arg(single->names().first()).arg(count));
        }
    }

    SimTarget target;
    const QString statePath = parser.value(stateOption);
    // Two simulators on one state file would overwrite each other's memories.
    std::unique_ptr<QLockFile> stateLock;
    if (!statePath.isEmpty()) {
        stateLock = std::make_unique<QLockFile>(statePath + QStringLiteral(".lock"));
        // tryLock(0) returns at once instead of waiting for the other holder to let go.
        stateLock->setStaleLockTime(0);
        if (!stateLock->tryLock(0)) {
            qint64 pid = 0;
            QString host;
            QString app;
            // The lock info is read only to name the holder's pid in the message.
            stateLock->getLockInfo(&pid, &host, &app);
            printLine(stderr, QStringLiteral("pelmar-sim: %1 is in use by another simulator (pid %2)").arg(statePath).arg(pid));
            return 1;
        }
    }
    if (!statePath.isEmpty()) {
        QString error;
        SimNonVolatile state;
        // A missing state file is not an error: the target keeps its fresh memories, and the file
        // is written further down.
        if (QFileInfo::exists(statePath)) {
            if (!SimStateFile::load(statePath, state, error))
                return usageError(error);
            target.flash() = state.flash;
            target.eeprom() = state.eeprom;
            if (!state.firmwareText.isEmpty())
                target.identity().firmwareText = state.firmwareText;
            // boot copies the loaded flash into RAM, so the loaded state takes effect before any
            // option runs.
            target.boot();
        }
    }

    // Options in the order given, each as its command.
    QStringList applied;
    // optionNames lists every occurrence in command-line order; the applied list handles each name
    // once, with all of its values in the order given.
    for (const QString &name : parser.optionNames()) {
        if (!commandOptions.contains(name) || applied.contains(name))
            continue;
        applied << name;
        for (QString value : parser.values(name)) {
            if (name == QLatin1String("fail"))
                value.replace(QLatin1Char(':'), QLatin1Char(' '));
            // Option commands run at time 0, before the front end's clock exists.
            const SimControl::Reply reply = SimControl::execute(target, name + QLatin1Char(' ') + value, 0);
            if (!reply.ok)
                return usageError(QStringLiteral("--%1: %2").arg(name, reply.text.mid(7)));
        }
    }

    // While serving, a failed save is only logged, so the simulator keeps running.
    auto saveState = [&target, statePath] {
        if (statePath.isEmpty())
            return;
        QString error;
        if (!SimStateFile::save(statePath, {target.flash(), target.eeprom(), target.identity().firmwareText}, error))
            qCWarning(lcSim).noquote() << error;
    };
    // Written once at startup so the file exists and holds the memories after the option commands;
    // a failure here ends the program as a usage error.
    if (!statePath.isEmpty()) {
        QString error;
        if (!SimStateFile::save(statePath, {target.flash(), target.eeprom(), target.identity().firmwareText}, error))
            return usageError(error);
    }
    // The callback is installed only after the startup save, so option commands never trigger
    // saves of their own.
    target.setNonVolatileChanged(saveState);

    if (!installSignalHandlers()) {
        printLine(stderr, QStringLiteral("pelmar-sim: cannot install signal handlers"));
        return 1;
    }
    const bool withParent =
        parser.isSet(withParentOption) || qEnvironmentVariableIntValue("PELMAR_SIM_WITH_PARENT") == 1;
    // The fleet arms the parent-death signal but does not watch standard input ending.
    if (count > 1) {
        if (withParent) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // A parent pid of 1 means the parent ended before the signal was armed.
            if (::getppid() == 1)
                return 0;
        }
        return SimFleet::run(target, count, parser.isSet(verboseOption), g_signalPipe[0]);
    }
    PtyFrontEnd frontEnd(target);
    // A baud of 0, when the option is absent, passes bytes without pacing.
    frontEnd.setBaud(baud);
    QString error;
    if (!frontEnd.open(error)) {
        printLine(stderr, QStringLiteral("pelmar-sim: %1").arg(error));
        return 1;
    }
    if (parser.isSet(verboseOption)) {
        target.setTrace([&frontEnd](const QString &line) {
            printLine(stderr, QStringLiteral("%1 ms %2").arg(frontEnd.nowMs(), 8).arg(line));
        });
    }

    DeviceLink deviceLink;
    if (parser.isSet(linkOption)) {
        const QString linkPath = parser.value(linkOption);
        const QFileInfo existing(linkPath);
        // A leftover symlink is replaced; a regular file or a directory at the path is refused.
        if (existing.isSymLink())
            QFile::remove(linkPath); // left behind by a run that was killed
        else if (existing.exists())
            return usageError(QStringLiteral("--link: %1 exists and is not a symlink").arg(linkPath));
        if (!QFile::link(frontEnd.devicePath(), linkPath)) {
            printLine(stderr, QStringLiteral("pelmar-sim: cannot create symlink %1").arg(linkPath));
            return 1;
        }
        // Recorded only after the link exists, so the destructor removes only a link that this run
        // created.
        deviceLink.path = linkPath;
        deviceLink.target = frontEnd.devicePath();
    }

    // Shared by standard input and the FIFO; each command prints its reply and reschedules the
    // front end.
    auto runCommand = [&target, &frontEnd](const QString &line) {
        printLine(stdout, SimControl::execute(target, line, frontEnd.nowMs()).text);
        frontEnd.reschedule();
    };
    ControlChannel stdinChannel(STDIN_FILENO, runCommand);
    // Started by the tool, the command line or a test: never outlive it. The parent-death signal
    // covers a parent killed outright; the end of standard input (the parent's pipe) covers the rest.
    if (withParent) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() == 1)
            return 0; // the parent was gone before the signal was armed
        stdinChannel.setOnEnd([] { QCoreApplication::quit(); });
    }
    QString fifoPath;
    bool fifoCreated = false;
    std::unique_ptr<ControlChannel> fifoChannel;
    if (parser.isSet(controlOption)) {
        fifoPath = parser.value(controlOption);
        // fifoCreated reports whether openFifo made the FIFO, so at exit only a FIFO made by this
        // run is removed.
        const int fd = ControlChannel::openFifo(fifoPath, fifoCreated, error);
        if (fd < 0) {
            printLine(stderr, QStringLiteral("pelmar-sim: --control: %1").arg(error));
            return 1;
        }
        fifoChannel = std::make_unique<ControlChannel>(fd, runCommand);
        fifoChannel->setCloseOnDestruction(true);
    }

    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    // The first line tells whoever started us where the device is.
    printLine(stdout, frontEnd.devicePath());
    const int rc = app.exec();
    // The FIFO is removed after the loop ends; the DeviceLink destructor removes the symlink when
    // main returns.
    if (fifoCreated)
        QFile::remove(fifoPath);
    return rc;
}
