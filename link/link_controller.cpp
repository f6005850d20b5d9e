#include "link/link_controller.h"
#include "link/message_words.h"
#include "link/search_status.h"

#include "link/frame_codec.h"
#include "link/link_log.h"
#include "link/message_catalogue.h"
#include "link/port_discovery.h"
#include "link/probe_reply.h"

#include <QFile>
#include <QMutexLocker>
#include <QtConcurrent>

#include <algorithm>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace {

// A step of the search that keeps the window waiting this long is named in the log.
constexpr qint64 kSlowSearchStepMs = 10;

void noteSlowStep(const QElapsedTimer &timer, const char *step, const QString &path)
{
    const qint64 elapsedMs = timer.elapsed();
    if (elapsedMs >= kSlowSearchStepMs)
        qCDebug(lcLink).noquote() << QStringLiteral("slow search step: %1%2 took %3 ms")
                                         .arg(QLatin1String(step), path.isEmpty() ? QString() : QLatin1Char(' ') + path)
                                         .arg(elapsedMs);
}

bool isMemoryCopyRequest(quint32 id)
{
    return id == MSG_CALIB_FLUID_DATA_TO_EEPROM || id == MSG_CALIB_FLUID_DATA_FROM_EEPROM;
}

// How long after its last send a late answer may still come: a memory copy may run long past its
// time-out; other requests are answered at once or not at all.
qint64 lateAnswerWindowMs(quint32 id)
{
    const bool copy = id >= MSG_CALIB_FLUID_DATA_TO_EEPROM && id <= MSG_CALIB_FLUID_DATA_FROM_FLASH;
    return copy ? LinkController::kAliveLossWaitingMs : LinkController::kAliveLossMs;
}

} // namespace

LinkController::LinkController(QObject *parent, const QStringList &extraPorts)
    : QObject(parent), m_extraPorts(extraPorts)
{
    m_monotonic.start();
    m_portListingPool.setMaxThreadCount(1);
    m_tickTimer.setSingleShot(true);
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tickTimer, &QTimer::timeout, this, &LinkController::tick);
    connect(&m_portListing, &QFutureWatcherBase::finished, this, [this] {
        m_listingPorts = false;
        m_systemPorts = m_portListing.result();
        m_systemPortsListed = now();
        m_systemPortsValid = true;
    });
    // The first search step runs as soon as the event loop does, not a tick later.
    m_tickSchedule.start(m_monotonic.elapsed());
    m_tickTimer.start(0);
}

LinkController::~LinkController()
{
    m_tickTimer.stop();
    // The walk holds nothing of ours; it is only waited for so no thread outlives the link.
    m_portListing.waitForFinished();
    m_portListingPool.waitForDone();
    delete m_port;
}

void LinkController::setExtraPorts(const QStringList &paths)
{
    m_extraPorts = paths;
}

void LinkController::setClock(Clock nowMs)
{
    m_clock = std::move(nowMs);
    m_requestStarted = m_aliveStarted = m_idleStarted = m_probeStarted = m_searchStarted = m_lastInputAt = now();
}

qint64 LinkController::now() const
{
    return m_clock ? m_clock() : m_monotonic.elapsed();
}

QString LinkController::portName() const
{
    return m_connected ? m_portPath : QString();
}

void LinkController::restartAliveTimer()
{
    m_aliveStarted = now();
}

void LinkController::restartIdleTimer()
{
    m_idleStarted = now();
}

int LinkController::queueRequest(quint32 id, const void *body, LinkCompletion done)
{
    // Only requests: a response id would be sent again and again without an answer.
    if (id < 1 || id > kMaxRequestId)
        return -1;
    const int length = bodyLength(id);
    if (length < 0)
        return -1;
    QMutexLocker lock(&m_queueMutex);
    if (m_queueCount == kQueueSlots) {
        qCWarning(lcLink) << "transmit queue full, request" << id << "refused";
        return -1;
    }
    appendLocked(id, body, length, false, std::move(done));
    return length;
}

