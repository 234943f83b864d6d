/*
 * Constructs the creator that pairs the base DisplayObject class with its type name, once, on the
 * first call.
 */
#include "sources/opal/Animation/DisplayObject/RegisterDisplayObjects.h"

#include "sources/opal/Animation/DisplayObject/DisplayObjectCreator.h"

namespace OpalAnimation {

void RegisterAnimationDisplayObjects()
{
    static const CDisplayObjectConcreteCreator<DisplayObject> displayObject("DisplayObject", 0);
}

}  // namespace OpalAnimation
