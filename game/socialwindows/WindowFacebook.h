#pragma once

// The social login and share window: dialogs "WindowFacebookLogin" and
// "WindowFacebookFriends" from its own library "screens/other/window_facebook"
// (whose parent is the owner screen's, so mutator lists come from there).
// "Connect" starts the social login ("Connection_Error" opens when it cannot
// start), "Invite" opens the share page; every button then closes the window
// with its name.

#include <memory>

#include "game/windows/WindowController.h"

namespace Opal {
class Library;
}

class WindowFacebook : public WindowBase {
public:
    static constexpr const char* kRepository = "screens/other/window_facebook";

    WindowFacebook(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    ~WindowFacebook() override;

    OpalAnimation::DisplayObject* LoadDialog(const KString& name) override;
    void OnShow() override;
    void OnHide() override;
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

    // Opens "WindowFacebookLogin" on the screen (the social helper's login
    // window).
    static void ShowLogin(Opal::ScreenWidget* owner);

private:
    std::unique_ptr<Opal::Library> m_library;
};