int LinkController::queueLatest(quint32 id, const void *body)
{
    if (id < 1 || id > kMaxRequestId)
        return -1;
    const int length = bodyLength(id);
    if (length < 0)
        return -1;
    const auto fill = [body, length](Slot &slot) {
        if (length > 0 && body)
            std::memcpy(slot.body.data(), body, std::size_t(length));
        else if (length > 0)
            std::fill_n(slot.body.begin(), length, quint8(0));
    };
    QMutexLocker lock(&m_queueMutex);
    for (Slot &waiting : m_waitingForRoom) {
        if (waiting.id == id) {
            fill(waiting);
            return length;
        }
    }
    // The head may be on the wire already; any later slot of this id has not been sent yet. A slot
    // queued with queueRequest keeps its body (the record that ends forcing at close must go as it is).
    for (int i = 1; i < m_queueCount; ++i) {
        Slot &slot = m_queue[std::size_t((m_queueRead + i) % kQueueSlots)];
        if (slot.id == id && slot.latest) {
            fill(slot);
            return length;
        }
    }
    if (m_queueCount == kQueueSlots) {
        Slot waiting;
        waiting.id = id;
        waiting.latest = true;
        fill(waiting);
        m_waitingForRoom.append(waiting);
        return length;
    }
    appendLocked(id, body, length, true);
    return length;
}

void LinkController::appendLocked(quint32 id, const void *body, int length, bool latest, LinkCompletion done)
{
    Slot &slot = m_queue[std::size_t(m_queueWrite)];
    slot.id = id;
    slot.latest = latest;
    slot.done = std::move(done);
    if (length > 0) {
        if (body)
            std::memcpy(slot.body.data(), body, std::size_t(length));
        else
            std::fill_n(slot.body.begin(), length, quint8(0));
    }
    m_queueWrite = (m_queueWrite + 1) % kQueueSlots;
    ++m_queueCount;
}

void LinkController::noteOwedAnswers(quint32 id, int sends)
{
    if (sends <= 0)
        return;
    OwedAnswers &owed = m_owedAnswers[id];
    owed.count += sends;
    owed.untilMs = now() + lateAnswerWindowMs(id);
}

bool LinkController::takeOwedAnswer(quint32 requestId)
{
    const auto it = m_owedAnswers.find(requestId);
    if (it == m_owedAnswers.end())
        return false;
    const bool late = it->count > 0 && now() <= it->untilMs;
    if (late && --it->count > 0)
        return true;
    m_owedAnswers.erase(it);
    return late;
}

LinkCompletion LinkController::removeOutstanding()
{
    m_aliveLimitMs = kAliveLossMs;
    m_outstandingSends = 0;
    QMutexLocker lock(&m_queueMutex);
    if (m_queueCount == 0)
        return {};
    LinkCompletion done = std::exchange(m_queue[std::size_t(m_queueRead)].done, LinkCompletion());
    m_queueRead = (m_queueRead + 1) % kQueueSlots;
    --m_queueCount;
    if (!m_waitingForRoom.isEmpty()) {
        const Slot waiting = m_waitingForRoom.takeFirst();
        appendLocked(waiting.id, waiting.body.data(), std::max(0, bodyLength(waiting.id)), true);
    }
    return done;
}

QVector<LinkController::Ended> LinkController::takeQueuedAsLost()
{
    QVector<Ended> ended;
    QMutexLocker lock(&m_queueMutex);
    for (int i = 0; i < m_queueCount; ++i) {
        Slot &slot = m_queue[std::size_t((m_queueRead + i) % kQueueSlots)];
        if (slot.done)
            ended.append({std::exchange(slot.done, LinkCompletion()), LinkReply::lost(slot.id)});
    }
    return ended;
}

void LinkController::tell(const QVector<Ended> &ended)
{
    for (const Ended &end : ended)
        end.done(end.reply);
}

