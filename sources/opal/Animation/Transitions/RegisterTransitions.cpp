/*
 * Registers the fade and wait transitions by name through function-local static creators, built on
 * the first call and kept until exit, so repeated calls are harmless.
 */
#include "sources/opal/Animation/Transitions/RegisterTransitions.h"

#include "sources/opal/Animation/Transitions/TransitionFade.h"
#include "sources/opal/Animation/Transitions/TransitionRegistry.h"
#include "sources/opal/Animation/Transitions/TransitionWait.h"

namespace Transitions {

void RegisterTransitions()
{
    static const TTransitionConcreteCreator<TransitionFade> fade("Fade", 0);
    static const TTransitionConcreteCreator<TransitionWait> wait("Wait", 0);
}

}  // namespace Transitions
