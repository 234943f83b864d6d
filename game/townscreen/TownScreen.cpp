/*
 * Runs one visit to the town, from building the scene out of the library to saving and tearing it
 * down. Entering finds the buildings, prices and dock, reads the saved record and lays it over
 * them; after that, clicks, pointer moves and ticks drive the screen. Stages come from the
 * buildings' targets, offers from the price table, and signs and hints from comparing those offers
 * with the profile's stars. Delayed steps and flights outlive the call that starts them, so
 * m_entered tells them whether the visit still lasts. Leaving has to save before the lists are
 * emptied.
 */
#include "game/townscreen/TownScreen.h"

#include <cmath>
#include <memory>

#include "engine/system/VeltraAssert.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/MeshEffects.h"
#include "game/effects/MeshGrid.h"
#include "game/level/LevelFile.h"
#include "game/menuwindows/WindowRateMe.h"
#include "game/profile/ProfileManager.h"
#include "game/rateme/RateMe.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/LayoutPruning.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/StringCompare.h"
#include "game/toppanel/MutatorDelay.h"
#include "game/town/BuildingControl.h"
#include "game/town/DockItem.h"
#include "game/town/PreviewControl.h"
#include "game/townscreen/TownRules.h"
#include "game/windows/Hints.h"
#include "services/gamefront/GameAnalytics.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/GameSound.h"

namespace {

// A point no grid reaches.
constexpr float kFarAway = 100000.0f;

// Offers, by their number in the dock, in dock order.
DockItem* ItemAt(DockPanel* dock, std::size_t k)
{
    // The null past the end is what stops the loops over the dock below; without a dock they do
    // not run at all.
    return dock != nullptr && k < dock->GetItems().size() ? dock->GetItems()[k] : nullptr;
}

void SetRatePrompt(std::function<void()> prompt)
{
    if (RateMe* rate = RateMe::GetInstance())
        rate->SetPromptCallback(std::move(prompt));
}

}  // namespace

TownScreen::TownScreen()
{
    SetName("Town");
}

// ---- entering and leaving

void TownScreen::OnInit()
{
    EnsureContentLoaded();
    // Callbacks of flights and windows test this flag before they touch the screen, and OnCleanup
    // saves only when it is set.
    m_entered = true;
    SetTime(0.0f);
    GameAnalytics::LogEvent("TownScreen_Enter");
    tick_count = 0;
    m_prices = nullptr;
    m_dock = nullptr;
    m_rewardPending = false;
    ApplyPerformanceSettings(this, "GameRTT");
    RemoveDebugObjects(this, false);
    InitAll();
    // The order of the next steps matters. RestoreBuildings needs the building list and the
    // record, and SetUpDock needs both as well as the previews and prices, since it puts a
    // finished offer on every item.
    FindBuildings();
    FindPrices();
    m_dock = dynamic_cast<DockPanel*>(FindChildOfType("DockPanel"));
    LoadTownState();
    RestoreBuildings();
    SetUpDock();
    (void)PlayMutatorList(this, "TownScreen_Enter", false, false);
    // Until the pointer moves the sea lies flat: what follows it starts far
    // outside the screen.
    TouchWater(kTouchPointer, Opal::PointF(-kFarAway, -kFarAway));
    if (GfxLayer* waves = GetEffectLayer("GfxWaves"))
        (void)waves->AddPyro("island_distortion2", GetWidth() / 2.0f, GetHeight() / 2.0f);
    ScheduleOwedReward();
    ShowIslandName();
    StartAutoPlay();
    // The town plays a calmer track of its own.
    Opal::ResumeMusic("TOWN");
    SetRatePrompt([this] { WindowRateMe::ShowIfDue(this); });
}

