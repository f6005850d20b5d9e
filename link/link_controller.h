#pragma once

#include "link/frame_decoder.h"
#include "link/port_discovery.h"
#include "link/search_log.h"
#include "link/serial_link_port.h"
#include "link/target_link.h"
#include "link/tick_schedule.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QMutex>
#include <QObject>
#include <QSerialPort>
#include <QHash>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QVector>

#include <array>
#include <functional>

// The serial link to the target, driven by one 20 ms tick on the calling thread: it searches the
// candidate ports for a target, sends queued requests one at a time, resends on a transmission
// error or time-out, keeps the connection alive with identification requests and reports every
// response and every change of the connection. Nothing here blocks the event loop.
class LinkController : public QObject, public TargetLink
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 20;
    static constexpr int kQueueSlots = 32;
    static constexpr int kSlotBodyBytes = 1024;
    static constexpr int kRingBytes = 32768;
    static constexpr qint64 kKeepAliveIdleMs = 500;
    static constexpr qint64 kAliveLossMs = 3000;
    static constexpr qint64 kAliveLossWaitingMs = 40000;
    // The probe of a candidate port: stale input discarded, probe written at once, reply judged as
    // its bytes arrive; input before the reply is skipped for at most kProbeDiscardMs.
    static constexpr qint64 kProbeDiscardMs = 100;
    static constexpr qint64 kProbeWriteMs = 50;
    static constexpr qint64 kProbeCollectMs = 200;
    // An answer still arriving when its request times out is waited for, not asked for again, as long
    // as its bytes keep coming (no gap over kAnswerGapMs) and for at most kAnswerHoldMs.
    static constexpr qint64 kAnswerGapMs = 100;
    static constexpr qint64 kAnswerHoldMs = 1000;
    static constexpr int kProbeMinReplyBytes = 12;
    // Pause before a new search when no candidate could even be opened.
    static constexpr qint64 kSearchRetryMs = 100;
    // How long the system's port list is reused before it is walked again.
    static constexpr qint64 kPortListRefreshMs = 1000;
    static constexpr qint32 kBaudRate = 115200;

    // Monotonic milliseconds; the default is a QElapsedTimer.
    using Clock = std::function<qint64()>;

    // Starts searching at once.
    explicit LinkController(QObject *parent = nullptr, const QStringList &extraPorts = {});
    ~LinkController() override;

    void setExtraPorts(const QStringList &paths);
    using TargetLink::queueRequest;
    // Copies bodyLength(id) bytes of `body` (null allowed when that is 0) into the queue; returns
    // that length, or -1 when the id is no assigned request id or all slots are taken. `done` gets the
    // answer or the link's time-out just before sig_DataReceived hands it to everyone, or the loss just
    // after sig_ConnectionChanged; a link destroyed first calls nothing.
    int queueRequest(quint32 id, const void *body, LinkCompletion done) override;
    // For requests where only the newest body matters (forcing): a not yet sent request of this id,
    // queued here too, takes the new body; with the queue full the request waits for the next free slot instead of
    // being refused. Returns the body length, or -1 for an id that is no request.
    int queueLatest(quint32 id, const void *body) override;
    int connected() const override { return m_connected; }
    // System location of the connected port; empty while searching.
    QString portName() const;
    void restartAliveTimer() override;
    void restartIdleTimer() override;
    QMetaObject::Connection watchAnswers(QObject *context, AnswerWatcher watcher) override;

    // Seam for tests: every link timer and probe window reads this clock.
    void setClock(Clock nowMs);
    // Seam for tests: how the system's serial ports are listed (default systemSerialPorts()); it
    // runs on a worker thread.
    using PortLister = std::function<QList<SystemSerialPort>()>;
    void setPortLister(PortLister lister) { m_portLister = std::move(lister); }
    // Seam for tests: how a candidate port is made (default a SerialLinkPort); set it before the
    // event loop runs the first search step.
    void setPortFactory(LinkPortFactory factory) { m_portFactory = std::move(factory); }

public slots:
    // One step of the current state; the tick timer is stopped meanwhile, so steps never overlap.
    void tick();
    // Moves what the port received into the ring (as far as the ring has room).
    void readPort();

signals:
    void sig_ConnectionChanged(int connected);
    void sig_DataReceived(unsigned int id, unsigned char *body);
    // Just before the answer to the outstanding request is handed on: where an answer enters the
    // tool, for measurements that must not include what its receivers do with it.
    void sig_AnswerArrived(unsigned int id);
    void sig_PortMessage(const QString &text);
    // What the search sees (the ports it probes, or none), each time that changes.
    void sig_SearchStatus(const QString &text);