QMetaObject::Connection LinkController::watchAnswers(QObject *context, AnswerWatcher watcher)
{
    return connect(this, &LinkController::sig_DataReceived, context,
                   [watcher = std::move(watcher)](unsigned int id, unsigned char *body) { watcher(id, body); });
}

void LinkController::tick()
{
    m_tickTimer.stop();
    switch (m_state) {
    case State::Searching: stepSearching(); break;
    case State::Idle: stepIdle(); break;
    case State::Sending: stepSending(); break;
    case State::Waiting: stepWaiting(); break;
    }
    // Real time, not the injectable clock: the pacing is the line's, whatever the tests make the
    // time-outs believe.
    m_tickTimer.start(int(m_tickSchedule.waitAfterTick(m_monotonic.elapsed())));
}

void LinkController::readPort()
{
    if (!m_port)
        return;
    m_idleStarted = now();
    if (m_port->bytesAvailable() > 0)
        m_lastInputAt = m_idleStarted;
    // What does not fit stays in the port's buffer and is pulled once the ring has room.
    while (m_ringCount < kRingBytes) {
        const int contiguous = std::min(kRingBytes - m_ringWrite, kRingBytes - m_ringCount);
        const qint64 got = m_port->read(reinterpret_cast<char *>(&m_ring[std::size_t(m_ringWrite)]), contiguous);
        if (got <= 0)
            break;
        qCDebug(lcFrames).noquote()
            << "RX" << QByteArray::fromRawData(reinterpret_cast<const char *>(&m_ring[std::size_t(m_ringWrite)]), int(got)).toHex(' ');
        m_ringWrite = (m_ringWrite + int(got)) % kRingBytes;
        m_ringCount += int(got);
    }
}

// --- Searching ---------------------------------------------------------------------------

void LinkController::stepSearching()
{
    if (m_probe != Probe::None) {
        stepProbe();
        return;
    }
    if (m_nextCandidate >= m_candidates.size()) {
        // A search round that could not open a single port is not repeated at every tick; a round
        // made before the system's list was in is followed at once by one with it.
        if (m_searchedOnce && !m_searchOpenedAny && since(m_searchStarted) < kSearchRetryMs
            && !(m_roundWithoutList && m_systemPortsValid))
            return;
        if (!m_listingPorts && (!m_systemPortsValid || since(m_systemPortsListed) >= kPortListRefreshMs)) {
            m_listingPorts = true;
            m_portListing.setFuture(QtConcurrent::run(&m_portListingPool, [lister = m_portLister] {
                QElapsedTimer listing;
                listing.start();
                QList<SystemSerialPort> ports = lister();
                noteSlowStep(listing, "listing the system's ports (worker thread)", QString());
                return ports;
            }));
        }
        // The ports the user named are probed before the first list is in; later rounds use the
        // last list until a new one is in.
        if (!m_systemPortsValid && namedPorts(m_extraPorts).isEmpty())
            return;
        m_roundWithoutList = !m_systemPortsValid;
        m_searchedOnce = true;
        m_candidates = discoverPorts(m_extraPorts, m_systemPorts);
        m_namedPorts = namedPorts(m_extraPorts);
        const QString status = searchStatusText(m_candidates);
        if (status != m_searchStatus) {
            m_searchStatus = status;
            qCInfo(lcLink).noquote() << status;
            emit sig_SearchStatus(status);
        }
        m_nextCandidate = 0;
        m_searchStarted = now();
        m_searchOpenedAny = false;
    }
    if (openNextCandidate()) {
        m_searchOpenedAny = true;
        startProbe();
    }
}

void LinkController::startProbe()
{
    m_probeStarted = now();
    // What the system holds for this port was meant for someone before us.
    m_port->clearInput();
    m_port->readAll();
    writeFrame(buildFrame(MSG_GET_ID));
    m_probe = Probe::Collecting;
    // The reply is judged as its bytes arrive, not at the next tick.
    connect(m_port, &LinkPort::readyRead, this, &LinkController::stepProbe);
}

