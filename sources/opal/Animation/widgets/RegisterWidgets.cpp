/*
 * Registers Widget through a local static creator, constructed on the first call and kept until
 * exit.
 */
#include "sources/opal/Animation/widgets/RegisterWidgets.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/widgets/Widget.h"

namespace Opal {

void RegisterWidgets()
{
    static const OpalAnimation::CDisplayObjectConcreteCreator<Widget> widget("Widget", 0);
}

}  // namespace Opal
