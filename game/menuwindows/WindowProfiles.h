#pragma once

// The profiles window of the main menu (dialog "WindowProfiles", from its own
// library "screens/other/window_profiles", whose parent is the owner
// screen's): one row per profile slot, the dialog's descendants tagged
// "profile" in tree order, row i for slot i. Each row is renamed "1", "2" ...
// so its button reports the slot's number; its Label "level" shows the
// level the slot has reached, "difficulty/0".."difficulty/2" its difficulty
// once played, and "check" marks the active slot. Pressing another slot's
// row switches the active profile at once and refreshes the main menu; the
// window stays open until "Close".
//
// The two static operations keep a menu screen in step with the active
// profile; the options window uses them after a new game too.

#include <memory>
#include <vector>

#include "game/windows/WindowController.h"

namespace Opal {
class Library;
}

class WindowProfiles : public WindowBase {
public:
    static constexpr const char* kRepository = "screens/other/window_profiles";

    WindowProfiles(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    ~WindowProfiles() override;

    bool OnDialogLoaded(Opal::Dialog* dialog) override;
    // Only "Close" (ASCII case ignored) closes.
    bool IsCloseButton(const KString& buttonName) override;
    OpalAnimation::DisplayObject* LoadDialog(const KString& name) override;
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;
    // The log records when the window can be used and when it goes.
    void OnShown() override;
    void OnHide() override;

    // Of the screen's "Profiles" descendants tagged "profile", only the one of
    // the active slot is shown.
    static void UpdateProfileButton(Opal::ScreenWidget* screen);
    // "StatPanels" initialised again, "Play" too, the island panel's progress,
    // the carousel scrolled to the selected island, the profile button.
    static void RefreshScreen(Opal::ScreenWidget* screen);

    const std::vector<OpalAnimation::DisplayObject*>& GetRows() const { return rows; }

private:
    void ShowChecks();

    std::vector<OpalAnimation::DisplayObject*> rows;  // in the dialog
    std::unique_ptr<Opal::Library> library;
};
