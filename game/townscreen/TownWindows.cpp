#include "game/townscreen/TownWindows.h"

#include <memory>

#include "engine/system/VeltraAssert.h"
#include "game/storewindows/WindowBonusOffers.h"
#include "game/storewindows/WindowIslands.h"
#include "game/storewindows/WindowNotEnough.h"
#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

// Opens the dialog in the window; without it the window goes and none is
// answered.
template <class Window>
Window* Open(Opal::ScreenWidget* screen, const char* dialogName)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the town opens its windows on the update thread only");
    if (screen == nullptr)
        return nullptr;
    auto* window = new Window(screen, nullptr);
    if (window->Open(dialogName) == nullptr || window->GetDialog() == nullptr) {
        (void)window->Show();  // no dialog: the window deletes itself
        return nullptr;
    }
    return window;
}

}  // namespace

WindowController* OpenNoStarsWindow(Opal::ScreenWidget* screen, int needed)
{
    auto* window = Open<WindowNoStars>(screen, "WindowNoStars");
    if (window != nullptr)
        window->SetStarsNeeded(needed);
    return window;
}

WindowController* OpenNewBonusWindow(Opal::ScreenWidget* screen, const KString& tool)
{
    auto* window = Open<WindowStoreBonus>(screen, "WindowNewBonus");
    if (window != nullptr)
        (void)window->SetBonus(tool, false);
    return window;
}

WindowController* OpenTownCompletedWindow(Opal::ScreenWidget* screen, int reward)
{
    auto* window = Open<WindowBase>(screen, "WindowTownCompleted");
    if (window != nullptr) {
        if (auto* label = dynamic_cast<OpalAnimation::Label*>(window->GetDialog()->FindChild("textCoins")))
            label->SetText(KString::fromInt(reward));
        window->GetDialog()->EvaluateLayout(true);
    }
    return window;
}

WindowController* OpenIslandOpenedWindow(Opal::ScreenWidget* screen, int island)
{
    auto* window = Open<WindowNewIsland>(screen, "WindowIslandOpened");
    if (window != nullptr)
        window->SetIsland(island);
    return window;
}

void ShowWindowAfter(WindowController* window, float seconds)
{
    if (window == nullptr)
        return;
    Opal::Dialog* dialog = window->GetDialog();
    dialog->EvaluateLayout(true);
    dialog->SetAlpha(0.0f);
    dialog->AddMutator(std::make_unique<OpalAnimation::MutatorWait>(seconds, false), true);
    (void)window->Show();
}