void TownScreen::OnCleanup()
{
    // The prompt set on entering holds this screen, so an empty one replaces it before anything is
    // torn down.
    SetRatePrompt([] {});
    // The record is built from m_buildings and m_dock, so it must be saved while both still stand;
    // after the clearing below it would come out empty. A cleanup without an entered visit writes
    // nothing for the same reason.
    if (m_entered) {
        SaveTownState();
        GameAnalytics::LogEvent("TownScreen_Leave", "time", KString::fromInt(static_cast<int>(GetTime())));
    }
    // Cleared before the effect layers, so that a callback run during the teardown finds the visit
    // over and returns.
    m_entered = false;
    // Effects hold callbacks into the screen's objects: they go first.
    ClearEffectLayers();
    RemoveAllChildren(true);
    ResetLibrary();
    // These lists and pointers do not own their objects, which went with the children and the
    // library above; they are emptied so that nothing reaches them before the next OnInit.
    m_buildings.clear();
    m_previews.clear();
    m_dock = nullptr;
    m_prices = nullptr;
    m_rewardPending = false;
    m_contentLoaded = false;
    // The next visit prepares (loads) again.
    prepareState = Opal::kScreenIdle;
}

void TownScreen::ClearEffectLayers()
{
    ObjectList layers;
    GetChildrenOfType("GfxLayer", layers, true);
    for (OpalAnimation::DisplayObject* object : layers) {
        if (auto* layer = dynamic_cast<GfxLayer*>(object))
            layer->Clear(true);
    }
}

void TownScreen::FindBuildings()
{
    m_buildings.clear();
    m_previews.clear();
    Opal::Library* library = GetScreenLibrary();
    OpalAnimation::DisplayObject* content = FindChild("TownContent");
    OpalAnimation::DisplayObject* layer = library->GetDisplayObject("TownLayer");
    if (content != nullptr && layer != nullptr) {
        // The layer joins the screen's tree as a whole. The previews' layer below stays in the
        // library, and SetUpDock moves its previews out one by one.
        content->AddChild(layer, false);
        ObjectList found;
        layer->GetChildrenOfType("BuildingControl", found, false);
        // Empty slots are pushed as nulls on purpose: position n - 1 must stay building n, because
        // the record, the dock and the prices all use that index.
        for (OpalAnimation::DisplayObject* object : IndexByNameNumber(found, "building"))
            m_buildings.push_back(dynamic_cast<BuildingControl*>(object));
    }
    if (OpalAnimation::DisplayObject* previewLayer = library->GetDisplayObject("PreviewLayer")) {
        ObjectList found;
        previewLayer->GetChildrenOfType("PreviewControl", found, false);
        for (OpalAnimation::DisplayObject* object : IndexByNameNumber(found, "preview"))
            m_previews.push_back(dynamic_cast<PreviewControl*>(object));
    }
}

void TownScreen::FindPrices()
{
    // A missing table is said once, here (the library's own lookup would
    // add its "not found" line).
    const KString name = TownPriceName(m_town);
    auto* application = dynamic_cast<Opal::Library*>(Opal::GetAppObjectLibrary());
    m_prices = application != nullptr && application->HasLibObject(name) ? TownPrice::Find(application, name) : nullptr;
    if (m_prices == nullptr)
        Opal::LogPrintf("GAME: TownScreen: no price table %s; every stage sells for 1 star", name.c_str());
}

// Null for an index out of range, -1 of an empty dock slot included, and also for a slot no object
// filled, so callers have to test the result.
BuildingControl* TownScreen::GetBuilding(int index) const
{
    return index >= 0 && index < static_cast<int>(m_buildings.size()) ? m_buildings[index] : nullptr;
}

PreviewControl* TownScreen::GetPreview(int index) const
{
    return index >= 0 && index < static_cast<int>(m_previews.size()) ? m_previews[index] : nullptr;
}

// The stage the building has or will have once its purchases land: at stage 1 with target 2 the
// answer is 2. A negative target means none is set. The result can itself be negative when the
// building's own stage is, but it is 0 for no building.
int TownScreen::EffectiveStage(int index) const
{
    BuildingControl* building = GetBuilding(index);
    if (building == nullptr)
        return 0;
    return building->GetTargetStage() >= 0 ? building->GetTargetStage() : building->GetStage();
}

