/*
 * Fills the two bonus windows from a bonus name. Both SetBonus methods run the same ShowBonus,
 * which picks the picture, sets the price and starts the animation; the advice window then
 * switches its hint and buy parts as well. The dialog must be loaded before SetBonus, since
 * without one nothing is filled and the answer is false.
 */
#include "game/storewindows/WindowBonusOffers.h"

#include "game/storewindows/StoreWindowParts.h"
#include "services/gamefront/GameStore.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"

namespace {

// Shows the matching "bonus" child; true when one matched.
bool ShowBonus(WindowController& window, const KString& bonus, bool showCount)
{
    Opal::Dialog* dialog = window.GetDialog();
    if (dialog == nullptr)
        return false;
    OpalAnimation::DisplayObjectContainer::ObjectList children;
    dialog->GetChildrenByTag("bonus", children, false);
    OpalAnimation::DisplayObject* match = nullptr;
    for (OpalAnimation::DisplayObject* child : children) {
        // With the bonus "Bomb" a child named "bomb" shows and one named "Hammer" hides, so a
        // repeated call also undoes the earlier choice.
        const bool shown = KString::compareNoCaseAscii(child->GetName().c_str(), bonus.c_str()) == 0;
        child->SetVisible(shown);
        if (shown)
            match = child;
        if (OpalAnimation::DisplayObject* count = child->FindChild("x3"))
            count->SetVisible(showCount);
    }
    (void)StoreWindowParts::ShowPrice(window, GameStore::GetPrice(bonus));
    // The animation waits until the loop is over, so it plays once, after the other children are
    // hidden.
    if (match != nullptr)
        if (Opal::ScreenWidget* owner = window.GetOwner())
            (void)owner->PlayMutatorList(match, "WindowStoreBonus_ShowBonus", false, false);
    return match != nullptr;
}

void ShowPart(Opal::Dialog* dialog, const char* path, bool shown)
{
    if (OpalAnimation::DisplayObject* part = dialog->FindChild(path))
        part->SetVisible(shown);
}

}  // namespace

WindowStoreBonus::WindowStoreBonus(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener)
{
    AddTypeName("WindowStoreBonus");
}

bool WindowStoreBonus::SetBonus(const KString& bonus, bool showCount)
{
    return ShowBonus(*this, bonus, showCount);
}

WindowBonusAdvice::WindowBonusAdvice(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener)
{
    AddTypeName("WindowBonusAdvice");
}

bool WindowBonusAdvice::SetBonus(const KString& bonus, bool buy)
{
    const bool matched = ShowBonus(*this, bonus, buy);
    // The parts follow `buy` even when no bonus matched; hint and offer get opposite values, so
    // they do not show together.
    if (Opal::Dialog* dialog = GetDialog()) {
        ShowPart(dialog, "Continue", !buy);
        ShowPart(dialog, "note_hint", !buy);
        ShowPart(dialog, "Buy", buy);
        ShowPart(dialog, "note_buy", buy);
    }
    return matched;
}
