/*
 * Drives one target over a LinkController for a command-line job, blocking each call in a local
 * event loop. Every run or ask takes a new exchange number and captures it in the reply callbacks
 * it queues. When the call ends the number is raised again, so replies that arrive later are
 * dropped. The handlers update shared counters and flags, then quit the loop so the wait rechecks
 * its condition. Once m_lost is set, each later call fails at once until connectTarget clears it.
 */
#include "cli/target_session.h"

#include "cli/event_wait.h"
#include "link/link_controller.h"
#include "link/message_catalogue.h"
#include "link/response_decoding.h"

#include <QEventLoop>

namespace {

QString requestName(quint32 id)
{
    const QString name = QString::fromLatin1(messageName(id));
    // Keeps the part after the last "__" of the catalogue name; a name without "__" comes back
    // whole.
    return name.section(QStringLiteral("__"), -1);
}

} // namespace

TargetSession::TargetSession(const QStringList &ports, QObject *parent)
    : QObject(parent)
{
    m_link = new LinkController(this, ports);
    connect(m_link, &LinkController::sig_ConnectionChanged, this, &TargetSession::onConnection);
    connect(m_link, &LinkController::sig_PortMessage, this, [this](const QString &text) {
        // Each distinct text is kept once, in the order first heard.
        if (!m_portMessages.contains(text))
            m_portMessages.append(text);
    });
}

TargetSession::~TargetSession() = default;

void TargetSession::setPorts(const QStringList &ports)
{
    m_link->setExtraPorts(ports);
}

bool TargetSession::isConnected() const
{
    return m_link->isConnected() && !m_lost;
}

QString TargetSession::portName() const
{
    return m_link->portName();
}

bool TargetSession::waitFor(const std::function<bool()> &done, qint64 limitMs)
{
    // Handing over m_loop lets the handlers below quit the running loop, so the condition is
    // checked as soon as something changes.
    return EventWait::until(done, limitMs, EventWait::kSliceMs, &m_loop);
}

bool TargetSession::connectTarget(qint64 timeoutMs)
{
    m_lost = false;
    if (!waitFor([this] { return m_link->isConnected(); }, timeoutMs))
        return false;
    QByteArray answer;
    if (!ask(MSG_GET_ID, {}, answer).ok)
        return false;
    // The identity is stored only when the identification request was answered.
    m_identity = recordFromBytes<qv__pc_link__get_id_data_t>(answer);
    return true;
}

void TargetSession::onConnection(int connected)
{
    // Only a lost connection is remembered; every change wakes the wait.
    if (connected == TargetLink::kLost)
        m_lost = true;
    if (m_loop)
        m_loop->quit();
}

void TargetSession::onSequenceReply(int exchange, const LinkReply &reply)
{
    // m_targetSet is null outside run, so a reply that reaches here without a sequence running is
    // ignored.
    if (exchange != m_exchange || !m_targetSet)
        return;
    const quint32 id = reply.requestId;
    if (reply.outcome == LinkReply::Outcome::Lost) {
        // A lost request is not counted as answered, so m_pending still shows how many are
        // outstanding.
        m_lost = true;
    } else {
        --m_pending;
        const DecodedResponse decoded = decodeResponse(responseId(id), reinterpret_cast<const unsigned char *>(reply.body.constData()), *m_targetSet);
        // Only the first failure is kept, and it ends the wait in run.
        if (!decoded.succeeded() && m_refusal.isEmpty()) {
            m_refusal = decoded.kind == DecodedResponse::Kind::RecordRead
                ? QStringLiteral("the target sent a table for a slot that does not exist (%1)").arg(requestName(id))
                : (reply.outcome == LinkReply::Outcome::NoAnswer
                       ? QStringLiteral("%1 was not answered in time").arg(requestName(id))
                       : QStringLiteral("the target refused %1 (result %2)").arg(requestName(id)).arg(decoded.result));
        }
        if (m_progress)
            m_progress(m_total - m_pending, m_total);
    }
    if (m_loop)
        m_loop->quit();
}

void TargetSession::onAskReply(int exchange, const LinkReply &reply)
{
    if (exchange != m_exchange || !m_answer)
        return;
    if (reply.outcome == LinkReply::Outcome::Lost) {
        m_lost = true;
    } else {
        *m_answer = reply.body;
        m_answered = true;
    }
    if (m_loop)
        m_loop->quit();
}

Outcome TargetSession::run(const QVector<SequenceRequest> &requests, TargetSet &targetSet,
                           const Progress &progress, qint64 limitMs)
{
    if (!isConnected())
        return Outcome::failure(QStringLiteral("connection to the target lost"));
    const int exchange = ++m_exchange;
    m_targetSet = &targetSet;
    m_pending = 0;
    m_total = requests.size();
    m_progress = progress;
    m_refusal.clear();
    for (const SequenceRequest &request : requests) {
        const auto done = [this, exchange](const LinkReply &reply) { onSequenceReply(exchange, reply); };
        // If the link refuses a request partway, those already queued stay queued; raising
        // m_exchange makes their replies ignored.
        if (m_link->queueRequest(request.id, request.body.isEmpty() ? nullptr : request.body.constData(), done) < 0) {
            m_targetSet = nullptr;
            ++m_exchange;
            return Outcome::failure(QStringLiteral("the link refused %1").arg(requestName(request.id)));
        }
        ++m_pending;
    }
    if (m_progress)
        m_progress(0, m_total);
    // With no requests m_pending is already zero, so the condition holds. Example: ten requests,
    // four answered and then the link lost, end in "4 of 10 requests answered".
    const bool finished = waitFor([this] { return m_pending == 0 || !m_refusal.isEmpty() || m_lost; }, limitMs);
    // Whatever of this exchange is still queued answers nobody now.
    ++m_exchange;
    m_targetSet = nullptr;
    m_progress = {};
    // A refusal outranks a lost connection, which outranks the limit.
    if (!m_refusal.isEmpty())
        return Outcome::failure(m_refusal);
    if (m_lost)
        return Outcome::failure(QStringLiteral("connection to the target lost; %1 of %2 requests answered")
                                    .arg(m_total - m_pending).arg(m_total));
    if (!finished)
        return Outcome::failure(QStringLiteral("no answer in time; %1 of %2 requests answered")
                                    .arg(m_total - m_pending).arg(m_total));
    return Outcome::success();
}

Outcome TargetSession::ask(quint32 id, const QByteArray &body, QByteArray &answer, qint64 limitMs)
{
    if (!isConnected())
        return Outcome::failure(QStringLiteral("connection to the target lost"));
    const int exchange = ++m_exchange;
    m_answer = &answer;
    m_answered = false;
    Outcome outcome;
    const auto done = [this, exchange](const LinkReply &reply) { onAskReply(exchange, reply); };
    if (m_link->queueRequest(id, body.isEmpty() ? nullptr : body.constData(), done) < 0) {
        outcome.text = QStringLiteral("the link refused %1").arg(requestName(id));
    } else if (waitFor([this] { return m_answered || m_lost; }, limitMs) && m_answered) {
        outcome.ok = true;
    } else {
        outcome.text = m_lost ? QStringLiteral("connection to the target lost")
                               : QStringLiteral("%1 was not answered in time").arg(requestName(id));
    }
    ++m_exchange;
    // Raising the exchange and clearing m_answer keep a late reply from writing into the caller's
    // buffer after return.
    m_answer = nullptr;
    return outcome;
}
