#pragma once

// The town's windows, each a WindowBase on the screen with its dialog from
// the screen's library, filled here: "WindowNoStars" (owned/needed stars in
// "textStars"), "WindowNewBonus" (the tool's picture: of the children tagged
// "bonus" only the one named after the tool shows), "WindowTownCompleted"
// (the reward in "textCoins") and "WindowIslandOpened" (the island's name in
// "LabelIslandName"). They stand in for the windows' own classes
// (WindowNoStars, WindowStoreBonus, WindowNewIsland) until those are on
// main.
//
// Each answers the window, prepared but not shown, or none when the library
// has no such dialog (the window is gone then). Update thread only.

#include "engine/system/KString.h"

namespace Opal {
class ScreenWidget;
}

class WindowController;

WindowController* OpenNoStarsWindow(Opal::ScreenWidget* screen, int owned, int needed);
WindowController* OpenNewBonusWindow(Opal::ScreenWidget* screen, const KString& tool);
WindowController* OpenTownCompletedWindow(Opal::ScreenWidget* screen, int reward);
WindowController* OpenIslandOpenedWindow(Opal::ScreenWidget* screen, const KString& islandName);

// Holds the dialog back for `seconds` (transparent, its show lists behind a
// wait), then shows the window.
void ShowWindowAfter(WindowController* window, float seconds);
