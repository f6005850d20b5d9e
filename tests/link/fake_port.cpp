/*
 * Simulates a serial line for tests. Each FakePort made by FakeLine::factory() passes the bytes
 * written to it to its FakeLine, which decodes them as request frames and queues one answer frame
 * per request. A 1 ms timer on the line pushes the queued answers into the current port through
 * arrive(), at most burstBytes per tick, and arrive() emits readyRead. The line tracks only the
 * most recently opened port: opening a port resets the decoder and drops queued answers, and
 * closing or destroying that port detaches it. Scripted fields on the line make opens fail, stall
 * writes, or put noise in front of chosen answers.
 */
#include "fake_port.h"

#include "link/frame_codec.h"
#include "link/message_catalogue.h"

#include <cstring>

FakePort::FakePort(FakeLine *line, const QString &path) : m_line(line), m_path(path)
{
}

FakePort::~FakePort()
{
    // m_line is a QPointer, so a port that outlives its line skips this callback.
    if (m_line)
        m_line->portClosed(this);
}

bool FakePort::open(qint32 baudRate)
{
    Q_UNUSED(baudRate)
    m_line->openAttempts.append(m_path);
    const auto failure = m_line->openFailures.constFind(m_path);
    if (failure != m_line->openFailures.constEnd()) {
        m_error = failure->error;
        m_errorString = failure->text;
        return false;
    }
    m_open = true;
    m_line->portOpened(this);
    return true;
}

void FakePort::close()
{
    // A second close is ignored, so closes counts each open port only once.
    if (!m_open)
        return;
    m_open = false;
    ++m_line->closes;
    m_line->portClosed(this);
}

qint64 FakePort::write(const QByteArray &bytes)
{
    if (!m_open)
        return -1;
    // Once any bytes are held back, later writes queue behind them so their order is kept. Held
    // bytes stay in m_unsent and are reported by bytesToWrite().
    if (m_line->stallWrites || m_line->hungPaths.contains(m_path) || !m_unsent.isEmpty())
        m_unsent.append(bytes);
    else
        m_line->received(bytes);
    // The full size is reported even when the bytes are held, just as a real port accepts bytes
    // into its buffer.
    return bytes.size();
}

qint64 FakePort::read(char *data, qint64 maxSize)
{
    // Copies at most what is buffered. For example, maxSize 10 with 4 bytes buffered returns 4 and
    // empties the buffer.
    const int count = int(qMin<qint64>(maxSize, m_input.size()));
    std::memcpy(data, m_input.constData(), std::size_t(count));
    m_input.remove(0, count);
    return count;
}

QByteArray FakePort::readAll()
{
    QByteArray all;
    all.swap(m_input);
    return all;
}

void FakePort::arrive(const QByteArray &bytes)
{
    m_input.append(bytes);
    emit readyRead();
}

void FakePort::fail(QSerialPort::SerialPortError error, const QString &reason)
{
    m_error = error;
    m_errorString = reason;
    emit errorOccurred(error, reason);
}

FakeLine::FakeLine()
{
    connect(&m_burstTimer, &QTimer::timeout, this, &FakeLine::sendBurst);
    // A 1 ms interval gives one burst per event-loop turn at most, so large answers arrive split
    // across several readyRead signals.
    m_burstTimer.start(1);
}

FakeLine::~FakeLine() = default;

LinkPortFactory FakeLine::factory()
{
    return [this](const QString &path) { return std::make_unique<FakePort>(this, path); };
}

QByteArray FakeLine::bodyFor(quint32 responseId, int answerNumber)
{
    // A negative length from bodyLength becomes an empty body.
    QByteArray body(qMax(bodyLength(responseId), 0), '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(answerNumber * 37 + i);
    return body;
}

void FakeLine::portOpened(FakePort *port)
{
    m_port = port;
    // A fresh decoder makes sure that a partial frame left from an earlier port cannot join the
    // new port's bytes.
    m_decoder = FrameDecoder(FrameDecoder::Accept::Requests);
    m_outgoing.clear();
    m_atOnce.clear();
}

void FakeLine::portClosed(FakePort *port)
{
    if (m_port == port)
        m_port = nullptr;
}

void FakeLine::received(const QByteArray &bytes)
{
    for (char byte : bytes) {
        if (!m_decoder.decodeByte(quint8(byte)) || !m_decoder.delivery().ready)
            continue;
        // Clearing ready makes sure the same delivery is not taken again on the next byte.
        m_decoder.delivery().ready = false;
        const quint32 request = m_decoder.delivery().id;
        requests.append(request);
        if (!answering)
            continue;
        // The answer number is the count of answers sent over the line's whole life, across ports,
        // so noiseBefore keys count from 0.
        const int number = answerIds.size();
        const quint32 response = responseId(request);
        const QByteArray body = bodyFor(response, number);
        const QByteArray frame = buildFrame(response, body.constData());
        // A noisy answer goes to m_atOnce as one block, which bypasses burst splitting.
        if (noiseBefore.contains(number))
            m_atOnce += noiseBefore.value(number) + frame;
        else
            m_outgoing += frame;
        answerIds.append(response);
        answerBodies.append(body);
        answerBytes += frame.size();
    }
}

void FakeLine::sendBurst()
{
    if (!m_port || !m_port->isOpen())
        return;
    // Pending at-once data takes a whole tick: it arrives in one piece, and bursts resume on the
    // next tick.
    if (!m_atOnce.isEmpty()) {
        QByteArray all;
        all.swap(m_atOnce);
        m_port->arrive(all);
        return;
    }
    if (m_outgoing.isEmpty())
        return;
    // Example: with 2500 bytes queued and burstBytes 1024, the answers arrive as 1024, 1024 and
    // 452 bytes over three ticks.
    const QByteArray burst = m_outgoing.left(burstBytes);
    m_outgoing.remove(0, burst.size());
    m_port->arrive(burst);
}
