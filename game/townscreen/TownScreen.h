#pragma once

// The town of one island ("Town"): its buildings, each showing the stages
// bought so far, and the dock at the bottom that offers the next stage of
// each building for stars. The screen loads its content when the manager is
// about to enter it: the layout "screens/town/layout" and the town's
// repository "screens/town/%02d/town" (town 1 when the selected town has
// none) are read on a background task, then the screen's library loads in
// the background and completes the preparation. Entering finds the buildings
// ("Building_<n>" in the library's "TownLayer", shown inside "TownContent"),
// their previews ("PreviewB_<n>" in "PreviewLayer"), the price table
// "TownPrice%02d" and the dock, restores the saved stages and the dock
// order, and pays a completion reward still owed. Buying, the saved record,
// rewards and the next island are in TownPurchase.cpp.
//
// The water answers the player: the layout's mesh grids tagged "pointer"
// have their effect touched where the pointer moves or presses (the sea
// swells under it), those tagged "splash" where the player presses and
// where a bought stage lands (the shallows wobble from there).
//
// Buttons: "Exit" back to the main menu, "Play" to the next level (the main
// menu without a heart or a level); with cheat keys "B1".."B5" raise a
// building and "Stars" gives ten stars, and the key V hides the panels;
// with cheat keys and "town_buy" (AppSwitches) the first offer is bought at
// tick 90, as its "Buy" would (BuyFirstOffer), and with "town_buy_shot_ms"
// a screenshot is asked for that long after; with "autoplay_town" the
// computer player makes the visit (TownAutoPlay.cpp).
// Timed hints: at tick 100 the building hints when the first dock slot is
// affordable; at tick 1000 and every 2500 ticks after, the Play arrow when
// nothing is.
//
// Update thread only, except the layout step of the load, which runs on a
// background worker while the screen is not shown and touches nothing but
// the screen's own tree and library.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "game/screens/ScreenWidgetStretch.h"
#include "game/town/DockPanel.h"
#include "game/town/TownPrice.h"
#include "game/town/TownRecord.h"

class BuildingControl;
class GfxBase;
class GfxLayer;
class PreviewControl;

class TownScreen : public ScreenWidgetStretch, public DockPanelListener {
public:
    // The engine key code of V (the panels' switch with cheat keys).
    static constexpr int kKeyV = 46;
    static constexpr const char* kLayoutPath = "screens/town/layout";
    // The ids of the building hints (the player's hint flags).
    static constexpr int kHintBuilding = 3;
    static constexpr int kHintBuilding2 = 4;
    // The tick of the scripted purchase ("town_buy"): the panels are in and
    // no hint has shown yet.
    static constexpr int kScriptedBuyTick = 90;
    // The tags of the mesh grids that answer the player (TouchWater).
    static constexpr const char* kTouchPointer = "pointer";
    static constexpr const char* kTouchSplash = "splash";

    TownScreen();
    // StopLoading.
    ~TownScreen() override;

    // --- the screen manager
    // Starts the content load; the preparation completes when the screen's
    // library has loaded. Without task queues the load runs at once.
    void PrepareToEnter(Opal::GameScreenManager* manager) override;
    void OnInit() override;
    void OnCleanup() override;

    // Draws the town in one batch: the quads of a slice-9 frame, of a
    // label or of neighbouring pictures that share a texture and a place go
    // to the device together.
    void Render(Opal::Graphics* graphics) override;

    // --- input
    void Tick() override;
    void KeyDown(int keyCode) override;
    // A press zooms an open offer back; presses and moves reach the water
    // (TouchWater).
    void MouseDown(int x, int y, int code, int clicks) override;
    using ScreenWidgetStretch::MouseDown;
    void MouseMove(int x, int y) override;
    void OnButtonClickedByName(const KString& name) override;

    // --- the dock (TownPurchase.cpp)
    bool OnBuy(DockItem* item) override;
    void OnItemReturned(DockItem* item) override;

    // Waits for a layout step running on a worker and keeps a queued one
    // (and what follows it) from running. A class that overrides LoadLayout
    // calls it from its own destructor.
    void StopLoading();

    // --- own operations
    // The body of the layout step: opens the layout and the town's
    // repository into the screen; answers the town number shown (1 when
    // the selected town has no content). Runs on a background worker while
    // the screen is not shown (at once, blocking, without task queues).
    virtual int LoadLayout(int town);
    // The first dock slot whose offer the player's stars pay; -1 for none.
    int FindAffordableItem() const;
    // Shows the "SignNote" of every affordable offer (animated: through the
    // "SignNote_Show" / "SignNote_Hide" lists).
    void UpdateSignNotes(bool animated);

    // --- progress (TownPurchase.cpp)
    void LoadTownState();
    void SaveTownState();
    // The bought stage arrives: the building plays it in (a later purchase
    // of the same building still in flight keeps its target).
    void OnBuildingUpgraded(int index, bool newBonus, int stage);
    void OnTownCompleted();
    void ShowIslandOpened(int island);
    void RainCoins(int count);
    void FlyBonusToPlay(const TownPriceEntry& price);

