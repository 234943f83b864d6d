/*
 * Picks the manager whose clock a timing mutator uses, falling back to the mutator's holder also
 * when the bound object has no manager.
 */
#include "sources/opal/Animation/mutators/framework/TimingClock.h"

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/Mutator.h"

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
