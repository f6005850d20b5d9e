/*
 * Runs the simulator as a child process and talks to it in lines: start launches it and takes its
 * first standard-output line as the device path, command writes one line to its standard input and
 * blocks for one answer line, and the destructor stops it. Every wait is synchronous and bounded
 * by the constants below, so no event loop is needed.
 */
#include "harness_sim.h"

namespace {
constexpr int kStartMs = 10000;
constexpr int kAnswerMs = 5000;
constexpr int kStopMs = 5000;
} // namespace

HarnessSim::~HarnessSim()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Terminate first, kill only if the simulator has not ended within kStopMs, then wait once
    // more so the process is reaped before m_process is destroyed.
    m_process.terminate();
    if (!m_process.waitForFinished(kStopMs))
        m_process.kill();
    m_process.waitForFinished(kStopMs);
}

bool HarnessSim::start(const QStringList &arguments)
{
    m_process.setProgram(m_program);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(kStartMs)) {
        m_error = m_process.errorString();
        return false;
    }
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(kStartMs)) {
            m_error = QStringLiteral("no device path from %1: %2").arg(m_program, QString::fromLocal8Bit(m_process.readAllStandardError()));
            return false;
        }
    }
    m_devicePath = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    return m_devicePath.startsWith(QLatin1String("/dev/"));
}

QString HarnessSim::command(const QString &line)
{
    m_process.write(line.toLocal8Bit() + '\n');
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(kAnswerMs))
            return QStringLiteral("error: no answer");
    }
    return QString::fromLocal8Bit(m_process.readLine()).trimmed();
}
