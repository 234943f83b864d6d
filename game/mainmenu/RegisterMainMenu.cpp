#include "game/mainmenu/RegisterMainMenu.h"

#include "game/mainmenu/IslandItem.h"
#include "game/mainmenu/LabelLevel.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

void RegisterMainMenu()
{
    static const OpalAnimation::CDisplayObjectConcreteCreator<IslandItem> island("IslandItem", 0);
    static const OpalAnimation::CDisplayObjectConcreteCreator<LabelLevel> level("LabelLevel", 0);
}
