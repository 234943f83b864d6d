/*
 * Makes the skeletal display object and mutators available under their document names. The
 * creators are function-local statics, so the first call constructs them, later calls skip them,
 * and they last until the program exits.
 */
#include "sources/opal/Animation/spine/RegisterSpine.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/Animation/spine/MutatorSpineLoop.h"
#include "sources/opal/Animation/spine/SpineBoneMutator.h"
#include "sources/opal/Animation/spine/SpineMovie.h"

namespace OpalAnimation {

void RegisterSpineClasses()
{
    static const CDisplayObjectConcreteCreator<SpineMovie> movie("SpineMovie", 0);
    static const CMutatorConcreteCreator<MutatorSpineLoop> loop("mutSpineLoop");
    static const CMutatorConcreteCreator<SpineBoneMutatorDelegate> delegate("mutSpineDelegate");
}

}  // namespace OpalAnimation
