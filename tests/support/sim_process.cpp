/*
 * Drives one pelmar-sim child process for a test: start launches it and reads device paths from
 * standard output, command and send write control lines to its standard input, and received parses
 * the request trace from standard error. The trace builds up in m_trace across calls and is
 * cleared only by start.
 */
#include "support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>

SimProcess::SimProcess(const QStringList &leading)
    : m_leading(leading)
{
}

SimProcess::~SimProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(kAnswerMs))
        m_process.kill();
    // Waits again after kill so the process has ended before m_process is destroyed.
    m_process.waitForFinished(kAnswerMs);
}

QString SimProcess::program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pelmar-sim");
}

bool SimProcess::start(const QStringList &args, int count)
{
    m_devices.clear();
    m_trace.clear();
    m_process.start(program(), m_leading + args);
    if (!m_process.waitForStarted(kStartMs))
        return false;
    QElapsedTimer clock;
    clock.start();
    // Each read gets only what is left of kStartMs, so all device lines share one budget; any line
    // that is not a device path, including the empty line a timeout gives, makes start return
    // false.
    while (m_devices.size() < count && clock.elapsed() < kStartMs) {
        const QString line = readLine(int(kStartMs - clock.elapsed()));
        if (!line.startsWith(QLatin1String("/dev/")))
            return false;
        m_devices << line;
    }
    return m_devices.size() == count;
}

QString SimProcess::readLine(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!m_process.canReadLine() && clock.elapsed() < timeoutMs && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    return QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

QString SimProcess::command(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    return readLine(kAnswerMs);
}

bool SimProcess::send(const QByteArray &line)
{
    return m_process.write(line + '\n') == line.size() + 1 && m_process.waitForBytesWritten(kAnswerMs);
}

QStringList SimProcess::received(const QString &device)
{
    // Every call rescans the whole gathered trace, so names seen before are returned again; a name
    // is the trimmed rest of a line after " rx ".
    m_process.waitForReadyRead(50);
    m_trace += QString::fromLocal8Bit(m_process.readAllStandardError());
    QStringList names;
    for (const QString &line : m_trace.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(QLatin1String(" rx "));
        if (at >= 0 && (device.isEmpty() || line.startsWith(device + QLatin1Char(' '))))
            names.append(line.mid(at + 4).trimmed());
    }
    return names;
}

int SimProcess::stop()
{
    m_process.terminate();
    if (!m_process.waitForFinished(kStartMs) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

void SimProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(kAnswerMs);
}
