/*
 * Implements a process-wide log file that receives every Qt message through an installed message
 * handler and then hands the message to the previous handler. At most one instance exists, held in
 * g_log; install and installFile refuse a second one, and uninstall restores the previous handler
 * before deleting the instance. Each message becomes one timestamped line with a type letter and
 * category, written under a mutex. When the next line would pass the size limit, the file is
 * rotated into a single .1 backup.
 */
#include "services/support_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMutexLocker>

Q_LOGGING_CATEGORY(lcSupportLog, "pelmar.log")

namespace {

// The only instance; null while no log is installed, and the handler then writes nothing.
SupportLog *g_log = nullptr;
// The handler active before installation, called after each line is written; it may be null.
QtMessageHandler g_previous = nullptr;

const char *typeLetter(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "D";
    case QtInfoMsg:
        return "I";
    case QtWarningMsg:
        return "W";
    case QtCriticalMsg:
        return "C";
    case QtFatalMsg:
        return "F";
    }
    // Reached only for a type value outside the enumerated ones.
    return "?";
}

} // namespace

SupportLog::SupportLog(const QString &path, qint64 limitBytes)
    : m_file(path), m_limitBytes(limitBytes)
{
}

bool SupportLog::open()
{
    // Unbuffered, so each write goes to the file immediately instead of waiting in a buffer.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

bool SupportLog::install(const QString &directory, qint64 limitBytes)
{
    // mkpath also succeeds when the folder already exists.
    if (g_log || !QDir().mkpath(directory))
        return false;
    return installFile(QDir(directory).filePath(QString::fromLatin1(kFileName)), limitBytes);
}

bool SupportLog::installFile(const QString &path, qint64 limitBytes)
{
    if (g_log)
        return false;
    auto *log = new SupportLog(path, limitBytes);
    if (!log->open()) {
        delete log;
        return false;
    }
    // g_log is set before the handler goes in, so the first message the handler sees already has a
    // log to write to.
    g_log = log;
    g_previous = qInstallMessageHandler(&SupportLog::handler);
    return true;
}

void SupportLog::uninstall()
{
    if (!g_log)
        return;
    // The old handler is restored before the instance is deleted, so no message reaches a deleted
    // log.
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    delete g_log;
    g_log = nullptr;
}

QString SupportLog::currentPath()
{
    return g_log ? g_log->m_file.fileName() : QString();
}

QString SupportLog::defaultDirectory()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored in favour of the home fallback.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/pelmar");
}

void SupportLog::enableFrameTrace()
{
    // Replaces the whole filter rule set, turning debug on for the three trace categories.
    QLoggingCategory::setFilterRules(QStringLiteral("pelmar.link.frames.debug=true\npelmar.link.search.debug=true\n"
                                                    "pelmar.app.responses.debug=true"));
}

QString SupportLog::startText(const QStringList &arguments)
{
    QStringList quoted;
    // Skips the program name; empty arguments and arguments with spaces are quoted, so foo, an
    // empty argument and a b give foo "" "a b".
    for (const QString &argument : arguments.mid(1))
        quoted << (argument.isEmpty() || argument.contains(QLatin1Char(' ')) ? QLatin1Char('"') + argument + QLatin1Char('"')
                                                                               : argument);
    const QString language = qEnvironmentVariable("LANGUAGE");
    // %7 stays empty unless LANGUAGE is set.
    return QStringLiteral("%1 %2 started; arguments: %3; Qt %4 (built with %5); locale %6%7; log %8")
        .arg(QFileInfo(arguments.value(0)).fileName(), QCoreApplication::applicationVersion(),
             quoted.isEmpty() ? QStringLiteral("none") : quoted.join(QLatin1Char(' ')), QString::fromLatin1(qVersion()),
             QStringLiteral(QT_VERSION_STR), QLocale::system().name(),
             language.isEmpty() ? QString() : QStringLiteral(" (LANGUAGE %1)").arg(language),
             g_log ? g_log->m_file.fileName() : QStringLiteral("none"));
}

void SupportLog::logStart(const QStringList &arguments)
{
    qCInfo(lcSupportLog).noquote() << startText(arguments);
}

QString SupportLog::formatLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    return QStringLiteral("%1 %2 %3: %4")
        .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
             QLatin1String(typeLetter(type)),
             QLatin1String(context.category ? context.category : "default"),
             message);
}

void SupportLog::append(const QByteArray &line)
{
    QMutexLocker locker(&m_mutex);
    // Only a non-empty file is rotated: with a limit of 100, size 90 and a 20-byte line, the file
    // is rotated, but a single oversized line still goes into a fresh file.
    if (m_file.size() + line.size() > m_limitBytes && m_file.size() > 0) {
        const QString path = m_file.fileName();
        m_file.close();
        QFile::remove(path + QStringLiteral(".1"));
        QFile::rename(path, path + QStringLiteral(".1"));
        // If reopening fails, this line is dropped.
        if (!open())
            return;
    }
    m_file.write(line);
}

void SupportLog::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Formatting happens outside the mutex; only the size check, rotation and write are
    // serialized.
    if (g_log)
        g_log->append(formatLine(type, context, message).toUtf8() + '\n');
    if (g_previous)
        g_previous(type, context, message);
}
