/*
 * Bridges the test's pseudo-terminal to the simulated target. Every 2 ms poll decodes the tool's
 * bytes into recorded requests, feeds them to the target and writes back its output.
 */
#include "sim_bridge.h"

#include "link/message_catalogue.h"

SimBridge::SimBridge()
{
    m_clock.start();
    // Without a pty no timer is started, so nothing is served.
    if (!m_pty.isOpen())
        return;
    connect(&m_pollTimer, &QTimer::timeout, this, &SimBridge::poll);
    m_pollTimer.start(2);
}

SimBridge::~SimBridge()
{
    m_pollTimer.stop();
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
    const qint64 now = nowMs();
    const QByteArray input = m_pty.readAvailable();
    for (char c : input) {
        if (m_decoder.decodeByte(quint8(c))) {
            FrameDelivery &delivery = m_decoder.delivery();
            // A negative body length clamps to 0, giving an empty body.
            const int length = qMax(0, bodyLength(delivery.id));
            requests.append({delivery.id, QByteArray(reinterpret_cast<const char *>(delivery.body.data()), length)});
            delivery.ready = false;
        }
    }
    QByteArray output;
    // The target is fed only when bytes came, but it is polled every tick so its timed output
    // still goes out.
    if (!input.isEmpty())
        output += m_target.feed(input, now);
    output += m_target.poll(now);
    m_pty.write(output);
}
