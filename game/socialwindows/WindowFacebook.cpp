/*
 * Runs the social login and share dialogs. The window loads a library of its own when it is made
 * and looks there first for a dialog. Button presses go to the social helper and then to the base
 * class, and showing and hiding are logged as analytics events.
 */
#include "game/socialwindows/WindowFacebook.h"

#include "game/socialwindows/SocialWindowParts.h"
#include "game/windows/OpenWindow.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/socialhelper/SocialHelper.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/library/store/Library.h"

WindowFacebook::WindowFacebook(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener),
      m_library(std::make_unique<Opal::Library>(owner != nullptr ? owner->GetScreenLibrary() : nullptr))
{
    AddTypeName("WindowFacebook");
    // If the repository does not open, nothing is loaded and LoadDialog falls back to the base
    // class.
    if (m_library->OpenRepository(kRepository))
        m_library->Load(true);
}

WindowFacebook::~WindowFacebook() = default;

OpalAnimation::DisplayObject* WindowFacebook::LoadDialog(const KString& name)
{
    // The window's own dialog wins over one of the same name that the base class would find.
    if (OpalAnimation::DisplayObject* own = m_library->GetDisplayObject(name))
        return own;
    return WindowController::LoadDialog(name);
}

void WindowFacebook::OnShow()
{
    GameAnalytics::LogEvent("WindowFacebook_Open");
    WindowBase::OnShow();
}

void WindowFacebook::OnHide()
{
    GameAnalytics::LogEvent("WindowFacebook_Close");
    WindowBase::OnHide();
}

void WindowFacebook::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    if (SocialWindowParts::SameName(buttonName, "Connect")) {
        // False means the login could not start, and the note tells the player so.
        if (!SocialHelper::Login())
            SocialWindowParts::ShowNote(GetOwner(), "Connection_Error", true);
    } else if (SocialWindowParts::SameName(buttonName, "Invite")) {
        SocialHelper::ShareLink();
    }
    // Reached for every button, also after a failed login, so the base class can finish the press.
    WindowController::OnDialogButton(dialogName, buttonName);
}

void WindowFacebook::ShowLogin(Opal::ScreenWidget* owner)
{
    if (owner == nullptr)
        return;
    OpenWindow("WindowFacebookLogin", owner, {.window = new WindowFacebook(owner, nullptr)});
}
