/*
 * Resolves a family and curve number once, in Set, into an object pointer and a member function
 * pointer, so that Ease is a single indirect call.
 */
#include "sources/opal/Animation/tweener/EasingFuncWrapper.h"

namespace OpalTweener {

EasingFuncWrapper::EasingFuncWrapper() : EasingFuncWrapper(LINEAR, EASE_NONE) {}

EasingFuncWrapper::EasingFuncWrapper(int func, int type)
{
    Set(func, type);
}

EasingFuncWrapper::~EasingFuncWrapper()
{
    m_family = nullptr;
    m_curve = nullptr;
}

void EasingFuncWrapper::Set(int func, int type)
{
    // In EaseType order: type 2 selects EaseOut.
    static constexpr Curve kCurves[kEaseTypeCount] = {&Easing::EaseNone, &Easing::EaseIn, &Easing::EaseOut,
                                                      &Easing::EaseInOut};
    m_family = GetEasing(func);
    m_curve = type >= 0 && type < kEaseTypeCount ? kCurves[type] : nullptr;
}

float EasingFuncWrapper::Ease(float t, float begin, float end, float duration) const
{
    // Both halves must be bound: func 3 with type 7 finds a family but no curve, and the result is
    // 0.
    return IsSet() ? (m_family->*m_curve)(t, begin, end, duration) : 0.0f;
}

}  // namespace OpalTweener