private:
    enum class State { Searching, Idle, Sending, Waiting };
    enum class Probe { None, Collecting };

    struct Slot {
        quint32 id = 0;
        // Queued by queueLatest, so a newer body may take its place; others keep their body.
        bool latest = false;
        std::array<quint8, kSlotBodyBytes> body{};
        LinkCompletion done;
    };
    // A request that ended, and whoever is to be told.
    struct Ended {
        LinkCompletion done;
        LinkReply reply;
    };

    qint64 now() const;
    qint64 since(qint64 stamp) const { return now() - stamp; }

    void stepSearching();
    bool openNextCandidate();
    void stepProbe();
    void startProbe();
    // A timed-out request's answer that is still coming in.
    bool answerArriving() const;
    void stepIdle();
    void stepSending();
    void stepWaiting();

    void targetFound();
    void loseConnection();
    void dropPort();
    void writeFrame(const QByteArray &frame);
    void onPortError(LinkPort *port, QSerialPort::SerialPortError error, const QString &reason);
    void reportOpenFailure(const QString &path, const LinkPort &port);
    // Emits `text` for `path` unless it is what was last said about that port.
    void reportPortProblem(const QString &path, const QString &text);
    // Takes the head of the queue off and returns whoever queued it.
    LinkCompletion removeOutstanding();
    void appendLocked(quint32 id, const void *body, int length, bool latest = false, LinkCompletion done = {});
    // Takes every queued request's completion, to be told the loss once the queue is settled.
    QVector<Ended> takeQueuedAsLost();
    static void tell(const QVector<Ended> &ended);
    // The converter may still answer sends of a request the link stopped waiting for; such late
    // answers must never count for a later request of the same id.
    void noteOwedAnswers(quint32 id, int sends);
    // True (and one owed answer fewer) when an answer to `requestId` is a late one.
    bool takeOwedAnswer(quint32 requestId);

    QTimer m_tickTimer;
    TickSchedule m_tickSchedule{kTickMs};
    QElapsedTimer m_monotonic;
    Clock m_clock;

    LinkPortFactory m_portFactory = &SerialLinkPort::create;
    LinkPort *m_port = nullptr;
    QString m_portPath;
    int m_connected = kLost;
    State m_state = State::Searching;

    QStringList m_extraPorts;
    QStringList m_candidates;
    int m_nextCandidate = 0;
    qint64 m_searchStarted = 0;
    bool m_searchedOnce = false;
    bool m_searchOpenedAny = false;
    bool m_roundWithoutList = false;
    Probe m_probe = Probe::None;
    qint64 m_probeStarted = 0;
    QStringList m_namedPorts;
    // The last problem told about each port, so a reason is told once and again when it changes.
    QHash<QString, QString> m_portProblems;
    QString m_searchStatus;
    SearchLog m_searchLog{[this] { return now(); }};
    QList<SystemSerialPort> m_systemPorts;
    qint64 m_systemPortsListed = 0;
    bool m_systemPortsValid = false;
    // Walking the system's ports (udev, sysfs) can take tens of milliseconds: done on a worker
    // thread, while the search goes on with the previous list.
    // A pool of the link's own, so the listing thread is joined and freed with the link.
    QThreadPool m_portListingPool;
    QFutureWatcher<QList<SystemSerialPort>> m_portListing;
    bool m_listingPorts = false;
    PortLister m_portLister = systemSerialPorts;

    std::array<quint8, kRingBytes> m_ring{};
    int m_ringRead = 0;
    int m_ringWrite = 0;
    int m_ringCount = 0;

    QMutex m_queueMutex;
    std::array<Slot, kQueueSlots> m_queue{};
    int m_queueRead = 0;
    int m_queueWrite = 0;
    int m_queueCount = 0;
    // Requests of queueLatest that found the queue full, one per id, in the order they came.
    QVector<Slot> m_waitingForRoom;
    quint32 m_outstandingId = 0;
    // How often the request at the head of the queue has been written.
    int m_outstandingSends = 0;
    struct OwedAnswers {
        int count = 0;
        qint64 untilMs = 0;
    };
    QHash<quint32, OwedAnswers> m_owedAnswers;
    // Loss limit outside Waiting; a request resent after a garbled answer keeps the limit it had
    // while it was being waited for, so a long memory copy is not cut by the idle limit.
    qint64 m_aliveLimitMs = kAliveLossMs;

    qint64 m_requestStarted = 0;
    qint64 m_aliveStarted = 0;
    qint64 m_idleStarted = 0;
    qint64 m_lastInputAt = 0;
    bool m_holdingTimedOut = false;

    FrameDecoder m_decoder{FrameDecoder::Accept::Responses};
    // The identification that answered the probe, delivered once the connection is announced.
    FrameDelivery m_probeIdentity;
};
