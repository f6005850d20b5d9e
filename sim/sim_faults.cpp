/*
 * Makes random fault choices for each response and corrupts one bit of a framed message. setSeed
 * restarts the generator, so the same seed and settings repeat the same choices. flipBit unstuffs
 * the frame body, flips one bit, then stuffs the body again.
 */
#include "sim/sim_faults.h"

#include "link/frame_codec.h"

void SimFaults::setSeed(quint32 seed)
{
    m_seed = seed;
    m_random.seed(seed);
}

void SimFaults::setFailure(quint32 requestId, quint32 result)
{
    if (result == 0)
        m_failures.remove(requestId);
    else
        m_failures.insert(requestId, result);
}

SimFaults::Decision SimFaults::decide(int frameBits)
{
    Decision decision;
    // Draws only for active faults, always in this order: same settings and seed, same choices.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    if (m_dropFraction > 0)
        decision.drop = unit(m_random) < m_dropFraction;
    if (m_corruptFraction > 0) {
        decision.corrupt = unit(m_random) < m_corruptFraction;
        // The bit is drawn whenever corruption is active, even when no corruption happens, so the
        // number of draws stays fixed. qMax keeps the range valid when frameBits is 0.
        decision.corruptBit = std::uniform_int_distribution<int>(0, qMax(frameBits - 1, 0))(m_random);
    }
    return decision;
}

// Drops the first and last bytes and decodes escapes: '0' becomes kFrameStart, '1' becomes
// kFrameEnd, and anything else becomes kFrameEscape.
QByteArray SimFaults::flipBit(const QByteArray &wireFrame, int bit)
{
    if (wireFrame.size() < 2)
        return wireFrame;
    QByteArray payload;
    payload.reserve(wireFrame.size());
    for (int i = 1; i < wireFrame.size() - 1; ++i) {
        char c = wireFrame.at(i);
        if (c == kFrameEscape && i + 1 < wireFrame.size() - 1) {
            const char code = wireFrame.at(++i);
            c = code == '0' ? kFrameStart : code == '1' ? kFrameEnd : kFrameEscape;
        }
        payload.append(c);
    }
    if (payload.isEmpty())
        return wireFrame;
    // The bit index wraps around the payload: with 10 payload bytes, bit 85 becomes 5, which is
    // bit 5 of byte 0.
    bit %= payload.size() * 8;
    payload[bit / 8] = char(payload.at(bit / 8) ^ (1 << (bit % 8)));

    return stuffFrame(payload);
}
