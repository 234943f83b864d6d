#pragma once

// Told by a ValueTweener of each tween's start, steps and end, with the
// tween's target (null for a free value). Called on the tweener's thread.

class ValueTweenerListener {
public:
    virtual ~ValueTweenerListener() = default;
    virtual void OnTweenStart(float* target) = 0;
    virtual void OnTweenStep(float* target) = 0;
    virtual void OnTweenEnd(float* target) = 0;
};
