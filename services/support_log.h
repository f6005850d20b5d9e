#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>

// Every debug line also goes to a size-limited log file that a user can send with a fault report.
// When the file would grow past its limit it becomes "<name>.1" (replacing the older one) and a new
// file starts, so the two together never hold much more than twice the limit.
class SupportLog
{
public:
    static constexpr qint64 kDefaultLimitBytes = 1024 * 1024;
    static constexpr const char *kFileName = "pelmar.log";

    // Installs the message handler; lines still reach the handler that was there before.
    // False (and nothing installed) when the folder or file cannot be made.
    static bool install(const QString &directory, qint64 limitBytes = kDefaultLimitBytes);
    // The same with the log in file `path` (its folder must exist), for a program with a log of its own.
    static bool installFile(const QString &path, qint64 limitBytes = kDefaultLimitBytes);
    // Restores the previous handler and closes the file.
    static void uninstall();
    // The path of the log file while installed, else empty.
    static QString currentPath();

    // $XDG_STATE_HOME/pelmar, or ~/.local/state/pelmar.
    static QString defaultDirectory();

    // The raw frames in hexadecimal ("pelmar.link.frames"), every probe of the search
    // ("pelmar.link.search") and every response by its catalogue name ("pelmar.app.responses"),
    // off unless asked for.
    static void enableFrameTrace();

    // What a fault report needs first: program and version (QCoreApplication::applicationVersion()),
    // the arguments as given (program first), the Qt version, the locale and the log file.
    static QString startText(const QStringList &arguments);
    // Logs startText() as the run's first line.
    static void logStart(const QStringList &arguments);

    // One log line as it lands in the file, without the line end.
    static QString formatLine(QtMsgType type, const QMessageLogContext &context, const QString &message);

private:
    SupportLog(const QString &path, qint64 limitBytes);
    bool open();
    void append(const QByteArray &line);
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QFile m_file;
    qint64 m_limitBytes;
    QMutex m_mutex;
};
