#pragma once

// The town's windows, each on the screen with its dialog from the screen's
// library: the no-stars note ("WindowNoStars", a WindowNoStars telling the
// stars needed against those owned), the new tool ("WindowNewBonus", a
// WindowStoreBonus showing the tool's picture without the "x3" mark), the
// town's reward ("WindowTownCompleted", a WindowBase with the reward in
// "textCoins") and the island just opened ("WindowIslandOpened", a
// WindowNewIsland naming the island and showing its picture).
//
// Each opens and shows its window through OpenWindow with the callbacks and
// show delay of `opening` (the window and its fill step are its own), and
// answers it, or none when it cannot show (the window is gone then) and
// during the computer player's visit ("autoplay_town", logged). Update
// thread only.

#include "engine/system/KString.h"
#include "game/windows/OpenWindow.h"

namespace Opal {
class ScreenWidget;
}

WindowController* OpenNoStarsWindow(Opal::ScreenWidget* screen, int needed, WindowOpening opening = {});
WindowController* OpenNewBonusWindow(Opal::ScreenWidget* screen, const KString& tool, WindowOpening opening = {});
WindowController* OpenTownCompletedWindow(Opal::ScreenWidget* screen, int reward, WindowOpening opening = {});
WindowController* OpenIslandOpenedWindow(Opal::ScreenWidget* screen, int island, WindowOpening opening = {});
