/*
 * Looks up parts of a window's dialog or owner screen and changes them, with the null checks kept
 * in one place so that window classes can call without testing first. SetLabel and ShowPrice go
 * through the two finders, while PlayOnDialog and RefreshOwnerChild work through the owner screen.
 * Nothing is cached: each call searches the tree again.
 */
#include "game/storewindows/StoreWindowParts.h"

#include "engine/system/VeltraAssert.h"
#include "game/controls/LabelBuy.h"
#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace StoreWindowParts {

OpalAnimation::Label* FindLabel(WindowController& window, const char* path)
{
    Opal::Dialog* dialog = window.GetDialog();
    // A missing child and a child of another type both end as null, since dynamic_cast of null
    // gives null.
    return dialog != nullptr ? dynamic_cast<OpalAnimation::Label*>(dialog->FindChild(path)) : nullptr;
}

void SetLabel(WindowController& window, const char* path, const KString& text)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "store windows are filled on the update thread only");
    if (OpalAnimation::Label* label = FindLabel(window, path))
        label->SetText(text);
}

LabelBuy* FindBuyLabel(WindowController& window)
{
    Opal::Dialog* dialog = window.GetDialog();
    return dialog != nullptr ? dynamic_cast<LabelBuy*>(dialog->FindChildOfType("LabelBuy")) : nullptr;
}

bool ShowPrice(WindowController& window, int price)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "store windows are filled on the update thread only");
    LabelBuy* label = FindBuyLabel(window);
    if (label != nullptr)
        label->SetNumber(price);
    return label != nullptr;
}

void PlayOnDialog(WindowController& window, const KString& listName)
{
    Opal::Dialog* dialog = window.GetDialog();
    if (dialog == nullptr)
        return;
    // Mutators still running from the previous state would mix with the new list, so they go
    // first, even when there is no owner to play it.
    dialog->ClearMutators(false);
    if (Opal::ScreenWidget* owner = window.GetOwner())
        (void)owner->PlayMutatorList(dialog, listName, false, false);
}

void RefreshOwnerChild(WindowController& window, const char* path)
{
    if (Opal::ScreenWidget* owner = window.GetOwner())
        if (OpalAnimation::DisplayObject* child = owner->FindChild(path))
            child->Init();
}

}  // namespace StoreWindowParts
