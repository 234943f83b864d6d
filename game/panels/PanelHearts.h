#pragma once

// The hearts panel ("PanelHearts"): the player's hearts in "heartsCounter",
// and while hearts are missing the time to the next one in "heartsTimer"
// ("mm:ss"), else "heartsAll" (all three Labels, each optional). It
// refreshes on its first tick and then once every 100 ticks (a second),
// rewriting only changed texts. Hearts matter only while the store is
// active, so the panel is shown exactly then. A click opens
// "WindowHeartsBuy" without a heart, "WindowHeartsShare" with all hearts and
// "WindowHeartsShareWithTimer" while one comes back.

#include "game/panels/PanelBase.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {
class Label;
}

class PanelHearts : public PanelBase {
public:
    static constexpr float kMargin = 60.0f;
    static constexpr int kTicksPerRefresh = 100;

    PanelHearts();
    PanelHearts(const PanelHearts& other);

    KString GetTypeName() const override { return "PanelHearts"; }
    void Init() override;
    void Tick() override;
    void OnClick() override;
    // What follows a closed hearts window: the sign-in window while no player
    // is signed in, else the friend list to send ("SendLife") or ask for
    // ("AskLife") lives.
    static void FollowHeartsWindow(Opal::ScreenWidget* screen, const KString& button);

private:
    void Refresh();

    OpalAnimation::Label* hearts_counter = nullptr;  // a child
    OpalAnimation::Label* hearts_all = nullptr;      // a child
    OpalAnimation::Label* hearts_timer = nullptr;    // a child
    int last_hearts = -1;
    int last_seconds = -1;
};

// Documents create PanelHearts by the name "PanelHearts".
static const OpalAnimation::CDisplayObjectConcreteCreator<PanelHearts> kPanelHeartsCreator("PanelHearts", 0);
