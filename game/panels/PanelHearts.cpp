/*
 * Polls the hearts on ticks and mirrors them in the child labels, rewriting a text only when its
 * value differs from the remembered one. UpdateHearts runs before GetHearts, both in Refresh and
 * in OnClick, and a negative result from it is taken as all hearts present. When a hearts window
 * closes, its button goes to FollowHeartsWindow, which picks the next window.
 */
#include "game/panels/PanelHearts.h"

#include <algorithm>

#include "game/panels/PanelTexts.h"
#include "game/profile/ProfileManager.h"
#include "game/windows/OpenWindow.h"
#include "services/socialhelper/SocialHelper.h"
#include "services/storestatus/StoreStatus.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"

PanelHearts::PanelHearts()
{
    AddTypeName("PanelHearts");
}

// Copies only the base: the label pointers start as null, so a copy never points at the original's
// children and needs its own Init to find them.
PanelHearts::PanelHearts(const PanelHearts& other) : PanelBase(other) {}

void PanelHearts::Init()
{
    PanelBase::Init();
    hearts_all = dynamic_cast<OpalAnimation::Label*>(FindChild("heartsAll"));
    hearts_counter = dynamic_cast<OpalAnimation::Label*>(FindChild("heartsCounter"));
    hearts_timer = dynamic_cast<OpalAnimation::Label*>(FindChild("heartsTimer"));
    // The width fits the wider of the full text and "88:88", so it need not change as the
    // countdown runs. Texts of 40 and 50 pixels give 50 + 60 = 110.
    if (hearts_all != nullptr)
        if (const Opal::Font* font = hearts_all->GetFont().Get())
            SetWidth(std::max(font->StringWidth(hearts_all->GetText().c_str()), font->StringWidth("88:88")) + kMargin);
    if (IsDisabled())
        if (OpalAnimation::DisplayObject* plus = FindChild("plusImage"))
            plus->SetVisible(false);
    tick_count = 0;
    // Neither a heart count nor a running countdown is -1, so the next Refresh writes the texts
    // afresh.
    last_hearts = -1;
    last_seconds = -1;
    SetVisible(IsStoreActive());
}

void PanelHearts::Tick()
{
    PanelBase::Tick();
    if (tick_count % kTicksPerRefresh == 0)
        Refresh();
}

void PanelHearts::Refresh()
{
    const int seconds = ProfileManager::UpdateHearts();
    const int hearts = ProfileManager::GetHearts(false);
    if (hearts != last_hearts) {
        last_hearts = hearts;
        if (hearts_counter != nullptr)
            hearts_counter->SetText(KString::fromInt(hearts));
    }
    const bool full = seconds < 0;
    if (hearts_all != nullptr)
        hearts_all->SetVisible(full);
    if (hearts_timer != nullptr)
        hearts_timer->SetVisible(!full);
    // The remembered seconds stay valid while the timer is hidden, as its label keeps its text
    // too.
    if (!full && seconds != last_seconds) {
        last_seconds = seconds;
        if (hearts_timer != nullptr)
            hearts_timer->SetText(FormatHeartsCountdown(seconds));
    }
}

void PanelHearts::OnClick()
{
    const int seconds = ProfileManager::UpdateHearts();
    const char* dialog = "WindowHeartsShareWithTimer";
    // An empty stock is tested first and wins over the timer: 0 hearts with 90 seconds left opens
    // the buy window, 3 hearts with 90 seconds the one with the timer.
    if (ProfileManager::GetHearts(false) < 1)
        dialog = "WindowHeartsBuy";
    else if (seconds < 0)
        dialog = "WindowHeartsShare";
    Opal::ScreenWidget* screen = OwnerScreen();
    // The callback captures the screen and calls a static method, so it does not use this panel
    // when the window closes.
    OpenWindow(dialog, screen, {.onClosed = [screen](const KString& button) { FollowHeartsWindow(screen, button); }});
}

void PanelHearts::FollowHeartsWindow(Opal::ScreenWidget* screen, const KString& button)
{
    // Hearts come from friends: without a signed-in player every hearts
    // window leads to the sign-in window, whatever closed it.
    if (!SocialHelper::IsLoggedIn()) {
        SocialHelper::ShowFacebookLogin(screen);
        return;
    }
    const char* friends = button == "SendLife" ? "WindowSendLife" : button == "AskLife" ? "WindowAskLife" : nullptr;
    if (friends == nullptr || screen == nullptr)
        return;
    OpenWindow(friends, screen);
}
