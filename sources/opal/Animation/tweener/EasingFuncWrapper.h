#pragma once

// One curve bound by (EaseFunc, EaseType): what mutators and key frames store
// to ease their values. Numbers outside the tables bind nothing and Ease then
// returns 0, so a corrupt number never reads outside the family table.

#include "sources/opal/Animation/tweener/Easing.h"

namespace OpalTweener {

class EasingFuncWrapper {
public:
    // LINEAR, EASE_NONE.
    EasingFuncWrapper();
    EasingFuncWrapper(int func, int type);
    ~EasingFuncWrapper();
    EasingFuncWrapper(const EasingFuncWrapper&) = default;
    EasingFuncWrapper& operator=(const EasingFuncWrapper&) = default;

    void Set(int func, int type);
    bool IsSet() const { return m_family != nullptr && m_curve != nullptr; }
    float Ease(float t, float begin, float end, float duration) const;

private:
    using Curve = float (Easing::*)(float, float, float, float) const;

    const Easing* m_family = nullptr;
    Curve m_curve = nullptr;
};

}  // namespace OpalTweener
