/*
 * Reads Linux /proc files for memory, CPU time and machine details, and parses the tool's log
 * lines for timestamps and watchdog stall figures. When a file or field is missing, each reader
 * returns -1, an empty string or an invalid time instead of failing.
 */
#include "harness_probes.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <algorithm>

#include <unistd.h>

namespace HarnessProbes {

namespace {

QString procPath(qint64 pid, const char *file)
{
    // A pid of 0 or below selects /proc/self, that is, the calling process.
    return pid > 0 ? QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file))
                   : QStringLiteral("/proc/self/%1").arg(QLatin1String(file));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array; the callers' parsing then falls through to -1 or an
    // empty result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

qint64 residentKiB(qint64 pid)
{
    const QByteArray status = readAll(procPath(pid, "status"));
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(status));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

qint64 cpuTimeMs(qint64 pid)
{
    const QByteArray stat = readAll(procPath(pid, "stat"));
    // The command name may hold blanks; the fields after its closing parenthesis do not.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    // close + 2 skips the parenthesis and the blank, so fields[0] is the third field of the line
    // and indexes 11 and 12 are utime and stime.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    // Clock ticks converted to ms: 250 ticks at 100 per second give 2500 ms.
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

QDateTime logTime(const QStringList &lines, const QString &needle, int from)
{
    for (int i = std::max(0, from); i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.contains(needle))
            return QDateTime::fromString(line.section(QLatin1Char(' '), 0, 0), Qt::ISODateWithMs);
    }
    return {};
}

qint64 stallFigure(const QStringList &lines, const QString &phase, bool busiest)
{
    const QRegularExpression figure(QStringLiteral("(\\d+) ms while ") + QRegularExpression::escape(phase));
    // Scanning backwards means only the last summary line is examined; if that line lacks the
    // phase, the result is -1 even when an earlier line has it.
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (!lines.at(i).contains(QLatin1String("longest stall:")))
            continue;
        // Text before the separator holds the stall lengths and text after it the CPU figures.
        // Without a separator, the busiest case gets an empty part and so -1.
        const QString part = lines.at(i).section(QLatin1String("; most CPU in one stall:"), busiest ? 1 : 0, busiest ? 1 : 0);
        const QRegularExpressionMatch match = figure.match(part);
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    }
    return -1;
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    // {3,1,2} gives 2; {4,1,3,2} gives (2+3)/2 = 2.5; empty input gives -1.
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

QString machineText()
{
    QString model;
    for (const QByteArray &line : readAll(QStringLiteral("/proc/cpuinfo")).split('\n')) {
        if (line.startsWith("model name")) {
            model = QString::fromLatin1(line.mid(line.indexOf(':') + 1)).trimmed();
            break;
        }
    }
    qint64 memoryKiB = 0;
    for (const QByteArray &line : readAll(QStringLiteral("/proc/meminfo")).split('\n')) {
        if (line.startsWith("MemTotal:")) {
            // "MemTotal:" is 9 characters, so mid(9) starts at the figure in KiB.
            memoryKiB = line.mid(9).trimmed().split(' ').value(0).toLongLong();
            break;
        }
    }
    return QStringLiteral("%1 cores (nproc), %2, %3 GiB memory, %4")
        .arg(QThread::idealThreadCount())
        .arg(model.isEmpty() ? QStringLiteral("unknown CPU") : model)
        .arg(double(memoryKiB) / 1024 / 1024, 0, 'f', 1)
        .arg(QSysInfo::prettyProductName());
}

QString loadAverage()
{
    // The first three fields of /proc/loadavg are the 1, 5 and 15 minute load averages; an
    // unreadable file gives an empty string.
    return QString::fromLatin1(readAll(QStringLiteral("/proc/loadavg"))).section(QLatin1Char(' '), 0, 2);
}

} // namespace HarnessProbes
