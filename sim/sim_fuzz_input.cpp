/*
 * Splits the fuzz input into chunks of up to 48 bytes, each of which advances a simulated clock
 * and is fed to one SimTarget either as raw bytes or as a request frame built from the chunk's
 * bytes. Everything the target emits passes through a response-accepting FrameDecoder, and the
 * process aborts on a frame that fails to decode or that delivers an id which is not a response
 * with a known body length. A last poll one hour later releases every delayed response and
 * finishes any restart.
 */
#include "sim/sim_fuzz_input.h"

#include "link/frame_codec.h"
#include "link/frame_decoder.h"
#include "link/message_catalogue.h"
#include "sim/sim_target.h"

#include <array>
#include <cstdlib>

namespace {

constexpr std::size_t kChunkBytes = 48;

void checkOutput(const QByteArray &out, FrameDecoder &decoder)
{
    for (char c : out) {
        const bool delivered = decoder.decodeByte(quint8(c));
        FrameDelivery &delivery = decoder.delivery();
        // A ready delivery without a delivered frame means a frame ended but failed to decode.
        if (delivery.ready && !delivered)
            std::abort(); // the target sent a frame that does not decode
        if (delivered && (!isResponseId(delivery.id) || bodyLength(delivery.id) < 0))
            std::abort();
        // Clearing ready keeps the next byte's check from seeing this frame again.
        delivery.ready = false;
    }
}

} // namespace

void simFuzzOneInput(const std::uint8_t *data, std::size_t size)
{
    SimTarget target;
    // A short restart keeps activations from silencing the target for most of the run.
    target.setRestartMs(500);
    FrameDecoder responses(FrameDecoder::Accept::Responses);
    qint64 now = 0;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = qMin(kChunkBytes, size - at);
        const std::uint8_t *chunk = data + at;
        at += length;
        // The first byte sets both the clock step, 0..1575 ms in steps of 25, and the mode: 0x2B
        // gives 43 * 25 = 1075 ms and, being odd, a framed request.
        now += chunk[0] % 64 * 25;
        QByteArray in;
        if (chunk[0] & 1) {
            // A correctly framed request with whatever body the input holds (zero-padded).
            const quint32 id = length > 1 ? chunk[1] % (kMaxRequestId + 1) : MSG_GET_ID;
            // Up to 46 input bytes are copied in; the rest of the body stays zero.
            std::array<quint8, 1024> body{};
            for (std::size_t i = 2; i < length; ++i)
                body[i - 2] = chunk[i];
            // These requests take an offset or index from the body's first four little-endian
            // bytes; zeroing bytes 1..3 leaves it at chunk[2] alone, 0..255.
            if (id == MSG_FIRMWARE_UPDATE_WRITE_PAGE || id == MSG_CALIB_TABLE_GET || id == MSG_FLUID_TABLE_GET)
                body[1] = body[2] = body[3] = 0; // reach the in-range offsets and indexes too
            in = buildFrame(id, body.data());
        } else {
            in = QByteArray(reinterpret_cast<const char *>(chunk), int(length));
        }
        checkOutput(target.feed(in, now), responses);
        checkOutput(target.poll(now), responses);
    }
    // An hour later every pending response and reboot is due, so its output is checked too.
    checkOutput(target.poll(now + 3600 * 1000), responses);
}
