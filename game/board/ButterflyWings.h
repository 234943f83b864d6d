#pragma once

// The wings of a butterfly brick: the wing clock, the flap speed and the
// wing amplitude with their base values, the swing of the wing beat, the
// mode the game asks for and the mode shown, the short eases between modes
// and the hover jitter of a trapped butterfly. A brick owns one and updates
// it while it is a butterfly; drawing reads it (the board painter and
// MatchBrickRendererButterfly); an effect that flies a butterfly away keeps
// a copy, which runs on by itself.
//
// Modes: calm (0) flaps at the base speed; trapped (1) beats fast and
// jitters until its brick moves; flutter (2) is a short burst from calm that
// eases back to calm by itself after about 0.4 s; flying (3) beats fastest.
// The game writes the requested mode; the next update starts the eases.
// Random spreads come from the wings' own generator, seeded by the owner,
// so the game's seeded sequences are not disturbed.

#include <array>
#include <cstdint>

namespace ButterflyMode {
enum : int {
    Calm = 0,
    Trapped = 1,
    Flutter = 2,
    Flying = 3,
};
}  // namespace ButterflyMode

class ButterflyWings {
public:
    static constexpr float kBaseSpeed = 3.0f;
    static constexpr float kBaseAmplitude = 0.15f;

    // Base values, modes 0, no hover; the clock anywhere in 0..100 by seed.
    explicit ButterflyWings(uint32_t seed = 1u);

    // A new butterfly colour: base speed 2.8..3.2, base amplitude 0.15 x
    // 1.05..1.1, swing 1, both modes calm, no hover, no eases running.
    void Reset();
    // `moving`: the brick moves or is being removed (neither settled nor
    // held), which lets a trapped butterfly go calm.
    void Update(float dt, bool moving);

    int requestedMode = ButterflyMode::Calm;

    int GetMode() const { return m_mode; }
    float GetClock() const { return m_clock; }
    void SetClock(float clock) { m_clock = clock; }
    float GetSpeed() const { return m_values[kSpeed]; }
    float GetAmplitude() const { return m_values[kAmplitude]; }
    float GetSwing() const { return m_values[kSwing]; }
    float GetBaseSpeed() const { return m_baseSpeed; }
    float GetBaseAmplitude() const { return m_baseAmplitude; }
    float GetHoverX() const { return m_hoverX; }
    float GetHoverY() const { return m_hoverY; }
    bool IsEasing() const { return m_stageCount > 0; }

private:
    enum : int { kSpeed = 0, kAmplitude = 1, kSwing = 2 };
    using Values = std::array<float, 3>;
    // One linear ease of all three values, after a delay, from where they
    // stand when the delay ends.
    struct Stage {
        float delay = 0.0f;
        float duration = 0.0f;
        float elapsed = 0.0f;
        bool started = false;
        Values from{};
        Values to{};
    };

    void StartMode(int mode);
    void Ease(const Values& to, float duration, float delay);
    void StepEases(float dt);
    // Uniform in [a, b].
    float Random(float a, float b);

    float m_clock = 0.0f;
    Values m_values{kBaseSpeed, kBaseAmplitude, 1.0f};
    float m_baseSpeed = kBaseSpeed;
    float m_baseAmplitude = kBaseAmplitude;
    int m_mode = ButterflyMode::Calm;
    float m_hoverX = 0.0f;
    float m_hoverY = 0.0f;
    std::array<Stage, 2> m_stages{};
    int m_stageCount = 0;
    uint32_t m_random;
};
