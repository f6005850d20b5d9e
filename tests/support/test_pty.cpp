/*
 * Wraps a raw pseudo-terminal pair for tests. The constructor opens both ends and makes the master
 * non-blocking. readAvailable drains the master until nothing more is waiting. write keeps unsent
 * bytes in m_pending, so later calls can finish them. close releases both descriptors, after which
 * the object reports itself closed.
 */
#include "test_pty.h"

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

TestPty::TestPty()
{
    termios raw{};
    cfmakeraw(&raw);
    char name[128] = {};
    // On failure both descriptors become -1, so isOpen() is false and the read and write loops do
    // nothing.
    if (::openpty(&m_master, &m_slaveKeep, name, &raw, nullptr) != 0) {
        m_master = m_slaveKeep = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

TestPty::~TestPty()
{
    close();
}

QByteArray TestPty::readAvailable()
{
    QByteArray input;
    char buffer[4096];
    while (m_master >= 0) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0)
            input.append(buffer, int(n));
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    return input;
}

bool TestPty::write(const QByteArray &bytes)
{
    m_pending += bytes;
    while (m_master >= 0 && !m_pending.isEmpty()) {
        const ssize_t n = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0)
            m_pending.remove(0, int(n));
        else if (!(n < 0 && errno == EINTR))
            break; // the pty is full
    }
    return m_pending.isEmpty();
}

void TestPty::close()
{
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    if (m_master >= 0)
        ::close(m_master);
    m_master = m_slaveKeep = -1;
}
