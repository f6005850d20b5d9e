#pragma once

#include <QtGlobal>

#include <functional>

// What the updater needs of the serial link; the firmware page binds it to MorvikComm, tests to a fake.
struct FirmwareLink {
    std::function<int()> connected;                               // 1 while a target is connected
    std::function<int(quint32 id, const void *body)> queueRequest; // -1 when refused
    // Keeps the link from declaring the target lost, or sending keep-alives, while the update runs.
    std::function<void()> restartAliveTimer;
    std::function<void()> restartIdleTimer;
};
