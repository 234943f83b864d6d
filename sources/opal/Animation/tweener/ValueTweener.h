#pragma once

// Eases floats over time for controls and effects: each tween waits out its
// delay, is announced (callback phase 0, listeners' start), then reports each
// step with the value of the previous update (phase 1) and ends with the end
// value (phase 2), removed in the update in which its time is up. A tween with
// a target writes each new value there, and a delayed one starts from the
// target's value when its delay ends.
//
// Owned by value; a copy is empty (tweens point into their owner). Update
// thread of the owner only. Callbacks and listeners may add and remove tweens:
// a tween added during an update first runs in the next one.

#include <vector>

#include "sources/opal/Animation/tweener/ValueTween.h"
#include "sources/opal/Animation/tweener/ValueTweenerListener.h"

class ValueTweener {
public:
    ValueTweener() = default;
    ValueTweener(const ValueTweener&) {}
    ValueTweener& operator=(const ValueTweener&) { return *this; }

    // Tweens *target from its present value to `end`.
    void TweenTo(float* target, float end, float duration, int family, int mode, float delay,
                 ValueTween::Callback callback = {});
    // Tweens a free value; the callback receives the values.
    void TweenValue(float start, float end, float duration, int family, int mode, float delay,
                    ValueTween::Callback callback = {});
    // True when a tween moved or finished in this update.
    bool Update(float dt);
    bool IsTweening(const float* target) const;
    // Ends the first tween of the target silently.
    void RemoveTween(const float* target);
    // Ends every tween silently.
    void Clear();
    int GetCount() const { return static_cast<int>(m_tweens.size()); }

    // Listeners are not owned; removal is safe while they are told.
    void AddListener(ValueTweenerListener* listener);
    void RemoveListener(ValueTweenerListener* listener);

private:
    enum class Notice { Start, Step, End };

    void Append(float* target, float start, float end, float duration, int family, int mode, float delay,
                ValueTween::Callback callback);
    void Notify(Notice notice, float* target);
    // Moves `index` to the tween with the id after callbacks changed the
    // list; false, with `index` unchanged, when they removed it.
    bool Relocate(unsigned id, int& index) const;

    std::vector<ValueTweenerListener*> m_listeners;
    bool m_notifying = false;
    std::vector<ValueTween> m_tweens;
    unsigned m_nextId = 1;
};
