#pragma once

// The curve set of the float tweener: families 0..10 (numbered as EaseFunc,
// without STEP), each with three curves chosen by mode 0 in, 1 out, 2 in-out.
// Same formulas as the mutators' set, except that Sine and Elastic use the
// fast sine. Board effects call the curves directly, e.g. Tween::Quad::Out.

#include "sources/opal/Animation/tweener/EaseCurves.h"

namespace Tween {

using Linear = OpalTweener::Curves::Linear;
using Sine = OpalTweener::Curves::Sine<OpalTweener::Curves::FastTrig>;
using Quint = OpalTweener::Curves::Quint;
using Quart = OpalTweener::Curves::Quart;
using Quad = OpalTweener::Curves::Quad;
using Expo = OpalTweener::Curves::Expo;
using Elastic = OpalTweener::Curves::Elastic<OpalTweener::Curves::FastTrig>;
using Cubic = OpalTweener::Curves::Cubic;
using Circ = OpalTweener::Curves::Circ;
using Bounce = OpalTweener::Curves::Bounce;
using Back = OpalTweener::Curves::Back;

constexpr int kFamilyCount = 11;
enum Mode : int { kIn = 0, kOut = 1, kInOut = 2 };

class Easing {
public:
    virtual ~Easing() = default;
    virtual float EaseIn(float t, float begin, float end, float duration) const = 0;
    virtual float EaseOut(float t, float begin, float end, float duration) const = 0;
    virtual float EaseInOut(float t, float begin, float end, float duration) const = 0;
};

// The family of a number 0..10; null for any other number.
const Easing* GetEasing(int family);

// The value of the family's curve for the mode; `begin` for a mode or family
// outside the tables.
float Ease(int family, int mode, float t, float begin, float end, float duration);

}  // namespace Tween
