#pragma once

#include <QByteArray>
#include <QtGlobal>

// One direction of an asynchronous serial line: bytes pushed in come out at the line's pace, each
// once its last bit has been sent (8N1: ten bits a byte, 86.8 us at 115200 Bd). A rate of 0 is
// a line without a bit rate: everything comes out at once.
class LinePacer
{
public:
    explicit LinePacer(qint32 baud = 0) : m_byteNs(baud > 0 ? kBitsPerByte * 1000000000LL / baud : 0) {}

    static constexpr qint64 kBitsPerByte = 10;

    bool paced() const { return m_byteNs > 0; }
    qint64 byteNs() const { return m_byteNs; }
    // Bytes handed to the line at `nowNs`; they follow whatever is still being sent.
    void push(const QByteArray &bytes, qint64 nowNs);
    // The bytes that have arrived at the far end by `nowNs`.
    QByteArray take(qint64 nowNs);
    // When the next byte has arrived, or -1 when nothing is on the line.
    qint64 nextDueNs() const { return m_queue.isEmpty() ? -1 : m_nextStartNs + m_byteNs; }
    bool isEmpty() const { return m_queue.isEmpty(); }

private:
    qint64 m_byteNs;
    QByteArray m_queue;
    // When the first byte of the queue began (or begins) to be sent.
    qint64 m_nextStartNs = 0;
};
