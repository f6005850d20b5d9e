// Feeds arbitrary bytes to both sides' frame decoders and checks what they deliver.
#include "link/frame_decoder.h"
#include "link/message_catalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Skips bytes that delivered nothing and transmission errors. Any other id must have a known body
// length and must belong to the direction this decoder accepts.
void check(const FrameDelivery &delivery, FrameDecoder::Accept accept)
{
    if (!delivery.ready || delivery.id == FrameDecoder::kTransmissionError)
        return;
    const bool response = isResponseId(delivery.id);
    const bool wanted = accept == FrameDecoder::Accept::Responses ? response : !response;
    if (bodyLength(delivery.id) < 0 || !wanted)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The same bytes go through a fresh decoder for each direction.
    for (auto accept : {FrameDecoder::Accept::Responses, FrameDecoder::Accept::Requests}) {
        FrameDecoder decoder(accept);
        for (std::size_t i = 0; i < size; ++i) {
            decoder.decodeByte(data[i]);
            check(decoder.delivery(), accept);
            // Clears the flag after each byte, so the next check sees only a new delivery.
            decoder.delivery().ready = false;
        }
    }
    return 0;
}
