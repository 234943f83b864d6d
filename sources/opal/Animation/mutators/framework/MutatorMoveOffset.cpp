/*
 * Adds an eased offset to an object's position in steps, keeping the share already applied in
 * second so that each update adds only the difference.
 */
#include "sources/opal/Animation/mutators/framework/MutatorMoveOffset.h"

namespace OpalAnimation {

bool MutatorMoveOffset::Start()
{
    if (!MutatorCommon::Start())
        return false;
    second = {0.0f, 0.0f};
    // Zero is the value an empty formula leaves, meaning no movement on that axis.
    first = {0.0f, 0.0f};
    EvaluateInto(first);
    if (IsInstant(time)) {
        DisplayObject* object = GetActingTarget();
        object->SetPosition(object->GetPosition(false) + first, false);
        return false;
    }
    return true;
}

int MutatorMoveOffset::Update(float dt)
{
    DisplayObject* object = GetActingTarget();
    if (object == nullptr)
        return kMutatorFinished;  // the named descendant is gone
    Advance(dt);
    const Opal::PointF applied = first * Ease(elapsed, 0.0f, 1.0f, time);
    // For an offset of 100 with 30 applied and a new share of 0.5, x grows by 20.
    object->SetPosition(object->GetPosition(false) - second + applied, false);
    second = applied;
    return elapsed >= time ? kMutatorFinished : kMutatorRunning;
}

}  // namespace OpalAnimation
