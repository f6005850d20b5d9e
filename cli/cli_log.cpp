/*
 * Sets up logging for the command-line program. A message filter hides the program's own "pelmar."
 * categories from standard error unless --verbose is given. The support log file records a start
 * line with the arguments and environment, and later one outcome line for each job. install must
 * come before outcome, and uninstall restores the handler that install replaced.
 */
#include "cli/cli_log.h"

#include "cli/cli_options.h"
#include "services/support_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#ifndef PELMAR_VERSION
#error "PELMAR_VERSION must name the project's version"
#endif

Q_LOGGING_CATEGORY(lcCli, "pelmar.cli")

namespace {

// The handler in place before install, kept so filtered messages can still be passed on and so
// uninstall can restore it.
QtMessageHandler g_stderrHandler = nullptr;
bool g_verbose = false;

// The program's own lines would bury the messages meant for the user; --verbose shows them.
void stderrFilter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Compares the first 7 characters, exactly "pelmar.", so "pelmar.cli" counts as the program's
    // own category and "qt.network" does not.
    const bool own = context.category && qstrncmp(context.category, "pelmar.", 7) == 0;
    if ((g_verbose || !own) && g_stderrHandler)
        g_stderrHandler(type, context, message);
}

QString quoted(const QStringList &arguments)
{
    QStringList quoted;
    // Every argument is wrapped in double quotes, so an empty argument or one with blanks stays
    // visible in the log.
    for (const QString &argument : arguments)
        quoted.append(QLatin1Char('"') + argument + QLatin1Char('"'));
    return quoted.join(QLatin1Char(' '));
}

} // namespace

namespace CliLog {

QString install(const CliOptions &options, const QStringList &arguments)
{
    g_verbose = options.verbose;
    g_stderrHandler = qInstallMessageHandler(&stderrFilter);

    QString path = options.logFile;
    // Without --log-file the log goes to the support log's default folder, which is created first.
    if (path.isEmpty()) {
        const QString folder = SupportLog::defaultDirectory();
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot make the log folder %1").arg(folder);
        path = QDir(folder).filePath(QLatin1String(kFileName));
    }
    if (!SupportLog::installFile(path)) {
        // The file is opened again only to obtain the system's reason for the failure.
        QFile probe(path);
        probe.open(QIODevice::WriteOnly | QIODevice::Append);
        return QStringLiteral("cannot write the log file %1: %2").arg(path, probe.errorString());
    }
    // The first argument, the program's own path, is left out of the logged arguments.
    qCInfo(lcCli).noquote() << QStringLiteral("pelmar-cli %1 started; arguments: %2; Qt %3 (built with %4); locale %5 "
                                              "(LANG=%6); log %7")
                                   .arg(QStringLiteral(PELMAR_VERSION), quoted(arguments.mid(1)),
                                        QLatin1String(qVersion()), QStringLiteral(QT_VERSION_STR),
                                        QLocale().name(), qEnvironmentVariable("LANG"),
                                        QFileInfo(path).absoluteFilePath());
    return {};
}

void uninstall()
{
    SupportLog::uninstall();
    qInstallMessageHandler(g_stderrHandler);
    g_stderrHandler = nullptr;
}

void outcome(const QString &command, int status, const QString &text)
{
    const QString job = command.isEmpty() ? QStringLiteral("pelmar-cli") : command;
    // One line, however many the job printed.
    const QString line = QString(text).replace(QStringLiteral("\n  "), QStringLiteral("; ")).simplified();
    if (status == 0)
        qCInfo(lcCli).noquote() << QStringLiteral("%1 succeeded (status 0)%2").arg(job, line.isEmpty() ? QString()
                                                                                                     : QStringLiteral(": ") + line);
    else
        qCWarning(lcCli).noquote() << QStringLiteral("%1 failed (status %2): %3").arg(job).arg(status).arg(line);
}

} // namespace CliLog
