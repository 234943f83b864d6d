#pragma once

// The board's jolt when a big bomb goes off: the board leans towards the
// blast (an offset of the blast's distance from the board's middle / 40
// times the strength) and shrinks to 98 % by a sine ease-out over the first
// 30 % of 0.35 s, then eases back to rest. A new jolt starts from wherever
// the running one has got to.

#include "engine/math/Vector.h"

class BoardShake {
public:
    static constexpr float kDuration = 0.35f;
    static constexpr float kTargetScale = 0.98f;

    // The strength of a bonus's jolt: 1.5, 2 and 4 for the bombs of ids 3,
    // 4 and 5; 0 (no jolt) for every other id.
    static float StrengthOf(int bonusId);
    // `towards`: the board's middle minus the blast's point, in the board's
    // pixels.
    void Start(Opal::Vector2 towards, float strength);
    void Update(float dt);

    bool IsActive() const { return m_active; }
    Opal::Vector2 GetOffset() const { return m_offset; }
    float GetScale() const { return m_scale; }

private:
    float m_time = 0.0f;
    Opal::Vector2 m_startOffset;
    Opal::Vector2 m_offset;
    Opal::Vector2 m_targetOffset;
    float m_startScale = 1.0f;
    float m_scale = 1.0f;
    bool m_active = false;
};
