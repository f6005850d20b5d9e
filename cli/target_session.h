#pragma once

#include "files/outcome.h"
#include "link/config_sequences.h"
#include "link/device_records.h"
#include "link/link_reply.h"
#include "link/target_set.h"

#include <QObject>
#include <QStringList>

#include <functional>

class LinkController;
class QEventLoop;

// One target over the link, for a program that does one job and ends: each call runs the event
// loop until its answer is in, the connection is lost or its time is up.
class TargetSession : public QObject
{
    Q_OBJECT
public:
    // A whole sequence may take this long at most (the slowest memory copy is 30 s).
    static constexpr qint64 kSequenceLimitMs = 120000;
    // One answer outside a sequence (identification, live data).
    static constexpr qint64 kAnswerLimitMs = 5000;

    // Requests answered so far, of all in the sequence.
    using Progress = std::function<void(int answered, int total)>;

    explicit TargetSession(const QStringList &ports, QObject *parent = nullptr);
    ~TargetSession() override;

    void setPorts(const QStringList &ports);
    // Waits up to `timeoutMs` for a target; then asks for its identification.
    bool connectTarget(qint64 timeoutMs);
    bool isConnected() const;
    QString portName() const;
    // What the ports said while no target was found ("no answer from ...").
    QStringList portMessages() const { return m_portMessages; }
    const qv__pc_link__get_id_data_t &identity() const { return m_identity; }

    // Sends the requests and decodes their answers into `targetSet`. Fails at the first refusal,
    // when the connection is lost, or when the limit is reached; the outcome's text says so.
    Outcome run(const QVector<SequenceRequest> &requests, TargetSet &targetSet,
                const Progress &progress = {}, qint64 limitMs = kSequenceLimitMs);
    // One request outside the sequences; `answer` receives the response body.
    Outcome ask(quint32 id, const QByteArray &body, QByteArray &answer, qint64 limitMs = kAnswerLimitMs);

    LinkController &link() { return *m_link; }

private:
    // How each request of the running exchange ended; answers of an exchange given up are ignored.
    void onSequenceReply(int exchange, const LinkReply &reply);
    void onAskReply(int exchange, const LinkReply &reply);
    void onConnection(int connected);
    // Runs the loop until `done` holds, the connection is lost or `limitMs` has passed.
    bool waitFor(const std::function<bool()> &done, qint64 limitMs);

    LinkController *m_link = nullptr;
    QEventLoop *m_loop = nullptr;
    QStringList m_portMessages;
    qv__pc_link__get_id_data_t m_identity;
    bool m_lost = false;

    // The running exchange; each run or ask is a new one.
    int m_exchange = 0;
    TargetSet *m_targetSet = nullptr;
    int m_pending = 0;
    int m_total = 0;
    Progress m_progress;
    QString m_refusal;
    QByteArray *m_answer = nullptr;
    bool m_answered = false;
};
