/*
 * Undoes stuffFrame one byte at a time with fixed buffers. A start marker resets the state,
 * escapes are turned back into marker bytes, and an end marker hands the gathered bytes to
 * validate. validate checks word alignment and the CRC, then the catalogue length and the message
 * direction, before it copies the body into m_delivery.
 */
#include "link/frame_decoder.h"

#include "link/frame_codec.h"
#include "link/message_catalogue.h"

#include <algorithm>
#include <cstring>

namespace {

quint32 readLe32(const quint8 *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

} // namespace

bool FrameDecoder::decodeByte(quint8 c)
{
    switch (c) {
    // A start marker in the middle of a frame throws away the partial frame.
    case quint8(kFrameStart):
        m_inFrame = true;
        m_position = 0;
        m_error = false;
        m_escapePending = false;
        return false;
    case quint8(kFrameEnd): {
        bool delivered = false;
        if (m_inFrame && m_position > 0 && !m_error && !m_escapePending)
            delivered = validate(m_position);
        m_inFrame = false;
        return delivered;
    }
    case quint8(kFrameEscape):
        m_escapePending = true;
        return false;
    default:
        break;
    }
    if (!m_inFrame)
        return false;
    // Once the buffer overflows the frame is marked bad, and its end marker delivers nothing.
    if (m_position >= kBufferSize) {
        m_error = true;
        return false;
    }
    if (m_escapePending) {
        switch (c) {
        case '0': m_buffer[m_position] = quint8(kFrameStart); break;
        case '1': m_buffer[m_position] = quint8(kFrameEnd); break;
        case '2': m_buffer[m_position] = quint8(kFrameEscape); break;
        default:
            m_error = true;
            m_buffer[m_position] = 0;
        }
        m_escapePending = false;
    } else {
        m_buffer[m_position] = c;
    }
    ++m_position;
    return false;
}

bool FrameDecoder::validate(int length)
{
    // A good frame is whole words: id, body and CRC. Any other length reports a transmission error
    // but returns false.
    if (length % 4 != 0) {
        m_delivery.ready = true;
        m_delivery.id = kTransmissionError;
        return false;
    }
    const quint32 received = readLe32(&m_buffer[length - 4]);
    if (linkCrc32(m_buffer.data(), std::size_t(length - 4)) != received) {
        m_delivery.ready = true;
        m_delivery.id = kTransmissionError;
        return false;
    }
    const quint32 id = readLe32(m_buffer.data());
    const int bodyLen = bodyLength(id);
    const bool wantResponse = m_accept == Accept::Responses;
    // An unknown id or a message in the wrong direction is dropped without a delivery or an error
    // report.
    if (bodyLen < 0 || isResponseId(id) != wantResponse)
        return false;

    // A frame shorter than its catalogue length is delivered with a zero tail.
    const int available = std::clamp(length - 8, 0, bodyLen);
    std::memcpy(m_delivery.body.data(), &m_buffer[4], std::size_t(available));
    std::fill(m_delivery.body.begin() + available, m_delivery.body.begin() + bodyLen, quint8(0));
    m_delivery.id = id;
    m_delivery.ready = true;
    return true;
}
