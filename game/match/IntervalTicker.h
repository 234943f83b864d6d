#pragma once

// Turns variable frame times into numbered ticks of a fixed period, so that
// timers built on it (the board's seconds, hint and shimmer) do not depend on
// the frame rate. The part of a frame below one period carries over to the
// next advance. A period of 0 or less never ticks (it would tick forever).

#include <functional>

class IntervalTicker {
public:
    explicit IntervalTicker(float period) : m_period(period) {}

    // The next tick is number 1 again; the period stays.
    void Reset();
    // Calls `onTick` (which may be empty) with the number of every whole
    // period that dt completes.
    void Advance(float dt, const std::function<void(int)>& onTick);

    int GetCount() const { return m_count; }
    float GetPeriod() const { return m_period; }

private:
    int m_count = 0;
    float m_period;
    float m_accumulated = 0.0f;
};
