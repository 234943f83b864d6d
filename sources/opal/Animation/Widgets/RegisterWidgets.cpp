/*
 * Registers the plain Widget class by name; its static creator is built on the first call only.
 */
#include "sources/opal/Animation/Widgets/RegisterWidgets.h"

#include "sources/opal/Animation/DisplayObject/DisplayObjectCreator.h"
#include "sources/opal/Animation/Widgets/Widget.h"

namespace Opal {

void RegisterWidgets()
{
    static const OpalAnimation::CDisplayObjectConcreteCreator<Widget> widget("Widget", 0);
}

}  // namespace Opal
