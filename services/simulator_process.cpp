#include "services/simulator_process.h"

#include "services/app_log.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kStopGraceMs = 3000;
constexpr int kMaxFirstLineBytes = 4096;

} // namespace

SimulatorProcess::SimulatorProcess(QObject *parent)
    : QObject(parent)
{
    // The simulator's diagnostics go to our own stderr; its stdout carries the port.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &SimulatorProcess::readOutput);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit failed(tr("The simulated target could not be started: %1").arg(m_process.errorString()));
    });
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) {
                if (m_portPath.isEmpty() || status == QProcess::CrashExit || code != 0)
                    emit failed(tr("The simulated target stopped (exit code %1).").arg(code));
            });
}

void SimulatorProcess::ChildProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended between the fork and the line above: then no signal would come.
    if (::getppid() != m_parentPid)
        ::_exit(1);
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

QString SimulatorProcess::defaultProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pelmar-sim");
}

bool SimulatorProcess::start(const QString &program, const QStringList &arguments)
{
    if (!QFileInfo(program).isExecutable()) {
        emit failed(tr("The simulated target %1 was not found beside the tool.").arg(program));
        return false;
    }
    m_firstLine.clear();
    m_portPath.clear();
    // The simulator also ends when its standard input ends: our end of that pipe stays open for as
    // long as we run, and closes however we end.
    m_process.setParentPid(::getpid());
    m_process.start(program, QStringList{QStringLiteral("--with-parent")} + arguments, QIODevice::ReadWrite);
    return true;
}

void SimulatorProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Runs once at exit, after the event loop: the simulator removes its links on SIGTERM.
    QObject::disconnect(&m_process, nullptr, this, nullptr);
    m_process.terminate();
    if (!m_process.waitForFinished(kStopGraceMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopGraceMs);
    }
}

void SimulatorProcess::readOutput()
{
    const QByteArray bytes = m_process.readAllStandardOutput();
    if (!m_portPath.isEmpty())
        return;
    m_firstLine += bytes;
    const int end = m_firstLine.indexOf('\n');
    if (end < 0) {
        if (m_firstLine.size() > kMaxFirstLineBytes)
            emit failed(tr("The simulated target did not announce its port."));
        return;
    }
    m_portPath = QString::fromLocal8Bit(m_firstLine.left(end).trimmed());
    qCDebug(lcApp) << "simulated target on" << m_portPath;
    emit portReady(m_portPath);
}
