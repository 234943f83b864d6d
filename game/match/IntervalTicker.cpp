/*
 * Saves up frame time and spends it in whole periods: with a period of 1, two advances of 0.6 give
 * one tick and carry about 0.2 over.
 */
#include "game/match/IntervalTicker.h"

void IntervalTicker::Reset()
{
    m_count = 0;
    m_accumulated = 0.0f;
}

void IntervalTicker::Advance(float dt, const std::function<void(int)>& onTick)
{
    // Written as a negated test so that a NaN period returns here too.
    if (!(m_period > 0.0f))
        return;
    m_accumulated += dt;
    while (m_accumulated >= m_period) {
        ++m_count;
        if (onTick)
            onTick(m_count);
        m_accumulated -= m_period;
    }
}
