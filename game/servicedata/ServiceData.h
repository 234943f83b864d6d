#pragma once

// Installs the game's implementations of the interfaces through which the
// services reach the game (services/gamedata): the player profile over the
// profile manager, the level records over BoardStats and LevelInfo, the
// coin prices of GameplayPrices.h and the developer switch of AppSwitches.h.
// The program calls InstallServiceData once at start-up, before the game's
// application object starts; tests that let services work on the real
// profile call the same. The implementations live for the whole process.
// Main thread, before the services run (or after they stopped).

void InstallServiceData();
// Installs none again: the services answer "no profile".
void RemoveServiceData();
