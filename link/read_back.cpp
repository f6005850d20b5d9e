/*
 * Tracks one read-back. start records the ids of the requests it returns, and resets the failure
 * and the converter copy. take matches each response to a pending id, removes it, and decodes the
 * body into that copy. The first failed decode stores a message, which ends the read.
 */
#include "link/read_back.h"

#include "link/message_catalogue.h"
#include "link/response_decoding.h"

QVector<SequenceRequest> ReadBack::start(int memory)
{
    const QVector<SequenceRequest> requests = readSequence(memory);
    m_active = true;
    m_memory = memory;
    m_failure.clear();
    m_converter = TargetSet();
    m_pending.clear();
    for (const SequenceRequest &request : requests)
        m_pending.append(request.id);
    m_total = m_pending.size();
    return requests;
}

bool ReadBack::take(quint32 responseId, const unsigned char *body)
{
    // After a failure every further answer passes on untouched, since finished() is already true.
    if (!m_active || !isResponseId(responseId) || !m_failure.isEmpty())
        return false;
    const int index = m_pending.indexOf(responseId - kResponseBit);
    if (index < 0)
        return false;
    m_pending.remove(index);
    const DecodedResponse decoded = decodeResponse(responseId, body, m_converter);
    if (!decoded.succeeded()) {
        // Keeps the last "__"-separated part of the request name; for example, the calibration
        // table read becomes "CALIB_TABLE_GET".
        const QString name = QString::fromLatin1(messageName(responseId - kResponseBit)).section(QStringLiteral("__"), -1);
        m_failure = decoded.kind == DecodedResponse::Kind::RecordRead
            ? QStringLiteral("the converter sent a table for a slot that does not exist (%1)").arg(name)
            : decoded.result == kResultTimedOut ? QStringLiteral("%1 was not answered in time").arg(name)
                                                : QStringLiteral("the converter refused %1 (result %2)").arg(name).arg(decoded.result);
    }
    return true;
}
