/*
 * Puts the curve formulas behind the virtual Easing interface and hands them out by number. A
 * template forwards the virtual calls to the static functions of a curve class, with special
 * classes for the linear and step families. One constant object of each family sits in a table
 * that GetEasing indexes, so callers share these objects and must not delete them.
 */
#include "sources/opal/Animation/tweener/Easing.h"

#include "sources/opal/Animation/tweener/EaseCurves.h"

namespace OpalTweener {

namespace {

using Curves::ExactTrig;

// A family whose first curve is the plain interpolation.
template <class C>
class Family : public Easing {
public:
    float EaseNone(float t, float b, float e, float d) const override { return Curves::None(t, b, e, d); }
    float EaseIn(float t, float b, float e, float d) const override { return C::In(t, b, e, d); }
    float EaseOut(float t, float b, float e, float d) const override { return C::Out(t, b, e, d); }
    float EaseInOut(float t, float b, float e, float d) const override { return C::InOut(t, b, e, d); }
};

// Linear uses its guarded line for all four curves.
class LinearFamily : public Family<Curves::Linear> {
public:
    // Without this override the first curve would come from Curves::None, as in the other
    // families, and bypass the guard in Linear::In.
    float EaseNone(float t, float b, float e, float d) const override { return Curves::Linear::In(t, b, e, d); }
};

// All four curves are the same step, so the EaseType chosen makes no difference to this family.
class StepFamily : public Easing {
public:
    float EaseNone(float t, float b, float e, float d) const override { return Curves::Step(t, b, e, d); }
    float EaseIn(float t, float b, float e, float d) const override { return Curves::Step(t, b, e, d); }
    float EaseOut(float t, float b, float e, float d) const override { return Curves::Step(t, b, e, d); }
    float EaseInOut(float t, float b, float e, float d) const override { return Curves::Step(t, b, e, d); }
};

const LinearFamily kLinear;
const Family<Curves::Sine<ExactTrig>> kSine;
const Family<Curves::Quint> kQuint;
const Family<Curves::Quart> kQuart;
const Family<Curves::Quad> kQuad;
const Family<Curves::Expo> kExpo;
const Family<Curves::Elastic<ExactTrig>> kElastic;
const Family<Curves::Cubic> kCubic;
const Family<Curves::Circ> kCirc;
const Family<Curves::Bounce> kBounce;
const Family<Curves::Back> kBack;
const StepFamily kStep;

// Indexed by EaseFunc, so the order must match the enum: entry 6 is ELASTIC and has to be
// kElastic. A new family needs its entry here as well as a name and a larger kEaseFuncCount.
const Easing* const kFamilies[kEaseFuncCount] = {&kLinear,  &kSine,  &kQuint, &kQuart,  &kQuad, &kExpo,
                                                 &kElastic, &kCubic, &kCirc,  &kBounce, &kBack, &kStep};

}  // namespace

const Easing* GetEasing(int func)
{
    return func >= 0 && func < kEaseFuncCount ? kFamilies[func] : nullptr;
}

}  // namespace OpalTweener
