/*
 * Holds the creator in a function-local static, so only the first call constructs it.
 */
#include "game/mainmenu/RegisterMainMenu.h"

#include "game/mainmenu/IslandItem.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

void RegisterMainMenu()
{
    static const OpalAnimation::CDisplayObjectConcreteCreator<IslandItem> island("IslandItem", 0);
}
