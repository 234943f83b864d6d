/*
 * Writes the needed and owned amounts into a note's label. Each setter takes the owned amount from
 * ProfileManager at the time of the call, and both share ShowNeeded, which does nothing until a
 * dialog is loaded.
 */
#include "game/storewindows/WindowNotEnough.h"

#include <cstdio>

#include "game/profile/ProfileManager.h"
#include "game/storewindows/StoreWindowParts.h"

namespace {

void ShowNeeded(WindowController& window, const char* label, int needed, int owned)
{
    Opal::Dialog* dialog = window.GetDialog();
    if (dialog == nullptr)
        return;
    StoreWindowParts::SetLabel(window, label, NeededOfOwnedText(needed, owned));
    // The new text may be wider or narrower than the old, so the parts are placed again.
    dialog->EvaluateLayout(true);
}

}  // namespace

KString NeededOfOwnedText(int needed, int owned)
{
    // Two ints of at most 11 characters, 17 fixed characters and the end mark make 40, so the text
    // is not cut off.
    char text[64];
    std::snprintf(text, sizeof text, "^FF3030^%d^6E3C14^/%d", needed, owned);
    return text;
}

WindowNoCoins::WindowNoCoins(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener)
{
    AddTypeName("WindowNoCoins");
    SetDimColor(Opal::Color(0.0f, 0.0f, 0.0f, 0.0f));
}

void WindowNoCoins::SetCoinsNeeded(int needed)
{
    ShowNeeded(*this, "textCoins", needed, ProfileManager::GetCoins());
}

WindowNoStars::WindowNoStars(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener)
{
    AddTypeName("WindowNoStars");
    SetDimColor(Opal::Color(0.0f, 0.0f, 0.0f, 0.0f));
}

void WindowNoStars::SetStarsNeeded(int needed)
{
    ShowNeeded(*this, "textStars", needed, ProfileManager::GetStars());
}
