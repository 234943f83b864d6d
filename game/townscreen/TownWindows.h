#pragma once

// The town's windows, each on the screen with its dialog from the screen's
// library: the no-stars note ("WindowNoStars", a WindowNoStars telling the
// stars needed against those owned), the new tool ("WindowNewBonus", a
// WindowStoreBonus showing the tool's picture without the "x3" mark), the
// town's reward ("WindowTownCompleted", a WindowBase with the reward in
// "textCoins") and the island just opened ("WindowIslandOpened", a
// WindowNewIsland naming the island and showing its picture).
//
// Each answers the window, prepared but not shown, or none when the library
// has no such dialog (the window is gone then). Update thread only.

#include "engine/system/KString.h"

namespace Opal {
class ScreenWidget;
}

class WindowController;

WindowController* OpenNoStarsWindow(Opal::ScreenWidget* screen, int needed);
WindowController* OpenNewBonusWindow(Opal::ScreenWidget* screen, const KString& tool);
WindowController* OpenTownCompletedWindow(Opal::ScreenWidget* screen, int reward);
WindowController* OpenIslandOpenedWindow(Opal::ScreenWidget* screen, int island);

// Holds the dialog back for `seconds` (transparent, its show lists behind a
// wait), then shows the window.
void ShowWindowAfter(WindowController* window, float seconds);
