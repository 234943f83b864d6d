/*
 * Registers three transitions through function-local statics.
 */
#include "sources/opal/Animation/transitions/RegisterTransitions.h"

#include "sources/opal/Animation/transitions/TransitionFade.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"
#include "sources/opal/Animation/transitions/TransitionSpine.h"
#include "sources/opal/Animation/transitions/TransitionWait.h"

namespace Transitions {

void RegisterTransitions()
{
    // The creators are built on the first call only, which makes later calls harmless, and they
    // live until the program ends.
    static const TTransitionConcreteCreator<TransitionFade> fade("Fade", 0);
    static const TTransitionConcreteCreator<TransitionWait> wait("Wait", 0);
    static const TTransitionConcreteCreator<TransitionPlant> plant("Plant", 0);
}

}  // namespace Transitions
