#include "engine/window/KFrameTiming.h"

#include <algorithm>
#include <iterator>

void KFrameTiming::reset()
{
    m_lastFlip = -1;
    m_count = 0;
    m_mean = 0.0;
    m_lastDuration = 0;
    std::fill(std::begin(m_ring), std::end(m_ring), 0.0);
}

int32_t KFrameTiming::elapsedSinceLastFlip(uint32_t nowMs) const
{
    if (m_lastFlip < 0)
        return 0;
    // The clock is a wrapping 32-bit count: the signed difference is the
    // elapsed time across a wrap too, and negative if it ever went back.
    auto elapsed = static_cast<int32_t>(nowMs - static_cast<uint32_t>(m_lastFlip));
    return std::clamp(elapsed, 0, kMaxDurationMs);
}

void KFrameTiming::recordFlip(uint32_t nowMs)
{
    const int32_t duration = elapsedSinceLastFlip(nowMs);
    m_lastFlip = nowMs;
    m_lastDuration = duration;

    std::copy(m_ring + 1, m_ring + kRingSize, m_ring);
    m_ring[kRingSize - 1] = duration;
    m_count = std::min(m_count + 1, kRingSize);
    double sum = 0.0;
    for (int i = kRingSize - m_count; i < kRingSize; ++i)
        sum += m_ring[i];
    m_mean = sum / m_count;
}

double KFrameTiming::getFrameDuration() const
{
    return m_mean > 0.0 ? m_mean : 1000.0 / 60.0;
}
