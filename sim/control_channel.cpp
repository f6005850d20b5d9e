#include "sim/control_channel.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLineBytes = 4096;

} // namespace

ControlChannel::ControlChannel(int fd, Handler handler, QObject *parent)
    : QObject(parent), m_fd(fd), m_handler(std::move(handler))
{
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ControlChannel::onReadable);
}

ControlChannel::~ControlChannel()
{
    if (m_closeOnDestruction && m_fd >= 0)
        ::close(m_fd);
}

int ControlChannel::openFifo(const QString &path, bool &created, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    created = false;
    struct stat info {};
    if (::stat(name.constData(), &info) == 0) {
        if (!S_ISFIFO(info.st_mode)) {
            error = QStringLiteral("%1 exists and is not a FIFO").arg(path);
            return -1;
        }
    } else if (::mkfifo(name.constData(), 0600) == 0) {
        created = true;
    } else {
        error = QStringLiteral("cannot create FIFO %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    // Opened for writing as well, so the last writer closing does not turn the FIFO into endless EOF.
    const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("cannot open FIFO %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (created)
            ::unlink(name.constData());
        return -1;
    }
    return fd;
}

void ControlChannel::onReadable()
{
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof(buffer));
        if (n > 0) {
            m_partial.append(buffer, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of input, or an error such as EIO for a background process reading its terminal: nobody
        // will write again. A last line may lack its newline.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            m_notifier->setEnabled(false);
            if (!m_partial.isEmpty() && !m_partial.endsWith('\n'))
                m_partial.append('\n');
            m_ended = true;
        }
        break;
    }
    int newline;
    while ((newline = m_partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partial.left(newline)).trimmed();
        m_partial.remove(0, newline + 1);
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            m_handler(line);
    }
    if (m_ended && m_onEnd) {
        const auto onEnd = std::move(m_onEnd);
        m_onEnd = nullptr;
        onEnd();
    }
    if (m_partial.size() > kMaxLineBytes)
        m_partial.clear(); // not a command line; do not grow without bound
}
