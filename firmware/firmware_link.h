#pragma once

#include "link/link_reply.h"

#include <QtGlobal>

#include <functional>

// What the updater needs of the serial link; FWUpdater::bindLink fills it from the real link, tests from a fake.
struct FirmwareLink {
    std::function<int()> connected; // 1 while a target is connected
    // -1 when refused; otherwise `done` gets how the request ended, once.
    std::function<int(quint32 id, const void *body, LinkCompletion done)> queueRequest;
    // Keeps the link from taking the converter's silence while it restarts for a loss; called only
    // during the restart wait, which is bounded. Pages, activation and backup read leave the link's own
    // loss detection alone.
    std::function<void()> restartAliveTimer;
    std::function<void()> restartIdleTimer; // unused: the keep-alive brings the restarted converter's answer
};
