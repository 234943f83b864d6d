#pragma once

// Registers the main menu's display objects ("IslandItem", "LabelLevel") with the
// display-object factory (priority 0).
void RegisterMainMenu();
