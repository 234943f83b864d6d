#pragma once

// One movement of a float run by ValueTweener.

#include <functional>

// The phase passed to a tween's callback.
enum ValueTweenPhase : int { kTweenStart = 0, kTweenStep = 1, kTweenEnd = 2 };

struct ValueTween {
    using Callback = std::function<void(int phase, float value)>;

    float* target = nullptr;  // written on every step; null for a free value; not owned
    float current = 0.0f;     // as of the last step
    float end = 0.0f;
    float start = 0.0f;
    int family = 0;  // Tween family 0..10
    int mode = 0;    // 0 in, 1 out, 2 in-out
    float duration = 0.0f;
    float elapsed = 0.0f;  // first of the delay, then of the movement
    bool started = false;  // the start has been announced
    float delay = 0.0f;
    bool active = false;  // the delay is over
    Callback callback;
    unsigned id = 0;  // tells tweens apart while callbacks change the list
};
