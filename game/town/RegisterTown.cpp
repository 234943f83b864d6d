/*
 * Registers the town's controls and its zoom mutator under the names documents use for them. The
 * creators are function statics, so they are built on the first call and later calls reuse them.
 */
#include "game/town/RegisterTown.h"

#include "game/town/BuildingControl.h"
#include "game/town/DockItem.h"
#include "game/town/DockPanel.h"
#include "game/town/MutatorDockItem.h"
#include "game/town/PreviewControl.h"
#include "game/town/TownPrice.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

void RegisterTown()
{
    using OpalAnimation::CDisplayObjectConcreteCreator;
    static const CDisplayObjectConcreteCreator<BuildingControl> building("BuildingControl", 0);
    static const CDisplayObjectConcreteCreator<PreviewControl> preview("PreviewControl", 0);
    static const CDisplayObjectConcreteCreator<DockItem> item("DockItem", 0);
    static const CDisplayObjectConcreteCreator<DockBuilding> dockBuilding("DockBuilding", 0);
    static const CDisplayObjectConcreteCreator<DockPanel> dock("DockPanel", 0);
    static const OpalAnimation::CMutatorConcreteCreator<MutatorDockItem> zoom("mutatorDockItem");
    // Not guarded by a static, so it runs on every call of RegisterTown.
    RegisterTownPrice();
}