void TownScreen::RestoreBuildings()
{
    for (const auto& [index, stage] : m_saved.stages) {
        BuildingControl* building = GetBuilding(index);
        if (building == nullptr) {
            Opal::LogPrintf("GAME: TownScreen: the saved stage of building %d is for no building; skipped", index);
            continue;
        }
        // A saved stage of 0 or less leaves the building as the library delivered it.
        if (stage > 0)
            building->SetStage(stage, false);
    }
}

void TownScreen::SetUpDock()
{
    if (m_dock == nullptr)
        return;
    m_dock->SetListener(this);
    const std::vector<DockItem*>& items = m_dock->GetItems();
    // Gives exactly one entry per item, so `order[k]` below is in range for each of them.
    const std::vector<int> order =
        ResolveDockOrder(static_cast<int>(items.size()), static_cast<int>(m_buildings.size()), m_saved.dockOrder);
    for (std::size_t k = 0; k < items.size(); ++k) {
        DockItem* item = items[k];
        const int index = order[k];
        const auto saved = m_saved.stages.find(index);
        // Missing and negative stages both count as 0, so that the offer is stage 1.
        const int stage = saved != m_saved.stages.end() && saved->second >= 1 ? saved->second : 0;
        PreviewControl* preview = GetPreview(index);
        if (preview != nullptr) {
            preview->SetStage(stage);
            if (OpalAnimation::DisplayObject* holder = item->FindChild("PreviewLayer")) {
                // The preview leaves the library's layer for the item, which
                // owns it from now on (it is deleted with the screen's tree;
                // the next visit reads a fresh one).
                if (OpalAnimation::DisplayObject* from = preview->GetParent())
                    from->RemoveChild(preview);
                holder->AddChild(preview, true);
            }
        }
        item->SetIndex(index);
        item->SetPrice(OfferFor(index, stage));
        // A slot is hidden if it has no building, no preview, or a preview with nothing to show at
        // this stage. It keeps its place and index, so the dock's order still saves in full.
        item->SetVisible(index >= 0 && preview != nullptr && preview->HasStage());
    }
    // Comes after the loop because each sign compares the stars with the price its item has just
    // been given.
    UpdateSignNotes(false);
}

void TownScreen::ShowIslandName()
{
    const KString name = GetString(IslandNameKey(m_town));
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(FindChild("LabelIslandName")))
        label->SetText(name);
    if (OpalAnimation::DisplayObject* island = FindChild("IslandName")) {
        island->SetVisible(!name.empty());
        (void)island->AddMutatorListByName("IslandName_Show", GetScreenLibrary(), false);
    }
}

// Catches up on a reward that was earned but not paid, for example when the player left between
// the last stage and the end of its delay.
void TownScreen::ScheduleOwedReward()
{
    int current = 0;
    int total = -1;
    const bool completed = ProfileManager::GetTownProgress(m_town, current, total) && IsTownComplete(current, total);
    if (completed && !ProfileManager::GetTownBonus(m_town)) {
        // Set here as well, so that ScheduleCompletion does not add a second delay while this one
        // runs.
        m_rewardPending = true;
        AddDelay(0.5f, [this] { OnTownCompleted(); });
    }
    // The mark depends on completion alone and stays on for a town whose reward was paid long ago.
    if (OpalAnimation::DisplayObject* done = FindChild("IslandCompleted"))
        done->SetVisible(completed);
}

void TownScreen::AddDelay(float seconds, std::function<void()> step)
{
    AddMutator(std::make_unique<MutatorDelay>(seconds, std::move(step)), false);
}

GfxLayer* TownScreen::GetEffectLayer(const char* name)
{
    return dynamic_cast<GfxLayer*>(FindChild(name));
}

Opal::PointF TownScreen::CentreOf(const char* path, const Opal::PointF& otherwise)
{
    OpalAnimation::DisplayObject* object = FindChild(path);
    if (object == nullptr)
        return otherwise;
    const Opal::PointF at = object->GetPosition(true);
    // The position is taken as the top left corner: an object at x 100 with width 40 has its
    // centre at 120.
    return Opal::PointF(at.x + object->GetWidth() / 2.0f, at.y + object->GetHeight() / 2.0f);
}

// ---- offers

