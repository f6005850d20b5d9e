#pragma once

#include <QLockFile>
#include <QString>

// The lock file every instance tries to take.
QString pelmarLockPath();

// One running window per user: taken before the window exists, so a second instance never probes
// the first one's port. Released when destroyed.
class InstanceLock
{
public:
    InstanceLock();
    // False when another live process holds it.
    bool take();
    // Process id of the holder after a failed take(), or 0 when it cannot be told.
    qint64 holderPid() const;

private:
    QLockFile m_lock;
};
