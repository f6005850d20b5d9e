/*
 * Builds the LinkReply handed to a request's completion. An answer's body is copied at its
 * response's catalogue length, and its result word decides between Answered and Refused. A
 * time-out gets a result record made here, and a lost request keeps the default Lost outcome with
 * an empty body.
 */
#include "link/link_reply.h"

#include "link/device_records.h"
#include "link/message_catalogue.h"

bool carriesResult(quint32 responseId)
{
    return isResponseId(responseId) && bodyLength(responseId) == int(sizeof(qv__pc_link__result_t));
}

quint32 LinkReply::result() const
{
    if (!carriesResult(responseId(requestId)) || body.size() < int(sizeof(qv__pc_link__result_t)))
        return 0;
    return recordFromBytes<qv__pc_link__result_t>(body).result;
}

LinkReply LinkReply::fromAnswer(quint32 requestId, const unsigned char *body)
{
    LinkReply reply;
    reply.requestId = requestId;
    // qMax turns the -1 of an unknown response id into an empty body instead of a negative length.
    reply.body = QByteArray(reinterpret_cast<const char *>(body), qMax(0, bodyLength(responseId(requestId))));
    // result() reads `body`, so the body must be set first. Answers without a result record read 0
    // and count as Answered.
    reply.outcome = reply.result() != 0 ? Outcome::Refused : Outcome::Answered;
    return reply;
}

LinkReply LinkReply::noAnswer(quint32 requestId, quint32 result)
{
    LinkReply reply;
    reply.requestId = requestId;
    reply.outcome = Outcome::NoAnswer;
    reply.body = recordToBytes(qv__pc_link__result_t{result});
    return reply;
}

LinkReply LinkReply::lost(quint32 requestId)
{
    LinkReply reply;
    reply.requestId = requestId;
    return reply;
}
