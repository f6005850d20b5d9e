#include "sim_bridge.h"

#include "link/message_catalogue.h"

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

SimBridge::SimBridge()
{
    m_clock.start();
    termios raw{};
    cfmakeraw(&raw);
    char name[128] = {};
    if (::openpty(&m_master, &m_slaveKeep, name, &raw, nullptr) != 0) {
        m_master = m_slaveKeep = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    // The kept slave descriptor spares the master a hang-up whenever the tool closes its port.
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    connect(&m_pollTimer, &QTimer::timeout, this, &SimBridge::poll);
    m_pollTimer.start(2);
}

SimBridge::~SimBridge()
{
    m_pollTimer.stop();
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    if (m_master >= 0)
        ::close(m_master);
}

QVector<SimBridge::Request> SimBridge::withoutKeepAlive() const
{
    QVector<Request> result;
    for (const Request &request : requests) {
        if (request.id != MSG_GET_ID)
            result.append(request);
    }
    return result;
}

int SimBridge::countOf(quint32 id) const
{
    int count = 0;
    for (const Request &request : requests)
        count += request.id == id ? 1 : 0;
    return count;
}

void SimBridge::poll()
{
    const qint64 now = m_clock.elapsed();
    QByteArray input;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            input.append(buffer, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    for (char c : input) {
        if (m_decoder.decodeByte(quint8(c))) {
            FrameDelivery &delivery = m_decoder.delivery();
            const int length = qMax(0, bodyLength(delivery.id));
            requests.append({delivery.id, QByteArray(reinterpret_cast<const char *>(delivery.body.data()), length)});
            delivery.ready = false;
        }
    }
    QByteArray output;
    if (!input.isEmpty())
        output += m_target.feed(input, now);
    output += m_target.poll(now);
    send(output);
}

void SimBridge::send(const QByteArray &bytes)
{
    m_output += bytes;
    while (!m_output.isEmpty()) {
        const ssize_t n = ::write(m_master, m_output.constData(), size_t(m_output.size()));
        if (n > 0) {
            m_output.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // the pty is full; the rest goes on the next poll
    }
}
