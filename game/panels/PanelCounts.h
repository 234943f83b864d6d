#pragma once

// The coins and stars panels ("PanelCoins", "PanelStars"): each shows the
// player's count in its first Label and is as wide as that text plus a
// margin (70 and 80 pixels). A click on the coins opens the coin store
// ("WindowStoreCoins") while the store is active, else the coins' info
// ("WindowCoinsInfo", its Label "textCoins" showing the count); a click on the
// stars opens "WindowStarsInfo" (its Label "textStars"). The coins panel
// hides its child "plusImage" unless it is enabled and the store is active.

#include "game/panels/PanelBase.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class Dialog;
}

class PanelCoins : public PanelBase {
public:
    static constexpr float kMargin = 70.0f;
    static constexpr int kFlyingCoins = 10;

    PanelCoins();
    PanelCoins(const PanelCoins& other) = default;

    KString GetTypeName() const override { return "PanelCoins"; }
    void Init() override;
    void OnClick() override;

    // After a purchase in the coin store: ten coins fly from the screen's
    // middle into the panel's "PanelCoinsImage" on the screen's "GfxLayer"
    // and the count then counts up to the profile's coins (at once without
    // a layer or flight effects).
    void ShowPurchasedCoins();

private:
    void RefreshAfterPurchase();
};

// Documents create PanelCoins by the name "PanelCoins".
static const OpalAnimation::CDisplayObjectConcreteCreator<PanelCoins> kPanelCoinsCreator("PanelCoins", 0);

class PanelStars : public PanelBase {
public:
    static constexpr float kMargin = 80.0f;

    PanelStars();
    PanelStars(const PanelStars& other) = default;

    KString GetTypeName() const override { return "PanelStars"; }
    void Init() override;
    void OnClick() override;
};

// Documents create PanelStars by the name "PanelStars".
static const OpalAnimation::CDisplayObjectConcreteCreator<PanelStars> kPanelStarsCreator("PanelStars", 0);

// Shows "%d" of the value in the dialog's Label of that name (when the
// dialog has one) and lays the dialog out again; true, a window's fill step.
bool ShowDialogCount(Opal::Dialog& dialog, const char* labelName, int value);
