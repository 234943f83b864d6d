#pragma once

// The cell layer of one board cell: its level (0 no cell, 1 plain, 2..4
// puzzled with level - 1 layers), its flags, its teleport ids and three short
// animations (shimmer 0.5 s, hit 0.4 s, portal pulse 0.2 s).

#include <cstdint>

namespace CellFlag {
enum : int32_t {
    Highlight = 2,
    NoBrick = 4,
    FallerExit = 8,
};
}  // namespace CellFlag

namespace CellAnim {
enum : int32_t {
    Shimmer = 1,
    Hit = 2,
    PortalPulse = 4,
};
}  // namespace CellAnim

class MatchCell {
public:
    void Set(int32_t level, int32_t flags);
    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t level) { m_level = level; }
    int32_t GetFlags() const { return m_flags; }
    int32_t GetTeleportIn() const { return m_teleportIn; }
    int32_t GetTeleportOut() const { return m_teleportOut; }
    void SetTeleport(int32_t in, int32_t out)
    {
        m_teleportIn = in;
        m_teleportOut = out;
    }

    void StartShimmer(float delay);
    // Ignored while a hit runs.
    void StartHit(float delay);
    // Ignored while a pulse runs.
    void StartPortalPulse();
    // Most cells run no animation: those only advance their clock.
    void Update(float dt)
    {
        m_clock += dt;
        if (m_animations != 0)
            AdvanceAnimations(dt);
    }
    int32_t GetAnimations() const { return m_animations; }
    float GetClock() const { return m_clock; }
    // Seconds into one animation (negative during its start delay; 0 when
    // it is not running).
    float GetAnimationTime(int32_t bit) const
    {
        return bit == CellAnim::Shimmer ? m_shimmerTime : bit == CellAnim::Hit ? m_hitTime : m_pulseTime;
    }

private:
    void AdvanceAnimations(float dt);

    int32_t m_level = 0;
    int32_t m_flags = 0;
    int32_t m_teleportIn = 0;
    int32_t m_teleportOut = 0;
    int32_t m_animations = 0;
    float m_clock = 0.0f;
    float m_shimmerTime = 0.0f;
    float m_hitTime = 0.0f;
    float m_pulseTime = 0.0f;
};
