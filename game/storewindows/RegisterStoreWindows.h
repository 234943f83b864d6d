#pragma once

// Gives the store's dialogs their window classes (see
// game/windows/WindowMakers.h): "WindowStoreCoins", "WindowHeartsBuy",
// "WindowHeartsShare", "WindowHeartsShareWithTimer", "WindowIslandClosed",
// "WindowIslandOpened", "WindowStoreBonus", "WindowBonusAdvice",
// "WindowNoCoins", "WindowNoStars" and "WindowSale". Once, at start-up.
void RegisterStoreWindows();
