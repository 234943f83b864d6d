/*
 * Eases an object's local position between two points fixed at start, setting it outright on each
 * update.
 */
#include "sources/opal/Animation/mutators/framework/MutatorMoveTo.h"

namespace OpalAnimation {

bool MutatorMoveTo::Start()
{
    if (!MutatorCommon::Start())
        return false;
    DisplayObject* object = GetActingTarget();
    first = object->GetPosition(false);
    // The destination begins as the current position, so a coordinate without a formula stays at
    // its start value.
    second = first;
    EvaluateInto(second);
    if (IsInstant(time)) {
        object->SetPosition(second, false);
        return false;
    }
    return true;
}

int MutatorMoveTo::Update(float dt)
{
    DisplayObject* object = GetActingTarget();
    if (object == nullptr)
        return kMutatorFinished;  // the named descendant is gone
    Advance(dt);
    // From 10 to 50 at a half-way eased value, x is 30.
    object->SetPosition({Ease(elapsed, first.x, second.x, time), Ease(elapsed, first.y, second.y, time)}, false);
    return elapsed >= time ? kMutatorFinished : kMutatorRunning;
}

}  // namespace OpalAnimation
