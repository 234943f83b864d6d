#include "game/townscreen/TownWindows.h"

#include <memory>

#include "game/windows/WindowController.h"
#include "game/windows/WindowMakers.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"

namespace {

WindowController* Open(Opal::ScreenWidget* screen, const char* dialogName)
{
    if (screen == nullptr)
        return nullptr;
    auto* window = MakeWindow(dialogName, screen);
    if (window->Open(dialogName) == nullptr || window->GetDialog() == nullptr) {
        (void)window->Show();  // no dialog: the window deletes itself
        return nullptr;
    }
    return window;
}

void SetLabel(WindowController* window, const char* path, const KString& text)
{
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(window->GetDialog()->FindChild(path)))
        label->SetText(text);
}

}  // namespace

WindowController* OpenNoStarsWindow(Opal::ScreenWidget* screen, int owned, int needed)
{
    WindowController* window = Open(screen, "WindowNoStars");
    if (window != nullptr)
        SetLabel(window, "textStars", KString::fromInt(owned) + "/" + KString::fromInt(needed));
    return window;
}

WindowController* OpenNewBonusWindow(Opal::ScreenWidget* screen, const KString& tool)
{
    WindowController* window = Open(screen, "WindowNewBonus");
    if (window == nullptr)
        return nullptr;
    OpalAnimation::DisplayObjectContainer::ObjectList pictures;
    window->GetDialog()->CollectChildrenByTag("bonus", pictures, true);
    for (OpalAnimation::DisplayObject* picture : pictures)
        picture->SetVisible(KString::compareNoCaseAscii(picture->GetName().c_str(), tool.c_str()) == 0);
    return window;
}

WindowController* OpenTownCompletedWindow(Opal::ScreenWidget* screen, int reward)
{
    WindowController* window = Open(screen, "WindowTownCompleted");
    if (window != nullptr) {
        SetLabel(window, "textCoins", KString::fromInt(reward));
        window->GetDialog()->EvaluateLayout(true);
    }
    return window;
}

WindowController* OpenIslandOpenedWindow(Opal::ScreenWidget* screen, const KString& islandName)
{
    WindowController* window = Open(screen, "WindowIslandOpened");
    if (window != nullptr)
        SetLabel(window, "LabelIslandName", islandName);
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
