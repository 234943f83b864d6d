#pragma once

// Registers "PanelCoins", "PanelHearts", "PanelStars" and "PanelIsland" with
// the display-object factory (priority 0).
void RegisterPanels();
