#pragma once

// The ground over one cell: earth of levels 1..3, solid stone (4), lava or
// earth hiding gold or a bonus brick. While it covers a cell the brick under
// it cannot move, match or fall. Breaking takes 0.5 s, during which the cell
// stays blocked (the blocking level) although the plain level is already 0.

#include <cstdint>

namespace GroundFlag {
enum : int32_t {
    BuriedBonus = 2,
    Gold = 4,
    Lava = 8,
};
}  // namespace GroundFlag

class MatchGround {
public:
    static constexpr float kBreakSeconds = 0.5f;

    // A buried bonus is recorded when the brick under the ground (no box, no
    // sack) is a bonus that shows through the ground (kinds 20..27).
    void Set(int32_t level, int32_t flags, int32_t brickKind, int32_t brickFlags, int32_t brickSack);
    int32_t GetLevel(bool blocking) const { return blocking && m_breaking ? m_blockingLevel : m_level; }
    void SetLevel(int32_t level) { m_level = m_blockingLevel = level; }
    int32_t GetFlags() const { return m_flags; }
    void ClearFlag(int32_t bit) { m_flags &= ~bit; }
    bool IsBreaking() const { return m_breaking; }
    float GetBreakTime() const { return m_breakTime; }
    // Seconds since set-up; drives the glints.
    float GetClock() const { return m_clock; }
    // Only while standing.
    void StartBreak();
    void Update(float dt)
    {
        m_clock += dt;
        if (m_breaking)
            AdvanceBreak(dt);
    }

private:
    void AdvanceBreak(float dt);

    bool m_breaking = false;
    int32_t m_level = 0;
    int32_t m_blockingLevel = 0;
    int32_t m_flags = 0;
    float m_breakTime = 0.0f;
    float m_clock = 0.0f;
};
