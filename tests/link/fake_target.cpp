/*
 * Plays the target end of a pseudo-terminal. A 2 ms timer polls the pty, feeds each byte to a
 * request decoder, logs each complete request with its time on the target's own clock, and answers
 * it. answer() applies the scripted fields in order: silence and neverAnswer, dropNext, the raw
 * identification reply, a one-off foreign frame, and then the normal or substituted response,
 * optionally with one flipped bit and a delay. If the pty did not open, no timer runs and nothing
 * is read.
 */
#include "fake_target.h"

#include "link/frame_codec.h"
#include "link/message_catalogue.h"

#include <algorithm>

FakeTarget::FakeTarget()
{
    m_clock.start();
    // Without an open pty there is nothing to poll, so the timer is never connected.
    if (!m_pty.isOpen())
        return;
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
    m_pty.close();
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
    for (char c : m_pty.readAvailable()) {
        m_decoder.decodeByte(quint8(c));
        FrameDelivery &delivery = m_decoder.delivery();
        if (!delivery.ready)
            continue;
        delivery.ready = false;
        // Frames the decoder flags as transmission errors are neither logged nor answered.
        if (delivery.id == FrameDecoder::kTransmissionError)
            continue;
        requests.append({delivery.id, nowMs()});
        answer(delivery.id);
    }
}

void FakeTarget::answer(quint32 requestId)
{
    if (silent || neverAnswer.contains(requestId))
        return;
    // The count drops by one per request. For example, dropNext 2 leaves the first two requests
    // unanswered and answers the third.
    if (dropNext.value(requestId) > 0) {
        --dropNext[requestId];
        return;
    }
    if (requestId == MSG_GET_ID && !identificationBytes.isEmpty()) {
        send(identificationBytes);
        return;
    }
    if (foreignBefore.contains(requestId)) {
        // take() removes the entry, so the foreign frame goes out only before the next answer to
        // this request.
        const quint32 foreign = foreignBefore.take(requestId);
        send(buildFrame(foreign, bodyFor(foreign).constData()));
    }
    // Without an answerWithId entry the response id is responseId(requestId).
    const quint32 id = answerWithId.value(requestId, responseId(requestId));
    QByteArray frame = buildFrame(id, bodyFor(id).constData());
    if (corruptNext.value(requestId) > 0) {
        --corruptNext[requestId];
        // Flip one payload bit in a plain byte, so the frame keeps its length and fails its checksum.
        const auto special = [](char b) { return b == kFrameStart || b == kFrameEnd || b == kFrameEscape; };
        // The first five bytes and the last byte are skipped, as are bytes right after an escape.
        // The bit is flipped only where neither the old nor the new byte is special, so the
        // stuffing and the length stay the same.
        for (int i = 5; i < frame.size() - 1; ++i) {
            if (frame[i - 1] != kFrameEscape && !special(frame[i]) && !special(char(frame[i] ^ 0x01))) {
                frame[i] = char(frame[i] ^ 0x01);
                break;
            }
        }
    }
    const int delay = delayMs.value(requestId);
    if (delay > 0)
        QTimer::singleShot(delay, this, [this, frame] { send(frame); });
    else
        send(frame);
}

void FakeTarget::send(const QByteArray &frame)
{
    // lastAnswerMs is updated only when the write succeeds.
    if (m_pty.isOpen() && !silent && m_pty.write(frame))
        lastAnswerMs = nowMs();
}
