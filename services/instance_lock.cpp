#include "services/instance_lock.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr int kLockWaitMs = 100;

} // namespace

QString pelmarLockPath()
{
    // The user's own runtime folder: another user's instance, or a lock this user may not remove,
    // never stands in the way.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).absoluteFilePath(QStringLiteral("880415.lock"));
    return QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("880415-%1.lock").arg(::getuid()));
}

InstanceLock::InstanceLock()
    : m_lock(pelmarLockPath())
{
    // Stale only when its process is gone (then it is taken over), never for its age: an instance
    // that has run for hours keeps it.
    m_lock.setStaleLockTime(0);
}

bool InstanceLock::take()
{
    return m_lock.tryLock(kLockWaitMs);
}

qint64 InstanceLock::holderPid() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    return m_lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}
