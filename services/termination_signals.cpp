/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal through a socket pair. The handler only writes
 * the signal number as one byte; a socket notifier on the other end reads the bytes on the event
 * loop and emits terminationRequested. Only the first instance installs handlers, and its
 * destructor restores the previous actions and closes both ends.
 */
#include "services/termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read on the event loop; -1 while no instance is installed.
volatile sig_atomic_t g_writeFd = -1;
std::array<struct sigaction, kSignals.size()> g_previous{};

void onTerminationSignal(int signalNumber)
{
    // errno is saved and restored, because write() inside the handler may change it under the
    // interrupted code.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (g_writeFd >= 0) {
        // The socket is nonblocking, so a full buffer drops the byte instead of blocking inside
        // the handler.
        [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
    }
    errno = savedErrno;
}

int g_fds[2] = {-1, -1};

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // A second instance created while one is active installs nothing and stays inactive.
    if (g_writeFd >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        return;
    g_writeFd = g_fds[1];
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    m_notifier = new QSocketNotifier(g_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    m_active = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_active)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    // The write end is cleared before the sockets close, so a late signal writes nowhere.
    g_writeFd = -1;
    delete m_notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void TerminationSignals::onReadable()
{
    unsigned char byte = 0;
    // Reads until the nonblocking socket is empty, so signals that arrive together each emit once.
    while (::read(g_fds[0], &byte, 1) == 1)
        emit terminationRequested(int(byte));
}
