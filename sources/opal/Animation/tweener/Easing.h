#pragma once

// One easing family: its four curves in the order of EaseType (none, in, out,
// in-out), each (t, begin, end, duration) -> value. Families hold no data; the
// program keeps one of each, reached by its EaseFunc number.

#include "sources/opal/Animation/tweener/EaseNames.h"

namespace OpalTweener {

class Easing {
public:
    virtual ~Easing() = default;
    virtual float EaseNone(float t, float begin, float end, float duration) const = 0;
    virtual float EaseIn(float t, float begin, float end, float duration) const = 0;
    virtual float EaseOut(float t, float begin, float end, float duration) const = 0;
    virtual float EaseInOut(float t, float begin, float end, float duration) const = 0;
};

// The family of a number 0..kEaseFuncCount-1; null for any other number.
const Easing* GetEasing(int func);

}  // namespace OpalTweener
