/*
 * Plays one jolt at a time: Start records where the board stands and how far it must lean, and
 * Update recomputes offset and scale from the elapsed time until rest is reached.
 */
#include "game/matchview/BoardShake.h"

#include "sources/opal/Animation/tweener/TweenEasing.h"

float BoardShake::StrengthOf(int bonusId)
{
    switch (bonusId) {
    case 3: return 1.5f;
    case 4: return 2.0f;
    case 5: return 4.0f;
    default: return 0.0f;
    }
}

void BoardShake::Start(Opal::Vector2 towards, float strength)
{
    // Starting from the current values keeps a jolt that interrupts another from jumping.
    m_startOffset = m_offset;
    m_startScale = m_scale;
    m_time = 0.0f;
    // A blast 80 pixels from the middle at strength 4 leans the board 8 pixels.
    m_targetOffset = towards * (strength / 40.0f);
    m_active = true;
}

void BoardShake::Update(float dt)
{
    if (!m_active)
        return;
    m_time += dt;
    const float lean = 0.3f * kDuration;
    if (m_time < lean) {
        m_offset.x = Tween::Sine::Out(m_time, m_startOffset.x, m_targetOffset.x, lean);
        m_offset.y = Tween::Sine::Out(m_time, m_startOffset.y, m_targetOffset.y, lean);
        m_scale = Tween::Sine::Out(m_time, m_startScale, kTargetScale, lean);
    } else if (m_time <= kDuration) {
        const float t = m_time - lean;
        const float back = kDuration - lean;
        m_offset.x = Tween::Sine::Out(t, m_targetOffset.x, 0.0f, back);
        m_offset.y = Tween::Sine::Out(t, m_targetOffset.y, 0.0f, back);
        m_scale = Tween::Sine::Out(t, kTargetScale, 1.0f, back);
    } else {
        // A step can pass the end, so rest is set exactly.
        m_offset = {};
        m_scale = 1.0f;
        m_active = false;
    }
}
