#include "sources/opal/Animation/spine/RegisterSpine.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/spine/SpineMovie.h"

namespace OpalAnimation {

void RegisterSpineClasses()
{
    static const CDisplayObjectConcreteCreator<SpineMovie> movie("SpineMovie", 0);
}

}  // namespace OpalAnimation
