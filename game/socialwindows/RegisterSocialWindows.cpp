/*
 * Fills the window maker table with one factory for each social dialog name, and gives the social
 * helper a function that opens the login window.
 */
#include "game/socialwindows/RegisterSocialWindows.h"

#include "game/socialwindows/WindowFacebook.h"
#include "game/socialwindows/WindowFriendList.h"
#include "game/socialwindows/WindowNotifications.h"
#include "game/socialwindows/WindowSync.h"
#include "game/windows/WindowMakers.h"
#include "services/socialhelper/SocialHelper.h"

namespace {

template <class T>
void Register(const char* dialogName)
{
    // The lambda captures nothing; the class comes from T, so each window class gets its own
    // maker. Windows made this way have no controller listener.
    RegisterWindowMaker(dialogName, [](Opal::ScreenWidget* owner) -> WindowBase* { return new T(owner, nullptr); });
}

}  // namespace

void RegisterSocialWindows()
{
    Register<WindowNotifications>("WindowNotifications");
    // Two dialogs share one class, which takes its layout from the dialog name.
    Register<WindowFacebook>("WindowFacebookLogin");
    Register<WindowFacebook>("WindowFacebookFriends");
    Register<WindowFriendList>("WindowSendLife");
    Register<WindowFriendList>("WindowAskLife");
    Register<WindowSync>("WindowSync");
    SocialHelper::SetLoginWindowOpener(&WindowFacebook::ShowLogin);
}
