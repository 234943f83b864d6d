/*
 * Gives the float tweener its curves by family and mode number. Each curve class is wrapped in a
 * constant object, GetEasing picks the object from a table, and Ease chooses the method by mode.
 */
#include "sources/opal/Animation/tweener/TweenEasing.h"

namespace Tween {

namespace {

template <class C>
class Family : public Easing {
public:
    float EaseIn(float t, float b, float e, float d) const override { return C::In(t, b, e, d); }
    float EaseOut(float t, float b, float e, float d) const override { return C::Out(t, b, e, d); }
    float EaseInOut(float t, float b, float e, float d) const override { return C::InOut(t, b, e, d); }
};

const Family<Linear> kLinear;
const Family<Sine> kSine;
const Family<Quint> kQuint;
const Family<Quart> kQuart;
const Family<Quad> kQuad;
const Family<Expo> kExpo;
const Family<Elastic> kElastic;
const Family<Cubic> kCubic;
const Family<Circ> kCirc;
const Family<Bounce> kBounce;
const Family<Back> kBack;

// Ordered by family number. There is no entry for STEP, so family 11 yields null and Ease holds
// the value at begin.
const Easing* const kFamilies[kFamilyCount] = {&kLinear,  &kSine,  &kQuint, &kQuart,  &kQuad, &kExpo,
                                               &kElastic, &kCubic, &kCirc,  &kBounce, &kBack};

}  // namespace

const Easing* GetEasing(int family)
{
    return family >= 0 && family < kFamilyCount ? kFamilies[family] : nullptr;
}

float Ease(int family, int mode, float t, float begin, float end, float duration)
{
    const Easing* e = GetEasing(family);
    if (e == nullptr)
        return begin;
    // Modes count from 0 for in, whereas EaseType has EASE_IN as 1, so the two numberings cannot
    // be exchanged: an EaseType of 1 would run the out curve here.
    switch (mode) {
    case kIn: return e->EaseIn(t, begin, end, duration);
    case kOut: return e->EaseOut(t, begin, end, duration);
    case kInOut: return e->EaseInOut(t, begin, end, duration);
    default: return begin;
    }
}

}  // namespace Tween
