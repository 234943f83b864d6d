/*
 * Moves its target object along a straight line to a fixed point and then reports the arrival.
 * Start must run before Update, as it records the starting point and derives the duration that
 * each step divides by.
 */
#include "game/bonusbutton/MutatorResetCursor.h"

#include <algorithm>
#include <cmath>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/tweener/EaseCurves.h"

MutatorResetCursor::MutatorResetCursor(float targetX, float targetY, Callback onDone)
    : target_x(targetX), target_y(targetY), callback(std::move(onDone))
{}

std::unique_ptr<OpalAnimation::Mutator> MutatorResetCursor::Clone() const
{
    // Only the destination and callback are carried over; the copy gets its starting point and
    // time from its own Start.
    return std::make_unique<MutatorResetCursor>(target_x, target_y, callback);
}

bool MutatorResetCursor::Start()
{
    if (target == nullptr)
        return false;
    const Opal::PointF at = target->GetPosition(false);
    start_x = at.x;
    start_y = at.y;
    elapsed = 0.0f;
    const float distance = std::hypot(target_x - start_x, target_y - start_y);
    // A distance of 300 takes 0.3 s, while 800 would take 0.8 s and is cut to 0.5 s.
    duration = std::min(distance / 1000.0f, kMaxDuration);
    return true;
}

int MutatorResetCursor::Update(float dt)
{
    if (target == nullptr)
        return OpalAnimation::kMutatorFinished;
    // A negative or non-finite step must not run the time backwards.
    if (std::isfinite(dt) && dt > 0.0f)
        elapsed = std::min(elapsed + dt, duration);
    float fraction = 1.0f;
    // An object already at its destination has duration 0; it skips the curve, keeps fraction 1
    // and finishes in the first Update.
    if (duration > 0.0f)
        fraction = OpalTweener::Curves::Back::Out(elapsed, 0.0f, 1.0f, duration);
    target->SetPosition(
        Opal::PointF(start_x + (target_x - start_x) * fraction, start_y + (target_y - start_y) * fraction), false);
    if (elapsed < duration)
        return OpalAnimation::kMutatorRunning;
    // Taken out first: the callback may end the button's drag state.
    Callback done = std::move(callback);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly to keep a
    // further Update from calling it again.
    callback = nullptr;
    if (done)
        done(target);
    return OpalAnimation::kMutatorFinished;
}
