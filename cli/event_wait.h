#pragma once

#include <QtGlobal>

#include <functional>

class QEventLoop;

// A program that does one job and ends waits for the link by running the event loop; this is that
// wait, for every command alike.
namespace EventWait {

constexpr int kSliceMs = 20;
constexpr qint64 kNoLimitMs = -1;

// Runs the event loop until `done` holds or `limitMs` has passed (kNoLimitMs: until `done`). `done` is
// asked after every `sliceMs` and whenever the loop is quit early: while waiting, `*running` (when
// given) points to the loop, so a handler can quit it to be heard at once. Returns done().
bool until(const std::function<bool()> &done, qint64 limitMs = kNoLimitMs, int sliceMs = kSliceMs,
           QEventLoop **running = nullptr);

} // namespace EventWait
