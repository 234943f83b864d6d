/*
 * Picks the manager a mutator takes its timing from: the target's own unless global is set or
 * there is none, otherwise the one the mutator is bound to.
 */
#include "sources/opal/Animation/Mutators/framework/TimingClock.h"

#include "sources/opal/Animation/DisplayObject/DisplayObject.h"
#include "sources/opal/Animation/Mutators/Mutator.h"

namespace OpalAnimation {

MutatorManager* TimingClock(const Mutator& mutator, bool global)
{
    DisplayObject* object = mutator.GetTarget();
    if (!global && object != nullptr)
        if (MutatorManager* own = object->GetMutatorManager())
            return own;
    return mutator.GetManager();
}

}  // namespace OpalAnimation