bool LinkController::openNextCandidate()
{
    dropPort();
    while (m_nextCandidate < m_candidates.size()) {
        const QString path = m_candidates.at(m_nextCandidate++);
        std::unique_ptr<LinkPort> port = m_portFactory(path);
        QElapsedTimer opening;
        opening.start();
        const bool opened = port->open(kBaudRate);
        noteSlowStep(opening, "opening", path);
        if (opened) {
            m_port = port.release();
            m_portPath = path;
            connect(m_port, &LinkPort::errorOccurred, this,
                    [this, port = m_port](QSerialPort::SerialPortError error, const QString &reason) {
                        onPortError(port, error, reason);
                    });
            qCDebug(lcSearchTrace) << "probing" << path;
            return true;
        }
        reportOpenFailure(path, *port);
    }
    return false;
}

void LinkController::reportOpenFailure(const QString &path, const LinkPort &port)
{
    qCDebug(lcSearchTrace) << "cannot open" << path << port.error();
    m_searchLog.note(path, QStringLiteral("cannot open: %1").arg(port.errorString()));
    const QByteArray native = QFile::encodeName(path);
    const bool accessible = ::access(native.constData(), R_OK | W_OK) == 0;
    // A port the user named is always explained; the system's own ports only when the user can act.
    const QString text = m_namedPorts.contains(path)
        ? namedPortFailureText(path, portFileKind(path), port.error(), accessible, port.errorString())
        : portOpenFailureText(path, port.error(), accessible);
    reportPortProblem(path, text);
}

void LinkController::reportPortProblem(const QString &path, const QString &text)
{
    if (text.isEmpty() || m_portProblems.value(path) == text)
        return;
    m_portProblems.insert(path, text);
    qCWarning(lcLink).noquote() << text;
    emit sig_PortMessage(text);
}

void LinkController::stepProbe()
{
    if (!m_port || m_probe == Probe::None) {
        m_probe = Probe::None;
        return;
    }
    const auto judge = [this] {
        const ProbeReply reply =
            judgeProbeReply(m_port->peek(m_port->bytesAvailable()), kProbeMinReplyBytes, m_probeIdentity);
        return nextProbeStep(reply, since(m_probeStarted), kProbeDiscardMs, kProbeWriteMs + kProbeCollectMs);
    };
    ProbeStep step = judge();
    while (step == ProbeStep::SkipStranger) {
        m_port->skip(strangerBytes(m_port->peek(m_port->bytesAvailable())));
        step = judge();
    }
    if (step == ProbeStep::Collect)
        return;
    m_probe = Probe::None;
    if (step == ProbeStep::Found) {
        // The probe reply was checked whole; anything after it goes, the link starts on a clean line.
        m_port->readAll();
        targetFound();
    } else {
        qCDebug(lcSearchTrace) << "no target on" << m_portPath;
        m_searchLog.note(m_portPath, QStringLiteral("opened, but no converter answered"));
        if (m_namedPorts.contains(m_portPath))
            reportPortProblem(m_portPath, noTargetAnswerText(m_portPath));
        dropPort();
    }
}

