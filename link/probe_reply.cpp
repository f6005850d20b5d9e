/*
 * Decides whether bytes read after a probe are the target's identification answer, and what the
 * search does next. judgeProbeReply feeds bytes to a response-only decoder until a frame
 * completes. nextProbeStep turns that verdict and the elapsed time into an action. strangerBytes
 * tells how much input to drop before judging again.
 */
#include "link/probe_reply.h"

#include "link/frame_codec.h"
#include "link/message_catalogue.h"

namespace {

constexpr quint8 kProbeReplyId = quint8(responseId(MSG_GET_ID));

} // namespace

ProbeReply judgeProbeReply(const QByteArray &reply, int minBytes, FrameDelivery &identity)
{
    // The first two bytes are checked before decoding, so a wrong start marker or message id is
    // rejected without waiting for the rest.
    if ((reply.size() >= 1 && quint8(reply.at(0)) != quint8(kFrameStart))
        || (reply.size() >= 2 && quint8(reply.at(1)) != kProbeReplyId))
        return ProbeReply::Stranger;
    FrameDecoder decoder(FrameDecoder::Accept::Responses);
    for (int i = 0; i < reply.size(); ++i) {
        decoder.decodeByte(quint8(reply.at(i)));
        const FrameDelivery &delivery = decoder.delivery();
        if (!delivery.ready)
            continue;
        // The first complete frame decides. It counts as the target only if it is the
        // identification response and at least minBytes had arrived when it ended.
        const bool identified = delivery.id == kProbeReplyId && i + 1 >= minBytes;
        if (identified)
            identity = delivery;
        return identified ? ProbeReply::Target : ProbeReply::Stranger;
    }
    return ProbeReply::Incomplete;
}

ProbeStep nextProbeStep(ProbeReply reply, qint64 sinceProbeMs, qint64 discardMs, qint64 collectMs)
{
    switch (reply) {
    case ProbeReply::Target:
        return ProbeStep::Found;
    case ProbeReply::Stranger:
        return sinceProbeMs < discardMs ? ProbeStep::SkipStranger : ProbeStep::NoTarget;
    case ProbeReply::Incomplete:
        break;
    }
    return sinceProbeMs < collectMs ? ProbeStep::Collect : ProbeStep::NoTarget;
}

int strangerBytes(const QByteArray &pending)
{
    // Searching from index 1 makes every drop at least one byte, so a leading start marker is
    // never matched again.
    const int nextStart = pending.indexOf(kFrameStart, 1);
    return nextStart < 0 ? pending.size() : nextStart;
}
