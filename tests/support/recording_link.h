#pragma once

#include "link/message_catalogue.h"
#include "link/target_link.h"

#include <QByteArray>
#include <QVector>

#include <limits>

// Stands in for the link in page tests: the connected flag is set by the test, and every queued
// request is kept with the body bytes the real link would send. Nothing is answered.
class RecordingLink : public TargetLink
{
public:
    struct Request {
        quint32 id = 0;
        QByteArray body;
    };

    using TargetLink::queueRequest;
    int queueRequest(quint32 id, const void *body, LinkCompletion) override
    {
        const int length = qMax(0, bodyLength(id));
        Request request{id, body ? QByteArray(static_cast<const char *>(body), length) : QByteArray()};
        requests.append(request);
        return length;
    }
    // As the real link: a request of this id not yet taken off the queue gets the newer body.
    int queueLatest(quint32 id, const void *body) override
    {
        for (int i = int(requests.size()) - 1; i >= sentCount && i >= 0; --i) {
            if (requests[i].id == id) {
                requests[i].body = body ? QByteArray(static_cast<const char *>(body), qMax(0, bodyLength(id)))
                                        : QByteArray();
                return qMax(0, bodyLength(id));
            }
        }
        return queueRequest(id, body);
    }
    int connected() const override { return connectedFlag; }
    bool hardwareConfigArrived() const override { return hardwareConfigFlag; }
    void restartAliveTimer() override {}
    void restartIdleTimer() override {}
    QMetaObject::Connection watchAnswers(QObject *, AnswerWatcher) override { return {}; }

    int connectedFlag = 0;
    bool hardwareConfigFlag = true;
    QVector<Request> requests;
    // Requests before this index count as sent; tests that model no sending leave every request sent.
    int sentCount = std::numeric_limits<int>::max();
};
