/*
 * Keeps a cell's level, flags and three timed animations, each a bit with its own clock that runs
 * only while the bit is set.
 */
#include "game/board/MatchCell.h"

void MatchCell::Set(int32_t level, int32_t flags)
{
    m_level = level;
    m_flags = flags;
    m_animations = 0;
}

void MatchCell::StartShimmer(float delay)
{
    // Unlike a hit or a portal pulse, a running shimmer starts again.
    m_animations |= CellAnim::Shimmer;
    m_shimmerTime = -delay;
}

void MatchCell::StartHit(float delay)
{
    if (m_animations & CellAnim::Hit)
        return;
    m_hitTime = -delay;
    m_animations |= CellAnim::Hit;
}

void MatchCell::StartPortalPulse()
{
    if (m_animations & CellAnim::PortalPulse)
        return;
    m_pulseTime = 0.0f;
    m_animations |= CellAnim::PortalPulse;
}

namespace {

// A clock started at -delay counts up through 0, so a hit delayed by 0.1 s ends after 0.5 s.
void Advance(int32_t& animations, int32_t bit, float& time, float dt, float end)
{
    if (!(animations & bit))
        return;
    time += dt;
    if (time >= end) {
        time = 0.0f;
        animations &= ~bit;
    }
}

}  // namespace

void MatchCell::AdvanceAnimations(float dt)
{
    Advance(m_animations, CellAnim::Shimmer, m_shimmerTime, dt, 0.5f);
    Advance(m_animations, CellAnim::Hit, m_hitTime, dt, 0.4f);
    Advance(m_animations, CellAnim::PortalPulse, m_pulseTime, dt, 0.2f);
}
