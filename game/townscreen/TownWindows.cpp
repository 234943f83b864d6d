/*
 * Four openers hand a window class, a dialog name and a fill step to one shared template, which
 * makes the window, wraps the step into the opening and passes both to OpenWindow. The fill steps
 * hold copies of their arguments, so they do not depend on the opener's call still running.
 * Without a screen, or during the computer player's visit, the answer is null and no window is
 * made.
 */
#include "game/townscreen/TownWindows.h"

#include <utility>

#include "engine/system/VeltraAssert.h"
#include "game/screens/AppSwitches.h"
#include "game/storewindows/WindowBonusOffers.h"
#include "game/storewindows/WindowIslands.h"
#include "game/storewindows/WindowNotEnough.h"
#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

// Opens the dialog in a new window of that class, filled by `fill` (which
// takes the window and the dialog) before it shows.
template <class Window, class Fill>
WindowController* Open(Opal::ScreenWidget* screen, const char* dialogName, WindowOpening opening, Fill fill)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the town opens its windows on the update thread only");
    if (screen == nullptr)
        return nullptr;
    // The computer player's visit goes on as after the window's close.
    if (IsTownAutoPlayEnabled()) {
        Opal::LogPrintf("GAME: TownScreen: the computer player's visit shows no \"%s\"", dialogName);
        return nullptr;
    }
    // Made after both early returns, so neither leaves a window behind.
    auto* window = new Window(screen, nullptr);
    // The window and the fill step overwrite whatever the caller put there; the rest of `opening`
    // goes on as given.
    opening.window = window;
    // This lambda is not mutable, so `fill` is const when called: a fill step that changes its own
    // captures would not compile.
    opening.fill = [window, fill = std::move(fill)](Opal::Dialog& dialog) {
        fill(*window, dialog);
        // True whatever the step did: a tool that SetBonus refuses is not reported to OpenWindow.
        return true;
    };
    return OpenWindow(dialogName, screen, std::move(opening));
}

}  // namespace

WindowController* OpenNoStarsWindow(Opal::ScreenWidget* screen, int needed, WindowOpening opening)
{
    return Open<WindowNoStars>(screen, "WindowNoStars", std::move(opening),
                               [needed](WindowNoStars& window, Opal::Dialog& dialog) {
                                   window.SetStarsNeeded(needed);
                                   // Laid out after the number is set, so that the layout is
                                   // worked out with the final text.
                                   dialog.EvaluateLayout(true);
                               });
}

WindowController* OpenNewBonusWindow(Opal::ScreenWidget* screen, const KString& tool, WindowOpening opening)
{
    return Open<WindowStoreBonus>(screen, "WindowNewBonus", std::move(opening),
                                  [tool](WindowStoreBonus& window, Opal::Dialog& dialog) {
                                      (void)window.SetBonus(tool, false);
                                      dialog.EvaluateLayout(true);
                                  });
}

WindowController* OpenTownCompletedWindow(Opal::ScreenWidget* screen, int reward, WindowOpening opening)
{
    return Open<WindowBase>(screen, "WindowTownCompleted", std::move(opening),
                            [reward](WindowBase&, Opal::Dialog& dialog) {
                                // A dialog without "textCoins", or with another kind of object of
                                // that name, still opens, just without the number.
                                if (auto* label = dynamic_cast<OpalAnimation::Label*>(dialog.FindChild("textCoins")))
                                    label->SetText(KString::fromInt(reward));
                                dialog.EvaluateLayout(true);
                            });
}

WindowController* OpenIslandOpenedWindow(Opal::ScreenWidget* screen, int island, WindowOpening opening)
{
    return Open<WindowNewIsland>(screen, "WindowIslandOpened", std::move(opening),
                                 [island](WindowNewIsland& window, Opal::Dialog&) { window.SetIsland(island); });
}
