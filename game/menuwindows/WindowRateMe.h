#pragma once

// The window that asks the player to rate the game (dialogs "WindowRateMe"
// and, once the player has put it off four times, "WindowRateMe2", both from
// its own library "screens/other/window_rate", whose parent is the owner
// screen's; their show and hide lists come from there too). The answer goes
// to the rate-me controller: "Rate" rates and opens the rating page, "Never"
// refuses for good, any other button and a press outside the dialog put it
// off. Only an answer that closes the window counts. Analytics: the window's
// "WindowRateMe_Open" / "_Close" and the answer ("Rate_OK", "Rate_Never",
// "Rate_Later").

#include <memory>

#include "game/windows/WindowController.h"

namespace Opal {
class Library;
}

class WindowRateMe : public WindowBase {
public:
    static constexpr const char* kRepository = "screens/other/window_rate";
    // From this many postponements on, the second dialog asks.
    static constexpr int kLaterForSecondDialog = 4;

    WindowRateMe(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    ~WindowRateMe() override;

    void MouseDown(int x, int y) override;
    void OnShow() override;
    void OnHide() override;
    using WindowBase::MouseDown;
    OpalAnimation::DisplayObject* LoadDialog(const KString& name) override;
    std::unique_ptr<OpalAnimation::MutatorList> FindMutator(const KString& name) override;
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

    // The rate-me controller's prompt on a screen: with the store active the
    // window opens (the dialog by the postponements so far); without it no
    // window can lead to a rating, and the prompt is silenced for good.
    static void ShowIfDue(Opal::ScreenWidget* screen);
    // The dialog for that many postponements.
    static const char* DialogFor(int laterCount);

private:
    std::unique_ptr<Opal::Library> library;
};
