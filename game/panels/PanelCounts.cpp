/*
 * Mirrors counts held by ProfileManager: Init writes the stored number, and a click opens either
 * the store or an info window whose fill step reads the count anew. A store window closing with a
 * result other than "Close" starts the coin flight. Each landing coin then calls back into the
 * panel, which sets itself up again and counts from the old number to the new one.
 */
#include "game/panels/PanelCounts.h"

#include "engine/math/Vector.h"
#include "game/controls/LabelCounter.h"
#include "game/effects/GfxFactory.h"
#include "game/effects/GfxLayer.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/StringCompare.h"
#include "game/windows/OpenWindow.h"
#include "services/storestatus/StoreStatus.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/sound/GameSound.h"

bool ShowDialogCount(Opal::Dialog& dialog, const char* labelName, int value)
{
    // A child that is missing or is not a Label gives null here; the text is then skipped, but the
    // layout below still runs.
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(dialog.FindChild(labelName)))
        label->SetText(KString::fromInt(value));
    dialog.EvaluateLayout(true);
    return true;
}

// ---- coins

PanelCoins::PanelCoins()
{
    AddTypeName("PanelCoins");
}

void PanelCoins::Init()
{
    PanelBase::Init();
    ShowCount(ProfileManager::GetCoins(), kMargin);
    if (IsDisabled() || !IsStoreActive())
        if (OpalAnimation::DisplayObject* plus = FindChild("plusImage"))
            plus->SetVisible(false);
}

void PanelCoins::OnClick()
{
    if (IsStoreActive()) {
        OpenWindow("WindowStoreCoins", OwnerScreen(), {.onClose = [this](const KString& result) {
                       if (Opal::StringCompare(result, "Close") != 0)
                           ShowPurchasedCoins();
                   }});
        return;
    }
    OpenWindow("WindowCoinsInfo", OwnerScreen(), {.fill = [](Opal::Dialog& dialog) {
                   return ShowDialogCount(dialog, "textCoins", ProfileManager::GetCoins());
               }});
}

void PanelCoins::RefreshAfterPurchase()
{
    // The pointer is used again after InitAll, so this relies on InitAll keeping the same child
    // object.
    auto* counter = dynamic_cast<LabelCounter*>(FindChildOfType("LabelCounter"));
    // Taken before InitAll, because setting up again shows the profile's coins and the old number
    // would be lost.
    const int before = counter != nullptr ? counter->GetCount() : 0;
    InitAll();
    if (OpalAnimation::DisplayObject* parent = GetParent())
        parent->EvaluateLayout(true);
    const int after = ProfileManager::GetCoins();
    // The old number is put back at once and then animated to the new one: with 120 shown and 620
    // in the profile, the label returns to 120 and counts up to 620. Equal numbers start no
    // animation.
    if (counter != nullptr && before != after) {
        counter->SetCount(before, false);
        counter->SetCount(after, true);
    }
    if (Opal::ScreenWidget* screen = OwnerScreen())
        if (OpalAnimation::DisplayObject* image = FindChild("PanelCoinsImage"))
            (void)screen->PlayMutatorList(image, "TopPanel_FlashIcon", false, true);
}

void PanelCoins::ShowPurchasedCoins()
{
    Opal::ScreenWidget* screen = OwnerScreen();
    if (screen == nullptr)
        return;
    auto* layer = dynamic_cast<GfxLayer*>(screen->FindChild("GfxLayer"));
    OpalAnimation::DisplayObject* image = FindChild("PanelCoinsImage");
    int flying = 0;
    if (layer != nullptr) {
        GfxFlight flight;
        flight.image = screen->GetImage("UI_LABEL_COIN");
        flight.from = Opal::Vector2(screen->GetWidth() / 2.0f, screen->GetHeight() / 2.0f);
        flight.target = image;
        // Half the image's size aims at its middle instead of its corner: an image of 40 by 30
        // gives the offset (20, 15).
        if (image != nullptr)
            flight.targetOffset = Opal::Vector2(image->GetWidth() / 2.0f, image->GetHeight() / 2.0f);
        flight.startScale = 0.6f;
        // A coin can land after the panel is gone, so the callback holds a weak reference: the
        // sound still plays, but the refresh is skipped.
        flight.onArrival = [weak = GetWeakRef()] {
            Opal::PlaySound("UI_COINS_UPDATE", 0.05f);
            if (auto alive = weak.lock())
                static_cast<PanelCoins*>(alive.get())->RefreshAfterPurchase();
        };
        // The factory may return no effect; only coins really handed to the layer are counted,
        // since only those can trigger the refresh on arrival.
        for (int i = 0; i < kFlyingCoins; ++i)
            if (GfxPtr coin = layer->GetFactory().FlyCoin(flight)) {
                layer->AddGfx(std::move(coin));
                ++flying;
            }
        Opal::PlaySound("UI_COINS_START", 0.1f);
    }
    // Without flights nothing would ever call the refresh.
    if (flying == 0)
        RefreshAfterPurchase();
}

// ---- stars

PanelStars::PanelStars()
{
    AddTypeName("PanelStars");
}

void PanelStars::Init()
{
    PanelBase::Init();
    ShowCount(ProfileManager::GetStars(), kMargin);
}

void PanelStars::OnClick()
{
    OpenWindow("WindowStarsInfo", OwnerScreen(), {.fill = [](Opal::Dialog& dialog) {
                   return ShowDialogCount(dialog, "textStars", ProfileManager::GetStars());
               }});
}
