#pragma once

#include <QtGlobal>

#include <array>

// A completed frame handed to the link; id 255 reports a transmission error.
struct FrameDelivery {
    bool ready = false;
    quint32 id = 0;
    std::array<quint8, 1024> body{};
};

// Byte-at-a-time receive decoder with fixed buffers and no allocation.
class FrameDecoder
{
public:
    static constexpr quint32 kTransmissionError = 255;
    static constexpr int kBufferSize = 1024;

    // The tool accepts responses only; the simulated target accepts requests only.
    enum class Accept { Responses, Requests };

    explicit FrameDecoder(Accept accept = Accept::Responses) : m_accept(accept) {}

    // Feeds one byte; returns true when it closed a frame that passed the checksum
    // and was delivered, which is the link's sign that the target is alive.
    bool decodeByte(quint8 c);

    // A frame has begun and has not ended yet.
    bool inFrame() const { return m_inFrame; }

    FrameDelivery &delivery() { return m_delivery; }
    const FrameDelivery &delivery() const { return m_delivery; }

private:
    bool validate(int length);

    Accept m_accept;
    std::array<quint8, kBufferSize> m_buffer{};
    int m_position = 0;
    bool m_inFrame = false;
    bool m_error = false;
    bool m_escapePending = false;
    FrameDelivery m_delivery;
};
