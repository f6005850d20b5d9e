#include "fake_target.h"

#include "link/frame_codec.h"
#include "link/message_catalogue.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

FakeTarget::FakeTarget()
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
    // The kept slave descriptor stops the master from seeing a hang-up whenever the tool closes its port.
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    connect(&m_pollTimer, &QTimer::timeout, this, &FakeTarget::poll);
    m_pollTimer.start(2);
}

FakeTarget::~FakeTarget()
{
    unplug();
}

void FakeTarget::unplug()
{
    m_pollTimer.stop();
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    if (m_master >= 0)
        ::close(m_master);
    m_master = m_slaveKeep = -1;
}

int FakeTarget::countOf(quint32 id) const
{
    return int(std::count_if(requests.begin(), requests.end(), [id](const Request &r) { return r.id == id; }));
}

QVector<qint64> FakeTarget::timesOf(quint32 id) const
{
    QVector<qint64> times;
    for (const Request &r : requests) {
        if (r.id == id)
            times.append(r.atMs);
    }
    return times;
}

QByteArray FakeTarget::bodyFor(quint32 responseId)
{
    QByteArray body(qMax(bodyLength(responseId), 0), '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char((responseId * 7 + quint32(i) * 13) & 0xFF); // covers the marker and escape bytes
    return body;
}

void FakeTarget::poll()
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i) {
            m_decoder.decodeByte(quint8(buffer[i]));
            FrameDelivery &delivery = m_decoder.delivery();
            if (!delivery.ready)
                continue;
            delivery.ready = false;
            if (delivery.id == FrameDecoder::kTransmissionError)
                continue;
            requests.append({delivery.id, nowMs()});
            answer(delivery.id);
        }
    }
}

void FakeTarget::answer(quint32 requestId)
{
    if (silent || neverAnswer.contains(requestId))
        return;
    if (dropNext.value(requestId) > 0) {
        --dropNext[requestId];
        return;
    }
    const quint32 id = answerWithId.value(requestId, responseId(requestId));
    QByteArray frame = buildFrame(id, bodyFor(id).constData());
    if (corruptNext.value(requestId) > 0) {
        --corruptNext[requestId];
        // Flip one payload bit in a plain byte, so the frame keeps its length and fails its checksum.
        const auto special = [](char b) { return b == kFrameStart || b == kFrameEnd || b == kFrameEscape; };
        for (int i = 5; i < frame.size() - 1; ++i) {
            if (frame[i - 1] != kFrameEscape && !special(frame[i]) && !special(char(frame[i] ^ 0x01))) {
                frame[i] = char(frame[i] ^ 0x01);
                break;
            }
        }
    }
    const ssize_t written = ::write(m_master, frame.constData(), size_t(frame.size()));
    if (written == frame.size())
        lastAnswerMs = nowMs();
}
