/*
 * Ties dialog names to factories, so that code which knows a window only by its dialog name still
 * gets the right class. RegisterStoreWindows names the pairs, and the Register template builds the
 * factory for each class.
 */
#include "game/storewindows/RegisterStoreWindows.h"

#include "game/storewindows/WindowBonusOffers.h"
#include "game/storewindows/WindowIslands.h"
#include "game/storewindows/WindowNotEnough.h"
#include "game/storewindows/WindowSale.h"
#include "game/storewindows/WindowStoreCoins.h"
#include "game/storewindows/WindowStoreHearts.h"
#include "game/windows/WindowMakers.h"

namespace {

template <class T>
void Register(const char* dialogName)
{
    // The lambda captures nothing: the class comes from T, and a window made this way starts
    // without a listener.
    RegisterWindowMaker(dialogName, [](Opal::ScreenWidget* owner) -> WindowBase* { return new T(owner, nullptr); });
}

}  // namespace

void RegisterStoreWindows()
{
    Register<WindowStoreCoins>("WindowStoreCoins");
    for (const char* hearts : {"WindowHeartsBuy", "WindowHeartsShare", "WindowHeartsShareWithTimer"})
        Register<WindowStoreHearts>(hearts);
    Register<WindowNoIsland>("WindowIslandClosed");
    Register<WindowNewIsland>("WindowIslandOpened");
    Register<WindowStoreBonus>("WindowStoreBonus");
    Register<WindowBonusAdvice>("WindowBonusAdvice");
    Register<WindowNoCoins>("WindowNoCoins");
    Register<WindowNoStars>("WindowNoStars");
    Register<WindowSale>("WindowSale");
}
