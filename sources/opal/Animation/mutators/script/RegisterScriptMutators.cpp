/*
 * Builds the creators that tie the three script mutator types to their document names. As
 * function-local statics they are constructed on the first call; later calls change nothing.
 */
#include "sources/opal/Animation/mutators/script/RegisterScriptMutators.h"

#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/Animation/mutators/script/MutatorDelegate.h"
#include "sources/opal/Animation/mutators/script/MutatorScript.h"

namespace OpalAnimation {

void RegisterScriptMutators()
{
    static const CMutatorConcreteCreator<MutatorScript> script("runScript");
    static const CMutatorConcreteCreator<MutatorDelegate> delegate("mutDelegate");
    static const CMutatorConcreteCreator<MutatorTweenDelegate> tween("tweenDelegate");
}

}  // namespace OpalAnimation