TownPriceEntry TownScreen::OfferFor(int index, int stage) const
{
    // `stage` is the stage already reached and the entry is for the one after it. With 4 stages, 3
    // offers the fourth, while 4 would need a fifth and gives an empty entry.
    const BuildingControl* building = GetBuilding(index);
    if (building == nullptr || stage + 1 > building->GetStageCount())
        return TownPriceEntry();
    TownPriceEntry offer = Lookup(index, stage + 1);
    // The index marks the entry as a real offer; FindAffordableItem passes over entries whose
    // building is below 0.
    offer.building = index;
    offer.stage = stage + 1;
    return offer;
}

// Answers the first slot in dock order that the stars pay for, not the cheapest: with 3 stars and
// prices 4, 3, 1 it is slot 1. DecideTownTick relies on 0 meaning the first slot and -1 meaning
// none.
int TownScreen::FindAffordableItem() const
{
    const int stars = ProfileManager::GetStars();
    for (std::size_t k = 0; DockItem* item = ItemAt(m_dock, k); ++k) {
        const TownPriceEntry price = item->GetPrice();
        if (price.building >= 0 && stars >= price.stars)
            return static_cast<int>(k);
    }
    return -1;
}

void TownScreen::UpdateSignNotes(bool animated)
{
    const int stars = ProfileManager::GetStars();
    for (std::size_t k = 0; DockItem* item = ItemAt(m_dock, k); ++k) {
        const bool affordable = stars >= item->GetPrice().stars;
        OpalAnimation::DisplayObject* sign = item->FindChild("SignNote");
        // A sign already in the right state is left alone, so a refresh does not restart its
        // animation.
        if (sign == nullptr || sign->IsVisibleInTree() == affordable)
            continue;
        if (animated) {
            // Whatever list still runs on the sign is dropped first, so that showing and hiding do
            // not work against each other after quick changes.
            sign->ClearMutators(false);
            (void)PlayMutatorList(sign, affordable ? "SignNote_Show" : "SignNote_Hide", false, false);
        } else {
            sign->SetVisible(affordable);
            if (affordable) {
                sign->ClearMutators(false);
                (void)PlayMutatorList(sign, "SignNote_Loop", false, false);
            }
        }
    }
}

// ---- input

void TownScreen::OnButtonClickedByName(const KString& name)
{
    if (Opal::StringCompare(name, "Exit") == 0) {
        (void)ReplaceWith("MainMenu");
    } else if (Opal::StringCompare(name, "Play") == 0) {
        // A level starts only with a heart left and a level file present; otherwise \"Play\" leads
        // to the main menu, as \"Exit\" does.
        const bool level = LevelFile::Exists(ProfileManager::GetGameLevel(), GetEditorFolder().c_str());
        if (!ProfileManager::HasHearts() || !level)
            (void)ReplaceWith("MainMenu");
        else if (GetManager() != nullptr)
            (void)ReplaceWithLevel(*GetManager(), LevelToPlay());
    }
    // Everything after this point is for the cheat buttons alone.
    if (!IsCheatKeysEnabled())
        return;
    // The buttons count from 1 and the buildings from 0, so \"B3\" raises index 2. A button beyond
    // the town's last building does nothing.
    for (int i = 1; i <= 5; ++i) {
        if (Opal::StringCompare(name, KString("B") + KString::fromInt(i)) == 0 &&
            static_cast<int>(m_buildings.size()) >= i)
            CheatRaiseBuilding(i - 1);
    }
    if (Opal::StringCompare(name, "Stars") == 0) {
        ProfileManager::AddStars(10);
        if (OpalAnimation::DisplayObject* panel = FindChildOfType("PanelStars"))
            panel->Init();
        UpdateSignNotes(true);
    }
}

// Raises the stage without taking stars and without saving; the profile is written only by a later
// save. The stage is read back for the preview, so both show what the building really accepted.
void TownScreen::CheatRaiseBuilding(int index)
{
    BuildingControl* building = GetBuilding(index);
    if (building == nullptr)
        return;
    const int stage = building->GetStage();
    building->SetStage(stage < 0 ? 1 : stage + 1, true);
    if (PreviewControl* preview = GetPreview(index))
        preview->SetStage(building->GetStage());
}

