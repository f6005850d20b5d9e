#pragma once

#include "link/link_reply.h"

#include <QMetaObject>
#include <QtGlobal>

#include <functional>

class QObject;

// What the pages, the firmware updater and the CLI need of the serial link to the target. The window
// hands its MorvikComm, the CLI its LinkController, tests a recording fake.
class TargetLink
{
public:
    using AnswerWatcher = std::function<void(unsigned int id, const unsigned char *body)>;

    // Values of connected() and of the link's connection announcements.
    static constexpr int kLost = 0;
    static constexpr int kConnected = 1;

    virtual ~TargetLink() = default;

    // kConnected while a target is connected; every sender tests it before it queues.
    virtual int connected() const = 0;
    bool isConnected() const { return connected() == kConnected; }
    // Body length queued, or -1 (unassigned id, full queue; `done` is then never called). `done`, when
    // given, gets how this request ended, once.
    virtual int queueRequest(quint32 id, const void *body, LinkCompletion done) = 0;
    int queueRequest(quint32 id, const void *body) { return queueRequest(id, body, LinkCompletion()); }
    // Only the newest body of a request counts (forcing); waits for room rather than being refused.
    virtual int queueLatest(quint32 id, const void *body) = 0;
    // Keep the link from taking a restarting converter's silence for a loss.
    virtual void restartAliveTimer() = 0;
    virtual void restartIdleTimer() = 0;
    // Every answer the link hands on, whoever asked (the keep-alive's identifications too), while
    // `context` lives. For liveness, not for picking out one's own answers.
    virtual QMetaObject::Connection watchAnswers(QObject *context, AnswerWatcher watcher) = 0;
    // False until the connected converter's own hardware configuration has arrived in the window's
    // working copy; before that none may be written. Without a working copy there is nothing to guard.
    virtual bool hardwareConfigArrived() const { return true; }
};
