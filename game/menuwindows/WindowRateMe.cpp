/*
 * Puts the rating prompt on screen and hands the player's answer to the RateMe singleton.
 * ShowIfDue picks the dialog from the stored LaterCount and opens the window, whose dialog and
 * mutators come from the library the constructor fills. Answers arrive through OnDialogButton or
 * MouseDown, which record them before passing the event on to WindowBase.
 */
#include "game/menuwindows/WindowRateMe.h"

#include "game/rateme/RateMe.h"
#include "game/screens/StringCompare.h"
#include "game/windows/OpenWindow.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/storestatus/StoreStatus.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/library/store/Library.h"

WindowRateMe::WindowRateMe(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener),
      library(std::make_unique<Opal::Library>(owner != nullptr ? owner->GetScreenLibrary() : nullptr))
{
    AddTypeName("WindowRateMe");
    // If the repository does not open, nothing is loaded but the window object still exists.
    if (library->OpenRepository(kRepository))
        library->Load(true);
}

// Defined here, where Library is a complete type, because the header only forward-declares it and
// the unique_ptr has to delete it.
WindowRateMe::~WindowRateMe() = default;

OpalAnimation::DisplayObject* WindowRateMe::LoadDialog(const KString& name)
{
    return library->GetDisplayObject(name);
}

std::unique_ptr<OpalAnimation::MutatorList> WindowRateMe::FindMutator(const KString& name)
{
    Opal::ScreenWidget* owner = GetOwner();
    return owner != nullptr ? owner->GetMutatorList(name, library.get()) : nullptr;
}

void WindowRateMe::MouseDown(int x, int y)
{
    if (!IsBusy() && !IsClosing()) {
        GameAnalytics::LogEvent("Rate_Later");
        RateMe::GetInstance()->Later();
    }
    WindowBase::MouseDown(x, y);
}

void WindowRateMe::OnShow()
{
    GameAnalytics::LogEvent("WindowRateMe_Open");
    WindowBase::OnShow();
}

void WindowRateMe::OnHide()
{
    GameAnalytics::LogEvent("WindowRateMe_Close");
    WindowBase::OnHide();
}

void WindowRateMe::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    if (IsBusy() || IsClosing())
        return;
    RateMe* rate = RateMe::GetInstance();
    if (Opal::StringCompare(buttonName, "Rate") == 0) {
        // The rating is recorded before the page opens and the result of opening is dropped, so a
        // page that fails to open still counts as rated.
        rate->SetAppRated();
        GameAnalytics::LogEvent("Rate_OK");
        (void)rate->OpenRatePage();
    } else if (Opal::StringCompare(buttonName, "Never") == 0) {
        GameAnalytics::LogEvent("Rate_Never");
        rate->SetNeverRate();
    } else {
        GameAnalytics::LogEvent("Rate_Later");
        rate->Later();
    }
    WindowBase::OnDialogButton(dialogName, buttonName);
}

const char* WindowRateMe::DialogFor(int laterCount)
{
    return laterCount < kLaterForSecondDialog ? "WindowRateMe" : "WindowRateMe2";
}

void WindowRateMe::ShowIfDue(Opal::ScreenWidget* screen)
{
    RateMe* rate = RateMe::GetInstance();
    // Tested before the null check, so the prompt is silenced even when no screen is given.
    if (!IsStoreActive()) {
        rate->SetNeverRate();
        return;
    }
    if (screen == nullptr)
        return;
    OpenWindow(DialogFor(rate->GetStateValue("LaterCount")), screen, {.window = new WindowRateMe(screen, nullptr)});
}
