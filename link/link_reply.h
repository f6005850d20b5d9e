#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// How one queued request ended, handed once to whoever queued it, so nobody has to pick their own
// answer out of everything the link receives.
struct LinkReply {
    enum class Outcome {
        Answered, // the target answered; `body` holds the answer
        Refused,  // the target answered with a non-zero result; `body` holds it
        NoAnswer, // the link stopped waiting (a memory copy's time-out); `body` holds the result it reports
        Lost,     // the connection went (or was found anew) before an answer: whether the target acted is unknown
    };
    Outcome outcome = Outcome::Lost;
    quint32 requestId = 0;
    // bodyLength(responseId(requestId)) bytes; empty when Lost.
    QByteArray body;

    // The result word of an acknowledgement or copy (0 success); 0 for other answers and without a body.
    quint32 result() const;

    // Classifies an answer to `requestId`, copying bodyLength of its response from `body`.
    static LinkReply fromAnswer(quint32 requestId, const unsigned char *body);
    static LinkReply noAnswer(quint32 requestId, quint32 result);
    static LinkReply lost(quint32 requestId);
};

// Called on the link's thread, once; the asker hears its answer before the window's dispatch does.
using LinkCompletion = std::function<void(const LinkReply &reply)>;

// Every acknowledgement and memory copy is answered with the result record alone.
bool carriesResult(quint32 responseId);
