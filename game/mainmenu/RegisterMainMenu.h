#pragma once

// Registers the main menu's display objects ("IslandItem") with the
// display-object factory (priority 0).
void RegisterMainMenu();
