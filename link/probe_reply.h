#pragma once

#include "link/frame_decoder.h"

#include <QByteArray>

enum class ProbeReply { Incomplete, Target, Stranger };

// Judges what a probed port has sent so far. A target answers the probe with a whole identification
// frame that passes its checksum; anything else on the line (noise after a lucky start marker, a
// garbled frame) is a stranger. A target's identification lands in `identity`.
ProbeReply judgeProbeReply(const QByteArray &reply, int minBytes, FrameDelivery &identity);

// What the search does next with a probed port, `sinceProbeMs` after the probe went out.
enum class ProbeStep {
    SkipStranger, // drop the input up to the next frame start and judge again
    Collect,      // wait for more of the reply
    Found,
    NoTarget,
};

// Input that was on its way before the probe (the rest of an answer meant for someone before us,
// noise) is skipped for `discardMs`; an incomplete reply is waited for `collectMs`.
ProbeStep nextProbeStep(ProbeReply reply, qint64 sinceProbeMs, qint64 discardMs, qint64 collectMs);

// How much of `pending` goes before it is judged again: everything up to the next frame start after
// its first byte, or all of it.
int strangerBytes(const QByteArray &pending);
