#pragma once

// The island panel ("PanelIsland"): the selected island's number in
// "islandCounter" (a Label), its building progress in percent in
// "islandProgress" (a LabelCounter) and, for a locked island, "islandLock"
// in place of the progress. While the screen's "IslandsCarousel" moves, the
// panel follows it: at the middle of each step the number fades out and back
// in as the arriving island's, the percent counts to it and the lock and the
// percent cross-fade when only one of the two islands is locked. Once the
// carousel comes to rest the panel shows the island in its middle as Init
// shows the selected one: its number whole, and the lock or the percent,
// never a part of both. A click
// opens "WindowIslandsInfo" (its "textIslands", "nameIslands", "note_game"
// and "note_done"), or "WindowIslandClosed" for a locked island.

#include "game/panels/PanelBase.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class CarouselPanel;
class LabelCounter;

namespace OpalAnimation {
class Label;
}

class PanelIsland : public PanelBase {
public:
    PanelIsland();
    PanelIsland(const PanelIsland& other);

    KString GetTypeName() const override { return "PanelIsland"; }
    void Init() override;
    void OnUpdate(float dt) override;
    void OnClick() override;

    // Rewrites the selected island's percent; animated, the lock follows the
    // island the carousel shows in its middle.
    void UpdateProgress(bool animated);
    // Runs "TopPanel_FlashIcon" on "islandLock".
    void FlashLock();

    CarouselPanel* GetCarousel() const { return carousel; }

private:
    void ShowLock(int town);
    void FollowCarousel();
    void SettleOnCentre();

    LabelCounter* island_progress = nullptr;              // a child
    OpalAnimation::Label* island_counter = nullptr;       // a child
    OpalAnimation::DisplayObject* island_lock = nullptr;  // a child
    CarouselPanel* carousel = nullptr;                    // in the same screen
    // The panel followed the carousel's last move and has not settled yet.
    bool following = false;
};

// Documents create PanelIsland by the name "PanelIsland".
static const OpalAnimation::CDisplayObjectConcreteCreator<PanelIsland> kPanelIslandCreator("PanelIsland", 0);
