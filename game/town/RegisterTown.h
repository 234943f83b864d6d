#pragma once

// Registers the town's document classes: the display objects
// "BuildingControl", "PreviewControl", "DockItem", "DockBuilding" and
// "DockPanel" (priority 0), the mutator "mutatorDockItem" and the library
// object "TownPrice". Once, at start-up, before any document is read.
void RegisterTown();
