#pragma once

#include "link/frame_decoder.h"

#include <QByteArray>

enum class ProbeReply { Incomplete, Target, Stranger };

// Judges what a probed port has sent so far. A target answers the probe with a whole identification
// frame that passes its checksum; anything else on the line (noise after a lucky start marker, a
// garbled frame) is a stranger. A target's identification lands in `identity`.
ProbeReply judgeProbeReply(const QByteArray &reply, int minBytes, FrameDelivery &identity);
