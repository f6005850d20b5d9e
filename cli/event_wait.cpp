/*
 * Waits on the event loop in slices: a repeating timer quits a local loop, so the condition and
 * the time limit are checked at least once per slice.
 */
#include "cli/event_wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

bool EventWait::until(const std::function<bool()> &done, qint64 limitMs, int sliceMs, QEventLoop **running)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer slice;
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    slice.start(sliceMs);
    if (running)
        *running = &loop;
    while (!done() && (limitMs < 0 || elapsed.elapsed() < limitMs))
        loop.exec();
    if (running)
        *running = nullptr;
    return done();
}
