/*
 * Runs a butterfly's wing clock and eases its speed, amplitude and swing between modes. Update
 * compares the requested mode with the current one, lets StartMode queue up to two eases on a
 * change, and StepEases then moves the three values along.
 */
#include "game/board/ButterflyWings.h"

#include <algorithm>

namespace {

constexpr float kModeEase = 0.2f;
constexpr float kFlutterEase = 0.05f;
constexpr float kFlutterHold = 0.2f;

}  // namespace

// Seed 0 is replaced by 1, so both give the same wings.
ButterflyWings::ButterflyWings(uint32_t seed) : m_random(seed != 0u ? seed : 1u)
{
    m_clock = Random(0.0f, 100.0f);
}

float ButterflyWings::Random(float a, float b)
{
    // A small linear congruential step: the spread of a wing beat needs no
    // better, and it keeps the game's generators untouched.
    m_random = m_random * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, which keeps u below 1.
    const float u = float(m_random >> 8) / float(1u << 24);
    return a + (b - a) * u;
}

void ButterflyWings::Reset()
{
    m_baseSpeed = Random(2.8f, 3.2f);
    m_baseAmplitude = kBaseAmplitude * Random(1.05f, 1.1f);
    m_values = {m_baseSpeed, m_baseAmplitude, 1.0f};
    // Setting both modes together keeps the next update from starting an ease.
    requestedMode = m_mode = ButterflyMode::Calm;
    m_hoverX = m_hoverY = 0.0f;
    m_stageCount = 0;
}

void ButterflyWings::Ease(const Values& to, float duration, float delay)
{
    if (m_stageCount >= int(m_stages.size()))
        return;
    Stage& s = m_stages[size_t(m_stageCount++)];
    s = Stage{};
    s.delay = delay;
    s.duration = duration;
    s.to = to;
}

void ButterflyWings::StartMode(int mode)
{
    // A new mode replaces the eases still waiting or running.
    m_stageCount = 0;
    const Values calm{m_baseSpeed, m_baseAmplitude, 1.0f};
    switch (mode) {
    case ButterflyMode::Calm: Ease(calm, kModeEase, 0.0f); break;
    case ButterflyMode::Trapped: Ease({30.0f, 0.25f, 0.0f}, kModeEase, 0.0f); break;
    case ButterflyMode::Flying: Ease({50.0f, 0.3f, 0.0f}, kModeEase, 0.0f); break;
    case ButterflyMode::Flutter:
        Ease({45.0f, 0.2f, 0.0f}, kFlutterEase, 0.0f);
        // Waits 0.25 s and runs 0.2 s, so the burst ends after 0.45 s.
        Ease(calm, kModeEase, kFlutterEase + kFlutterHold);
        // Update copies this into the current mode straight after, so the following update sees no
        // change and doesn't clear the two stages.
        requestedMode = ButterflyMode::Calm;
        break;
    default: break;
    }
}

void ButterflyWings::StepEases(float dt)
{
    // Both stages count their time together, as tweens of one tweener do;
    // a finished stage leaves the list.
    for (int i = 0; i < m_stageCount;) {
        Stage& s = m_stages[size_t(i)];
        s.elapsed += dt;
        if (s.elapsed < s.delay) {
            ++i;
            continue;
        }
        if (!s.started) {
            s.started = true;
            // Taken when the delay ends, so the calm ease sets out from what the burst reached:
            // from speed 45 to 3, a quarter of the way is 34.5.
            s.from = m_values;
        }
        const float t = s.duration > 0.0f ? std::min((s.elapsed - s.delay) / s.duration, 1.0f) : 1.0f;
        for (size_t k = 0; k < m_values.size(); ++k)
            m_values[k] = s.from[k] + (s.to[k] - s.from[k]) * t;
        if (t < 1.0f) {
            ++i;
            continue;
        }
        // The next stage slides into slot i, so i stays put and that stage still gets this step's
        // time.
        for (int j = i + 1; j < m_stageCount; ++j)
            m_stages[size_t(j - 1)] = m_stages[size_t(j)];
        --m_stageCount;
    }
}

void ButterflyWings::Update(float dt, bool moving)
{
    m_clock += dt * m_values[kSpeed];
    if (requestedMode != m_mode) {
        StartMode(requestedMode);
        m_mode = requestedMode;
    }
    if (m_mode == ButterflyMode::Trapped && moving) {
        // The mode check above has already run, so the ease to calm starts at the next update; the
        // jitter below stops at once.
        requestedMode = ButterflyMode::Calm;
        m_hoverX = m_hoverY = 0.0f;
    }
    // New offsets come only when the clock's hundredths are even: 12.345 gives 1234 and draws,
    // 12.355 gives 1235 and keeps the old ones.
    if (requestedMode == ButterflyMode::Trapped && int(m_clock * 100.0f) % 2 == 0) {
        m_hoverX = Random(-2.0f, 0.0f);
        m_hoverY = Random(-2.0f, 0.0f);
    }
    StepEases(dt);
}