void LinkController::targetFound()
{
    m_searchLog.finish();
    qCInfo(lcLink) << "target found on" << m_portPath;
    // Queued while no target was connected: never sent, so never answered.
    const QVector<Ended> discarded = takeQueuedAsLost();
    {
        // Reset before announcing, so requests queued by the announcement's receivers survive.
        QMutexLocker lock(&m_queueMutex);
        m_queueRead = m_queueWrite = m_queueCount = 0;
        m_waitingForRoom.clear();
    }
    m_outstandingSends = 0;
    m_ringRead = m_ringWrite = m_ringCount = 0;
    m_decoder = FrameDecoder(FrameDecoder::Accept::Responses);
    m_requestStarted = m_idleStarted = m_aliveStarted = now();
    m_aliveLimitMs = kAliveLossMs;
    // Whatever comes to be wrong with this port later is worth telling again.
    m_portProblems.remove(m_portPath);
    // After a loss the search says again what it sees.
    m_searchStatus.clear();
    disconnect(m_port, &LinkPort::readyRead, this, &LinkController::stepProbe);
    connect(m_port, &LinkPort::readyRead, this, &LinkController::readPort);
    m_state = State::Idle;
    // Told before the announcement: whatever they queue again survives, as the announcement's does.
    tell(discarded);
    m_connected = kConnected;
    emit sig_ConnectionChanged(kConnected);
    // The probe's answer is the target's first identification: shown now, not after a keep-alive.
    if (m_connected == kConnected && m_probeIdentity.ready) {
        m_probeIdentity.ready = false;
        emit sig_DataReceived(m_probeIdentity.id, m_probeIdentity.body.data());
    }
}

void LinkController::loseConnection()
{
    qCInfo(lcLink) << "connection to target lost on" << m_portPath;
    // Nothing queued is sent before the search finds a target, and then the queue starts empty.
    const QVector<Ended> lost = takeQueuedAsLost();
    // A request cut off here may still be answered once the connection is back.
    noteOwedAnswers(m_outstandingId, m_outstandingSends);
    m_outstandingSends = 0;
    dropPort();
    m_connected = kLost;
    m_state = State::Searching;
    m_probe = Probe::None;
    m_candidates.clear();
    m_nextCandidate = 0;
    m_searchedOnce = false;
    emit sig_ConnectionChanged(kLost);
    tell(lost);
}

void LinkController::dropPort()
{
    if (!m_port)
        return;
    m_port->disconnect(this);
    QElapsedTimer closing;
    closing.start();
    m_port->close();
    noteSlowStep(closing, "closing", m_portPath);
    // Deleted later: this may run while the port is still inside one of its own notifications.
    m_port->deleteLater();
    m_port = nullptr;
}

void LinkController::onPortError(LinkPort *port, QSerialPort::SerialPortError error, const QString &reason)
{
    if (!meansPortGone(error))
        return;
    qCWarning(lcLink) << "port" << m_portPath << "gone:" << error << reason;
    // Handled after the port has left its notification; closing it from inside is not safe.
    QMetaObject::invokeMethod(
        this,
        [this, port] {
            if (port != m_port)
                return;
            if (m_state == State::Searching) {
                m_probe = Probe::None;
                dropPort();
            } else {
                loseConnection();
            }
        },
        Qt::QueuedConnection);
}

// --- Connected ---------------------------------------------------------------------------

void LinkController::stepIdle()
{
    if (since(m_idleStarted) > kKeepAliveIdleMs) {
        queueRequest(MSG_GET_ID, nullptr);
        m_idleStarted = now();
    }
    if (since(m_aliveStarted) > m_aliveLimitMs) {
        loseConnection();
        return;
    }
    quint32 id = 0;
    const quint8 *body = nullptr;
    {
        QMutexLocker lock(&m_queueMutex);
        if (m_queueCount == 0)
            return;
        const Slot &slot = m_queue[std::size_t(m_queueRead)];
        id = slot.id;
        body = slot.body.data();
    }
    m_outstandingId = id;
    ++m_outstandingSends;
    writeFrame(buildFrame(id, body));
    m_state = State::Sending;
}

void LinkController::stepSending()
{
    if (since(m_aliveStarted) > m_aliveLimitMs) {
        loseConnection();
        return;
    }
    if (m_port->bytesToWrite() == 0) {
        m_requestStarted = m_idleStarted = now();
        m_state = State::Waiting;
    }
}

