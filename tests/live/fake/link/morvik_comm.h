#pragma once

#include "link/message_catalogue.h"

#include <QByteArray>
#include <QVector>

// Stands in for the link controller in the live groups' tests: the connected flag is set by
// the test, and every queued request is kept with the body bytes the real link would send.
class MorvikComm
{
public:
    struct Request {
        quint32 id = 0;
        QByteArray body;
    };

    int queueRequest(quint32 id, const void *body)
    {
        const int length = qMax(0, bodyLength(id));
        Request request{id, body ? QByteArray(static_cast<const char *>(body), length) : QByteArray()};
        requests.append(request);
        return length;
    }
    int connected() const { return connectedFlag; }
    bool hardwareConfigArrived() const { return hardwareConfigFlag; }

    int connectedFlag = 0;
    bool hardwareConfigFlag = true;
    QVector<Request> requests;
};
