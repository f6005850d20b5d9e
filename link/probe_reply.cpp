#include "link/probe_reply.h"

#include "link/frame_codec.h"
#include "link/message_catalogue.h"

namespace {

constexpr quint8 kProbeReplyId = quint8(responseId(MSG_GET_ID));

} // namespace

ProbeReply judgeProbeReply(const QByteArray &reply, int minBytes, FrameDelivery &identity)
{
    if ((reply.size() >= 1 && quint8(reply.at(0)) != quint8(kFrameStart))
        || (reply.size() >= 2 && quint8(reply.at(1)) != kProbeReplyId))
        return ProbeReply::Stranger;
    FrameDecoder decoder(FrameDecoder::Accept::Responses);
    for (int i = 0; i < reply.size(); ++i) {
        decoder.decodeByte(quint8(reply.at(i)));
        const FrameDelivery &delivery = decoder.delivery();
        if (!delivery.ready)
            continue;
        const bool identified = delivery.id == kProbeReplyId && i + 1 >= minBytes;
        if (identified)
            identity = delivery;
        return identified ? ProbeReply::Target : ProbeReply::Stranger;
    }
    return ProbeReply::Incomplete;
}
