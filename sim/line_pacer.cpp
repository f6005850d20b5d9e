#include "sim/line_pacer.h"

void LinePacer::push(const QByteArray &bytes, qint64 nowNs)
{
    if (bytes.isEmpty())
        return;
    // An idle line starts sending now; a busy one after what it is sending.
    if (m_queue.isEmpty() && m_nextStartNs < nowNs)
        m_nextStartNs = nowNs;
    m_queue += bytes;
}

QByteArray LinePacer::take(qint64 nowNs)
{
    if (!paced()) {
        QByteArray all;
        all.swap(m_queue);
        return all;
    }
    if (m_queue.isEmpty() || nowNs < m_nextStartNs + m_byteNs)
        return {};
    const qint64 arrived = qMin<qint64>(m_queue.size(), (nowNs - m_nextStartNs) / m_byteNs);
    const QByteArray out = m_queue.left(int(arrived));
    m_queue.remove(0, int(arrived));
    m_nextStartNs += arrived * m_byteNs;
    return out;
}
