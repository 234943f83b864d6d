/*
 * Runs a list of float tweens, advanced together by Update. Append puts each new tween at the back
 * with a rising id; Update walks the list, counts down delays, sends notices, eases values and
 * erases finished tweens. Listeners and callbacks may change the list in the middle of that walk,
 * so Update copies what it needs before each notice and finds its tween again by id afterwards. A
 * target is a raw pointer, so it must outlive its tween or be taken out with RemoveTween first.
 */
#include "sources/opal/Animation/tweener/ValueTweener.h"

#include <algorithm>
#include <utility>

#include "sources/opal/Animation/tweener/TweenEasing.h"

void ValueTweener::TweenTo(float* target, float end, float duration, int family, int mode, float delay,
                           ValueTween::Callback callback)
{
    // This start holds for an undelayed tween; with a delay, Update reads the target again when
    // the delay ends.
    const float start = target != nullptr ? *target : 0.0f;
    Append(target, start, end, duration, family, mode, delay, std::move(callback));
}

void ValueTweener::TweenValue(float start, float end, float duration, int family, int mode, float delay,
                              ValueTween::Callback callback)
{
    Append(nullptr, start, end, duration, family, mode, delay, std::move(callback));
}

void ValueTweener::Append(float* target, float start, float end, float duration, int family, int mode, float delay,
                          ValueTween::Callback callback)
{
    ValueTween t;
    t.target = target;
    t.start = t.current = start;
    t.end = end;
    t.duration = duration;
    t.family = family;
    t.mode = mode;
    t.delay = delay;
    // A zero or negative delay skips the waiting stage, so the first Update already announces and
    // moves the tween.
    t.active = delay <= 0.0f;
    t.callback = std::move(callback);
    // Ids rise in list order. Update relies on this to stop at the first tween added during its
    // own run.
    t.id = m_nextId++;
    m_tweens.push_back(std::move(t));
}

bool ValueTweener::Relocate(unsigned id, int& index) const
{
    // The usual case, where nothing moved. The bounds test is needed because removals may have
    // left the index past the end.
    if (index < static_cast<int>(m_tweens.size()) && m_tweens[index].id == id)
        return true;
    for (int i = 0; i < static_cast<int>(m_tweens.size()); ++i)
        if (m_tweens[i].id == id) {
            index = i;
            return true;
        }
    return false;
}

void ValueTweener::Notify(Notice notice, float* target)
{
    m_notifying = true;
    // The size is read again on every pass because a listener may add another, which is then told
    // in this same round. Removed listeners become null instead of being erased, so the positions
    // do not shift.
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        ValueTweenerListener* l = m_listeners[i];
        if (l == nullptr)
            continue;
        switch (notice) {
        case Notice::Start: l->OnTweenStart(target); break;
        case Notice::Step: l->OnTweenStep(target); break;
        case Notice::End: l->OnTweenEnd(target); break;
        }
    }
    m_notifying = false;
    std::erase(m_listeners, nullptr);
}

bool ValueTweener::Update(float dt)
{
    bool moved = false;
    // Tweens appended by callbacks wait for the next update.
    const unsigned firstNew = m_nextId;
    int i = 0;
    while (i < static_cast<int>(m_tweens.size())) {
        const unsigned id = m_tweens[i].id;
        if (id >= firstNew)
            break;
        if (!m_tweens[i].started && m_tweens[i].active) {
            float* target = m_tweens[i].target;
            const float value = m_tweens[i].current;
            // A copy, because the callback may remove its own tween or grow the list, either of
            // which would destroy the stored function while it runs.
            ValueTween::Callback cb = m_tweens[i].callback;
            Notify(Notice::Start, target);
            if (cb)
                cb(kTweenStart, value);
            if (!Relocate(id, i))
                continue;  // removed by a notice; what followed it moved up
            // The step notice below follows at once, so the first active update reports both the
            // start and a step, each with the starting value.
            m_tweens[i].started = true;
        }
        if (m_tweens[i].started) {
            float* target = m_tweens[i].target;
            const float value = m_tweens[i].current;
            ValueTween::Callback cb = m_tweens[i].callback;
            Notify(Notice::Step, target);
            if (cb)
                cb(kTweenStep, value);
            if (!Relocate(id, i))
                continue;
        }
        // Taken only after the notices, since a callback that adds a tween can reallocate the list
        // and leave an earlier reference dangling.
        ValueTween& t = m_tweens[i];
        t.elapsed += dt;
        if (t.active) {
            moved = true;
            // With duration 1 and dt 0.4, elapsed runs 0.4, 0.8, 1.2: two eased values, then the
            // end. A duration of 0 ends in the first active update.
            if (t.elapsed < t.duration) {
                t.current = Tween::Ease(t.family, t.mode, t.elapsed, t.start, t.end, t.duration);
                if (t.target != nullptr)
                    *t.target = t.current;
                ++i;
                continue;
            }
            // Moved out and erased before the end is told, so a callback can start a follow-up
            // tween on the same target without finding the finished one in the list.
            ValueTween done = std::move(t);
            done.current = done.end;
            if (done.target != nullptr)
                *done.target = done.end;
            m_tweens.erase(m_tweens.begin() + i);
            Notify(Notice::End, done.target);
            if (done.callback)
                done.callback(kTweenEnd, done.end);
            // Callbacks may have removed tweens before this one.
            i = std::min(i, static_cast<int>(m_tweens.size()));
            continue;
        }
        // The delay must be exceeded, not just reached: with delay 0.5 and dt 0.25 the tween
        // becomes active in the third update and is announced in the fourth.
        if (t.elapsed > t.delay) {
            // The time past the delay is dropped; the movement starts from
            // wherever the variable is now.
            t.active = true;
            t.elapsed = 0.0f;
            if (t.target != nullptr)
                t.start = t.current = *t.target;
        }
        ++i;
    }
    return moved;
}

bool ValueTweener::IsTweening(const float* target) const
{
    return std::any_of(m_tweens.begin(), m_tweens.end(), [&](const ValueTween& t) { return t.target == target; });
}

void ValueTweener::RemoveTween(const float* target)
{
    // Only the first match goes; other tweens of the target keep running. A null target matches
    // the first free-value tween, as those store null.
    auto it = std::find_if(m_tweens.begin(), m_tweens.end(), [&](const ValueTween& t) { return t.target == target; });
    if (it != m_tweens.end())
        m_tweens.erase(it);
}

void ValueTweener::Clear()
{
    m_tweens.clear();
}

void ValueTweener::AddListener(ValueTweenerListener* listener)
{
    if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void ValueTweener::RemoveListener(ValueTweenerListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return;
    if (m_notifying)
        *it = nullptr;  // compacted when the notice is over
    else
        m_listeners.erase(it);
}
