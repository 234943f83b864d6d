#pragma once

// The frame-duration average of the game window: the last 8 frame durations
// and their mean since the last reset.

#include <cstdint>

class KFrameTiming {
public:
    static constexpr int kRingSize = 8;
    static constexpr int32_t kMaxDurationMs = 2000;

    // Forgets the last flip and the samples.
    void reset();
    // Records a flip at `nowMs`: the duration is 0 for the first flip after a
    // reset, else the time since the previous flip clamped to 0-2000 ms.
    void recordFlip(uint32_t nowMs);
    // The mean duration in milliseconds; 16.666666666666668 while it is not
    // positive.
    double getFrameDuration() const;
    // Milliseconds from the previous flip to `nowMs` (0 without one), clamped
    // like a duration.
    int32_t elapsedSinceLastFlip(uint32_t nowMs) const;
    // Milliseconds since the previous flip as last recorded (0 for the first).
    int32_t lastDuration() const { return m_lastDuration; }
    int sampleCount() const { return m_count; }

private:
    int64_t m_lastFlip = -1;
    double m_ring[kRingSize] = {};
    int m_count = 0;
    double m_mean = 0.0;
    int32_t m_lastDuration = 0;
};
