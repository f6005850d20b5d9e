#pragma once

#include <QtGlobal>

#include <functional>

// What the updater needs of the serial link; the firmware page binds it to MorvikComm, tests to a fake.
struct FirmwareLink {
    std::function<int()> connected;                               // 1 while a target is connected
    std::function<int(quint32 id, const void *body)> queueRequest; // -1 when refused
    // Keeps the link from taking the converter's silence while it restarts for a loss; called only
    // during the restart wait, which is bounded. Pages, activation and backup read leave the link's own
    // loss detection alone.
    std::function<void()> restartAliveTimer;
    std::function<void()> restartIdleTimer; // unused: the keep-alive brings the restarted converter's answer
};
