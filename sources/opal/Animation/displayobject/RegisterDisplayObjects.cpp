/*
 * Registers the plain node class through a function-local static, so only the first call
 * constructs its creator.
 */
#include "sources/opal/Animation/displayobject/RegisterDisplayObjects.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

void RegisterAnimationDisplayObjects()
{
    static const CDisplayObjectConcreteCreator<DisplayObject> displayObject("DisplayObject", 0);
}

}  // namespace OpalAnimation
