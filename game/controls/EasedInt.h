#pragma once

// An integer eased from a start value to a target with sine in-out easing,
// kept inside limits its owner sets directly (the scroll offsets of grids and
// panels). Advance moves its clock; Step computes the current value and
// answers whether a run was going on (also on the step that ends it). A run
// ends exactly on its target once its time is up, even outside the limits;
// Finish ends it at once on the target clamped into the limits.
#include <cstdint>

struct EasedInt {
    // Owners keep values, limits and steps within +-kRange (Bounded), so
    // that the sum or difference of two never overflows.
    static constexpr int32_t kRange = 1 << 30;
    static int32_t Bounded(int64_t value)
    {
        return static_cast<int32_t>(value < -kRange ? -kRange : (value > kRange ? kRange : value));
    }

    int32_t finished = 1;
    float duration = 0.0f;
    float startTime = 0.0f;
    float clock = 0.0f;
    int32_t startValue = 0;
    int32_t target = 0;
    int32_t delta = 0;
    int32_t upperLimit = 0;
    int32_t lowerLimit = 0;
    int32_t current = 0;

    void Start(int32_t from, int32_t by, float seconds);
    // A new target for the run going on (its start stays).
    void SetTarget(int32_t value);
    // The run ends `extra` seconds from now.
    void Extend(float extra);
    void Finish();
    void Advance(float dt) { clock += dt; }
    bool Step();
    // A run is going on toward that direction's sign (0 counts as its own).
    bool IsMovingToward(int32_t direction) const;
};