void TownScreen::KeyDown(int keyCode)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the town screen runs on the update thread only");
    ScreenWidgetStretch::KeyDown(keyCode);
    if (!IsCheatKeysEnabled() || keyCode != kKeyV)
        return;
    OpalAnimation::DisplayObject* panels = FindChild("StatPanels");
    if (panels == nullptr)
        return;
    // One panel's state decides for all four, so they end up alike even if they differed before.
    const bool shown = panels->IsVisibleInTree();
    for (const char* name : {"StatPanels", "DockPanel", "BottomButtons", "DebugButtons"}) {
        if (OpalAnimation::DisplayObject* object = FindChild(name))
            object->SetVisible(!shown);
    }
}

void TownScreen::MouseDown(int x, int y, int code, int clicks)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the town screen runs on the update thread only");
    ScreenWidgetStretch::MouseDown(x, y, code, clicks);
    // A press anywhere closes a zoomed item, and the sound plays only if one was open.
    if (m_dock != nullptr && m_dock->CloseZoomed())
        Opal::PlaySound("TOWN_SLOT_ZOOMOUT", 0.1f);
    const Opal::PointF at = LocalToGlobal(Opal::PointF(static_cast<float>(x), static_cast<float>(y)));
    TouchWater(kTouchPointer, at);
    TouchWater(kTouchSplash, at);
}

void TownScreen::MouseMove(int x, int y)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the town screen runs on the update thread only");
    ScreenWidgetStretch::MouseMove(x, y);
    TouchWater(kTouchPointer, LocalToGlobal(Opal::PointF(static_cast<float>(x), static_cast<float>(y))));
}

// Touches every grid with this tag, each in its own coordinates, since `at` is a point on the
// whole screen. Grids without an effect are passed over.
void TownScreen::TouchWater(const char* tag, const Opal::PointF& at)
{
    ObjectList grids;
    GetChildrenByTag(tag, grids, true);
    for (OpalAnimation::DisplayObject* object : grids) {
        auto* grid = dynamic_cast<MeshGrid*>(object);
        if (grid == nullptr || grid->GetEffect() == nullptr)
            continue;
        const Opal::PointF local = grid->GlobalToLocal(at);
        // Rounded rather than cut off, which would pull points towards zero: -0.6 becomes -1 here,
        // not 0.
        grid->GetEffect()->Touch(static_cast<int>(std::lround(local.x)), static_cast<int>(std::lround(local.y)));
    }
}

void TownScreen::Render(Opal::Graphics* graphics)
{
    // Without graphics there is no batch to open, but the base class still gets its call.
    if (graphics == nullptr) {
        ScreenWidgetStretch::Render(graphics);
        return;
    }
    graphics->BeginBatch();
    ScreenWidgetStretch::Render(graphics);
    graphics->EndBatch();
}

void TownScreen::Tick()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the town screen runs on the update thread only");
    ScreenWidgetStretch::Tick();
    // A copy, because the scripted purchase below can set tick_count to 700 through OnBuy; the
    // hint check should still judge the tick that has just run.
    const int tick = tick_count;
    if (tick == kScriptedBuyTick && IsTownBuyEnabled())
        BuyFirstOffer();
    // The computer player's visit needs no hints.
    if (!IsTownTickOfInterest(tick) || IsTownAutoPlayEnabled())
        return;
    // The arguments are all worked out before the decision, including a walk over the dock, which
    // is why the other ticks return above.
    switch (
        DecideTownTick(tick, Hints::WasShown(kHintBuilding), Hints::WasShown(kHintBuilding2), FindAffordableItem())) {
    case TownTickAction::ArrowPlay: (void)PlayMutatorList(this, "ArrowPlay_Show", false, false); break;
    case TownTickAction::HintBuilding: Hints::Show(this, "WindowHint_Building", kHintBuilding, {}); break;
    case TownTickAction::HintBuilding2: Hints::Show(this, "WindowHint_Building2", kHintBuilding2, {}); break;
    case TownTickAction::None: break;
    }
}
