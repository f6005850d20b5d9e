#pragma once

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

#include <random>

// Line and device faults for reliability tests. Every random choice comes from one generator seeded
// by `seed`, drawn once per response in request order, so a run with the same seed and the same
// requests makes the same choices.
class SimFaults
{
public:
    // What happens to one response.
    struct Decision {
        bool drop = false;
        bool corrupt = false;
        int corruptBit = 0; // bit index into the unstuffed id + body + checksum
    };

    void setSeed(quint32 seed);
    quint32 seed() const { return m_seed; }

    // Fractions 0..1 of responses that are lost or arrive with one flipped bit.
    void setDropFraction(double fraction) { m_dropFraction = fraction; }
    double dropFraction() const { return m_dropFraction; }
    void setCorruptFraction(double fraction) { m_corruptFraction = fraction; }
    double corruptFraction() const { return m_corruptFraction; }

    // Extra latency added to every response.
    void setDelayMs(int ms) { m_delayMs = ms; }
    int delayMs() const { return m_delayMs; }

    // Answer `requestId` with a failure result (its response must carry a result record).
    void setFailure(quint32 requestId, quint32 result);
    void clearFailure(quint32 requestId) { m_failures.remove(requestId); }
    void clearFailures() { m_failures.clear(); }
    // The failure result to answer for `requestId`, or 0.
    quint32 failureFor(quint32 requestId) const { return m_failures.value(requestId, 0); }
    const QMap<quint32, quint32> &failures() const { return m_failures; }

    // Draws the fate of the next response of `frameBits` bits.
    Decision decide(int frameBits);

    // The wire frame with bit `bit` of its unstuffed payload flipped after the checksum was computed.
    static QByteArray flipBit(const QByteArray &wireFrame, int bit);

private:
    quint32 m_seed = 1;
    std::mt19937 m_random{1};
    double m_dropFraction = 0;
    double m_corruptFraction = 0;
    int m_delayMs = 0;
    QMap<quint32, quint32> m_failures;
};