void LinkController::stepWaiting()
{
    FrameDelivery &delivery = m_decoder.delivery();
    while (m_ringCount > 0 && !delivery.ready) {
        const quint8 byte = m_ring[std::size_t(m_ringRead)];
        m_ringRead = (m_ringRead + 1) % kRingBytes;
        --m_ringCount;
        if (m_decoder.decodeByte(byte))
            m_aliveStarted = now();
    }
    if (m_port->bytesAvailable() > 0)
        readPort();

    if (since(m_aliveStarted) > kAliveLossWaitingMs) {
        loseConnection();
        return;
    }

    const int timeoutMs = responseTimeout(m_outstandingId);
    const bool timedOut = timeoutMs >= 0 && since(m_requestStarted) > timeoutMs;
    const bool holding = timedOut && !delivery.ready && answerArriving()
        && since(m_requestStarted) <= timeoutMs + kAnswerHoldMs;
    if (holding && !m_holdingTimedOut)
        qCDebug(lcLink).noquote() << messageWords(m_outstandingId) << "timed out while its answer is arriving; waiting for it";
    m_holdingTimedOut = holding;
    if (timedOut && !holding) {
        if (isMemoryCopyRequest(m_outstandingId)) {
            // The target may still be copying; report a failure instead of starting another copy.
            qCWarning(lcLink).noquote() << messageWords(m_outstandingId) << "timed out";
            std::array<quint8, 4> result{quint8(kResultTimedOut), 0, 0, 0};
            const quint32 abandoned = m_outstandingId;
            noteOwedAnswers(abandoned, m_outstandingSends);
            const LinkCompletion done = removeOutstanding();
            m_state = State::Idle;
            m_aliveStarted = now();
            if (done)
                done(LinkReply::noAnswer(abandoned, kResultTimedOut));
            emit sig_DataReceived(responseId(abandoned), result.data());
            return;
        }
        // An answer that began and broke off was this send's: no other answer is owed for it.
        if (m_decoder.inFrame() && m_outstandingSends > 0)
            --m_outstandingSends;
        qCDebug(lcLink).noquote() << messageWords(m_outstandingId) << "timed out, sending again";
        m_state = State::Idle;
    }

    if (delivery.ready) {
        delivery.ready = false;
        if (delivery.id == FrameDecoder::kTransmissionError) {
            qCDebug(lcLink).noquote() << "transmission error, sending" << messageWords(m_outstandingId) << "again";
            // The target is busy with this request, not gone: it keeps the limit it is waited for with.
            if (responseTimeout(m_outstandingId) > kAliveLossMs)
                m_aliveLimitMs = kAliveLossWaitingMs;
            m_state = State::Idle;
            return;
        }
        if (delivery.id != responseId(m_outstandingId)) {
            // A late answer to an abandoned request, or another program's: it answers nothing asked now.
            if (delivery.id >= kResponseBit)
                takeOwedAnswer(delivery.id - kResponseBit);
            qCWarning(lcLink).noquote() << "dropped the" << messageWords(delivery.id) << "while waiting for the"
                                        << messageWords(responseId(m_outstandingId));
            return;
        }
        if (takeOwedAnswer(m_outstandingId)) {
            // Same id, but owed to an earlier request the link gave up on: this one is still unanswered.
            qCWarning(lcLink).noquote() << "dropped a late" << messageWords(delivery.id) << "of an earlier request";
            return;
        }
        // Sends of this request beyond the one answered may still be answered later.
        noteOwedAnswers(m_outstandingId, m_outstandingSends - 1);
        const LinkCompletion done = removeOutstanding();
        m_state = State::Idle;
        emit sig_AnswerArrived(delivery.id);
        if (done)
            done(LinkReply::fromAnswer(m_outstandingId, delivery.body.data()));
        emit sig_DataReceived(delivery.id, delivery.body.data());
    }
}

bool LinkController::answerArriving() const
{
    // Resending now would have the target answer twice, and the second answer would meet the next request.
    return m_decoder.inFrame() && since(m_lastInputAt) <= kAnswerGapMs;
}

void LinkController::writeFrame(const QByteArray &frame)
{
    qCDebug(lcFrames).noquote() << "TX" << frame.toHex(' ');
    m_port->write(frame);
}