    // --- what the screen found
    int GetTownNumber() const { return m_town; }
    const std::vector<BuildingControl*>& GetBuildings() const { return m_buildings; }
    const std::vector<PreviewControl*>& GetPreviews() const { return m_previews; }
    DockPanel* GetDock() const { return m_dock; }
    const TownPrice& GetPrices() const { return m_prices != nullptr ? *m_prices : m_noPrices; }
    const TownRecord& GetSavedState() const { return m_saved; }
    // The layout and the town's repository are read for this visit.
    bool IsContentLoaded() const { return m_contentLoaded; }
    // A completion reward is waiting for its delay.
    bool IsRewardPending() const { return m_rewardPending; }

protected:
    // Loads what the background load has not (an entry without
    // preparation), waiting for a layout step that still runs before the
    // screen is touched, then enters.
    void EnterScreen() override;

private:
    struct LoadTicket;

    // --- loading (TownScreenLoad.cpp)
    // Runs what the background load has not done (an entry without
    // preparation), blocking.
    void EnsureContentLoaded();
    // Waits for a running layout step and keeps a queued one from running;
    // answers whether the layout was read (and the town it showed).
    bool TakeOverLayoutStep(int& town);
    void OnLayoutLoaded(const std::shared_ptr<LoadTicket>& ticket);
    void ApplyTownFallback(int town);

    // --- entering
    void FindBuildings();
    void FindPrices();
    void RestoreBuildings();
    void SetUpDock();
    void ShowIslandName();
    void ScheduleOwedReward();

    // --- helpers
    GfxLayer* GetEffectLayer(const char* name);
    PreviewControl* GetPreview(int index) const;
    BuildingControl* GetBuilding(int index) const;
    TownPriceEntry Lookup(int building, int stage) const { return GetPrices().Lookup(building, stage); }
    // What the dock item of building `index` offers while the building is at
    // `stage`: its next stage, at the table's price. The offer always names
    // the building and stage it sells, also at the default price of a stage
    // without an entry (none in the table, or one left out as damaged); an
    // empty slot, or a building without a next stage, offers nothing (the
    // default entry, building -1).
    TownPriceEntry OfferFor(int index, int stage) const;
    // The building's stage after a purchase in flight.
    int EffectiveStage(int index) const;
    void CheatRaiseBuilding(int index);
    // The scripted purchase of "town_buy": the first offer zoomed and its
    // "Buy" pressed, the stars it costs given first when they are lacking;
    // the screenshot of "town_buy_shot_ms" asked for after its delay.
    void BuyFirstOffer();
    // Zooms the offer in and presses its "Buy", as a player does; false
    // when the item has no "Buy".
    bool PressBuy(DockItem* item);

    // --- the computer player's visit ("autoplay_town", TownAutoPlay.cpp)
    // Schedules the first step when the switch is on.
    void StartAutoPlay();
    // One step a second from the entry on: buys the cheapest offer the
    // stars pay; with none, presses "Play" once the town has been settled
    // for two steps in a row.
    void AutoPlayStep();
    // No bought stage is still on its way and no finished town's reward is
    // still owed or pending.
    bool IsSettled() const;
    void ShowHint(int hint);
    // Clears every effect layer of the screen before anything they point
    // at goes.
    void ClearEffectLayers();
    // Touches the effect of every mesh grid tagged `tag` at a point in
    // global coordinates: "pointer" grids follow the pointer, "splash"
    // grids take presses and the landing of each bought stage.
    void TouchWater(const char* tag, const Opal::PointF& at);
    Opal::PointF CentreOf(const char* path, const Opal::PointF& otherwise);
    Opal::PointF ScreenCentre() const { return Opal::PointF(GetWidth() / 2.0f, GetHeight() / 2.0f); }
    void AddDelay(float seconds, std::function<void()> step);
    // The record of the buildings (a purchase in flight counts) and the
    // dock order, with the progress counters.
    TownRecord BuildRecord(int& current, int& total) const;
    // A flight on the layer through the effect factory, or a plain one
    // while the factory makes none; answers its seconds.
    float Fly(GfxLayer* layer, std::unique_ptr<GfxBase> made, const Opal::SharedItem<Opal::Image>& image,
              const Opal::PointF& from, const Opal::PointF& to, float startScale, float endScale, float seconds,
              std::function<void()> onArrival);
    void ScheduleCompletion(float seconds);

    int m_town = 1;
    TownPrice* m_prices = nullptr;  // the application library's
    TownPrice m_noPrices;           // stands in for a missing table
    std::vector<BuildingControl*> m_buildings;
    std::vector<PreviewControl*> m_previews;
    DockPanel* m_dock = nullptr;
    TownRecord m_saved;
    std::shared_ptr<LoadTicket> m_load;
    bool m_contentLoaded = false;
    bool m_entered = false;
    bool m_rewardPending = false;
    int m_autoPlaySettledSteps = 0;
};
