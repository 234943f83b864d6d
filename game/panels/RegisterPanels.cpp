/*
 * Registers the panel types by constructing function-local statics: the first call builds the
 * creators, they live until the program ends, and later calls build nothing more.
 */
#include "game/panels/RegisterPanels.h"

#include "game/panels/PanelCounts.h"
#include "game/panels/PanelHearts.h"
#include "game/panels/PanelIsland.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

void RegisterPanels()
{
    static const OpalAnimation::CDisplayObjectConcreteCreator<PanelCoins> coins("PanelCoins", 0);
    static const OpalAnimation::CDisplayObjectConcreteCreator<PanelHearts> hearts("PanelHearts", 0);
    static const OpalAnimation::CDisplayObjectConcreteCreator<PanelStars> stars("PanelStars", 0);
    static const OpalAnimation::CDisplayObjectConcreteCreator<PanelIsland> island("PanelIsland", 0);
}
