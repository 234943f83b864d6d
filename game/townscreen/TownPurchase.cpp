// Buying a building stage, the saved town record, the rewards that follow,
// the completion of a town and the next island.

#include <memory>
#include <string>

#include "game/bonuses/BonusNames.h"
#include "game/effects/GfxFactory.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxUtility.h"
#include "game/panels/PanelIsland.h"
#include "game/profile/ProfileManager.h"
#include "game/rateme/RateMe.h"
#include "game/town/BuildingControl.h"
#include "game/town/DockItem.h"
#include "game/town/PreviewControl.h"
#include "game/townscreen/TownFlight.h"
#include "game/townscreen/TownProfile.h"
#include "game/townscreen/TownRules.h"
#include "game/townscreen/TownScreen.h"
#include "game/townscreen/TownWindows.h"
#include "game/windows/WindowController.h"
#include "game/controls/LabelCounter.h"
#include "services/gamefront/GameAnalytics.h"
#include "game/screens/AppSwitches.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/sound/GameSound.h"

namespace {

// These lengths go to Fly as `seconds` and time only the plain TownFlight that stands in when the
// factory makes no flight. A flight the factory did make is not told them; Fly then just hands the
// number back, and RainCoins passes it on to the coin's sound.
constexpr float kWaveSeconds = 0.8f;
constexpr float kCoinSeconds = 0.7f;
constexpr float kBonusSeconds = 0.9f;

// Both halves are needed: a name that reads as no bonus, or a count of zero, means the stage
// brings no tool, and OnBuildingUpgraded then skips both the window and the flight.
bool GivesTool(const TownPriceEntry& price)
{
    return BonusIdFromName(price.bonusTool.c_str()) >= 1 && price.bonusCount >= 1;
}

}  // namespace

// ---- the saved record

void TownScreen::LoadTownState()
{
    (void)ReadTownRecord(ProfileManager::GetTownData(m_town), m_saved);
}

// Collects the record from the live objects through EffectiveStage, so a stage that is paid for
// but still in flight counts as built. Both out values are set here, whatever they held before.
TownRecord TownScreen::BuildRecord(int& current, int& total) const
{
    TownRecord record;
    current = 0;
    total = 0;
    for (int i = 0; i < static_cast<int>(m_buildings.size()); ++i) {
        // An empty slot keeps its place in the list but adds neither a stage nor a total.
        if (m_buildings[i] == nullptr)
            continue;
        const int stage = EffectiveStage(i);
        record.stages[i] = stage;
        // A negative stage is recorded as it is but must not lower the sum. Three buildings of 4
        // stages each, at stages 2, -1 and 3, give current 5 and total 12.
        if (stage >= 1)
            current += stage;
        total += m_buildings[i]->GetStageCount();
    }
    if (m_dock != nullptr) {
        // The items' building indices in their present order; ResolveDockOrder reads them back on
        // the next visit.
        for (DockItem* item : m_dock->GetItems())
            record.dockOrder.push_back(item->GetIndex());
    }
    return record;
}

void TownScreen::SaveTownState()
{
    int current = 0;
    int total = 0;
    m_saved = BuildRecord(current, total);
    TownProfile::SaveState(m_town, m_saved, current, total);
}

// ---- buying

bool TownScreen::OnBuy(DockItem* item)
{
    // Answers true only when the stage was sold. Every refusal comes before SetTargetStage and
    // Pay, so a false leaves building, record and profile as they were.
    if (item == nullptr)
        return false;
    const TownPriceEntry price = item->GetPrice();
    const int stars = ProfileManager::GetStars();
    if (stars < price.stars) {
        OpenNoStarsWindow(this, price.stars, {.showDelay = 0.3f});
        return false;
    }
    const int index = item->GetIndex();
    BuildingControl* building = GetBuilding(index);
    if (building == nullptr) {
        Opal::LogPrintf("GAME: TownScreen: dock offer for building %d, which the town lacks; not sold", index);
        return false;
    }
    // From the stage a purchase still in flight will reach, so a quick
    // second purchase buys the next stage, not the same one again.
    const int from = EffectiveStage(index);
    // A building below stage 0 starts at stage 1, just as one at stage 0 does: -1 gives 1, 0 gives
    // 1, 2 gives 3.
    const int stage = from < 0 ? 1 : from + 1;
    // The target has to be set before BuildRecord, which reads it through EffectiveStage. The
    // other way round, the stars would be taken while the saved record still held the old stage.
    building->SetTargetStage(stage);
    int current = 0;
    int total = 0;
    m_saved = BuildRecord(current, total);
    const bool newBonus = TownProfile::Pay(m_town, price, m_saved, current, total);
    GameAnalytics::LogIslandUnlockElement(m_town, index + 1, price.stars);
    Opal::LogPrintf("GAME: TownScreen: building %d raised to stage %d for %d stars; town %d has %d of %d stages", index,
                    stage, price.stars, m_town, current, total);

    if (OpalAnimation::DisplayObject* panel = FindChildOfType("PanelStars"))
        panel->Init();
    if (OpalAnimation::DisplayObject* icon = FindChild("PanelStars/PanelStarsImage")) {
        icon->ClearMutators(false);
        (void)PlayMutatorList(icon, "TopPanel_FlashIcon", false, false);
    }
    UpdateSignNotes(true);

    GfxLayer* layer = GetEffectLayer("GfxLayer");
    const Opal::RectF rect = building->GetStageRect(stage);
    if (layer != nullptr && rect.width > 0.0f) {
        // The purchase is already saved when the wave starts, so the arrival only brings the
        // building and the show up to date. If the screen was left meanwhile, nothing is lost by
        // doing nothing.
        auto arrive = [this, index, newBonus, stage] {
            if (m_entered)
                OnBuildingUpgraded(index, newBonus, stage);
        };
        // The wave: a glowing orb with its trail from the screen's middle onto the new stage.
        GfxFlight wave;
        wave.image = GetImage("TOWN_WAVE");
        wave.from = ScreenCentre();
        wave.to = Opal::PointF(rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f);
        wave.onArrival = arrive;
        (void)Fly(layer, layer->GetFactory().FlyWave(wave), wave.image, wave.from, wave.to, 1.0f, 1.0f, kWaveSeconds,
                  arrive);
    } else {
        // With no layer to fly on, or no area for the stage, the new stage arrives at once; the
        // building must not stay behind its saved record.
        OnBuildingUpgraded(index, newBonus, stage);
    }
    // With nothing left to afford, the count moves to 300 short of 1000, the tick at which
    // DecideTownTick can answer with the arrow to the play button.
    if (FindAffordableItem() < 0)
        tick_count = 700;
    Opal::PlaySound("TOWN_UPGRADE_START", 0.1f);
    return true;
}

// Sends the click through the dock instead of calling OnBuy. True means that a \"Buy\" button was
// found and clicked, not that the stars sufficed.
bool TownScreen::PressBuy(DockItem* item)
{
    auto* buy = item != nullptr ? dynamic_cast<Opal::ButtonWidget*>(item->FindChild("Buy")) : nullptr;
    if (buy == nullptr || m_dock == nullptr)
        return false;
    m_dock->ZoomIn(item);
    m_dock->OnButtonClicked(buy);
    return true;
}

// Makes the first offer affordable and then presses its button. The button is looked for before
// the stars are touched, so a dock without an offer leaves the profile alone.
void TownScreen::BuyFirstOffer()
{
    DockItem* item = m_dock != nullptr && !m_dock->GetItems().empty() ? m_dock->GetItems().front() : nullptr;
    if (item == nullptr || item->FindChild("Buy") == nullptr) {
        Opal::LogPrintf("GAME: TownScreen: no dock offer with a \"Buy\" to buy");
        return;
    }
    const int stars = item->GetPrice().stars;
    // Stars are only ever raised to the price: with 1 star and a price of 3 the profile gets 3,
    // with 5 it keeps 5.
    if (ProfileManager::GetStars() < stars)
        ProfileManager::SetStars(stars);
    (void)PressBuy(item);
    // A picture of the purchase for unattended runs, taken by the game clock
    // that also moves the wave.
    if (const int shotMs = GetTownBuyShotMilliseconds(); shotMs > 0)
        AddDelay(static_cast<float>(shotMs) / 1000.0f, [shotMs] {
            Opal::LogPrintf("GAME: TownScreen: the purchase's screenshot, %d ms after it started", shotMs);
            if (Opal::OpalAppBase* app = Opal::GetApp())
                (void)app->TakeScreenshot();
        });
}

// Puts the next offer on the item. Preview and price both follow EffectiveStage, so they are right
// even while the wave for the last purchase is still flying.
void TownScreen::OnItemReturned(DockItem* item)
{
    if (item == nullptr)
        return;
    const int index = item->GetIndex();
    const int stage = EffectiveStage(index);
    if (PreviewControl* preview = GetPreview(index))
        preview->SetStage(stage);
    // OfferFor looks one stage ahead: a building at stage 2 offers stage 3, and one at its last
    // stage gets an empty entry.
    const TownPriceEntry price = OfferFor(index, stage);
    item->SetPrice(price);
    if (OpalAnimation::DisplayObject* sign = item->FindChild("SignNote"))
        sign->SetVisible(ProfileManager::GetStars() >= price.stars);
    // Saves again because the record also holds the dock's order, read from the items as they
    // stand now.
    SaveTownState();
}

// ---- the stage arrives

void TownScreen::OnBuildingUpgraded(int index, bool newBonus, int stage)
{
    BuildingControl* building = GetBuilding(index);
    if (building == nullptr)
        return;
    // The target is read before SetStage and put back after it. If the wave for stage 2 lands
    // while stage 3 is already bought, EffectiveStage must go on answering 3, or the next purchase
    // would sell stage 3 again.
    const int later = building->GetTargetStage();
    if (building->GetStage() != stage)
        building->SetStage(stage, true);
    if (later > stage)
        building->SetTargetStage(later);
    const int shown = building->GetStage();
    // The entry of the stage now standing, not of the next offer: its coins and tool were paid by
    // Pay at the purchase, and from here on they are only shown.
    const TownPriceEntry price = Lookup(index, shown);
    int current = 0;
    int total = -1;
    // The saved progress already counts stages in flight, so when two purchases finish the town
    // the first landing can see it complete. ScheduleCompletion keeps the second from queueing
    // another reward.
    bool completed = ProfileManager::GetTownProgress(m_town, current, total) && IsTownComplete(current, total);
    GfxLayer* layer = GetEffectLayer("GfxLayer");

    if (price.bonusCoins > 0)
        RainCoins(5);
    // Three ways lead to the completion, and each may schedule it just once. A new tool's window
    // does it after closing, a tool without a window does it here, and a stage without a tool
    // leaves `completed` set for the end of the method.
    if (GivesTool(price)) {
        WindowOpening opening{.onClose =
                                  [this, price](const KString&) {
                                      if (m_entered)
                                          FlyBonusToPlay(price);
                                  },
                              .showDelay = 1.5f};
        if (completed)
            opening.onClosed = [this](const KString&) {
                if (m_entered)
                    ScheduleCompletion(1.5f);
            };
        if (newBonus && OpenNewBonusWindow(this, price.bonusTool, std::move(opening)) != nullptr) {
            // A complete town waits for the window to close.
            completed = false;
        } else {
            FlyBonusToPlay(price);
            if (completed) {
                ScheduleCompletion(2.5f);
                completed = false;
            }
        }
    }
    if (auto* island = dynamic_cast<PanelIsland*>(FindChildOfType("PanelIsland")))
        island->UpdateProgress(true);
    const Opal::RectF rect = building->GetStageRect(shown);
    if (rect.width > 0.0f) {
        if (layer != nullptr)
            layer->AddGfx(std::make_unique<GfxRoundFly>("island_roundfly", rect, 1.0f));
        const float cx = rect.x + rect.width / 2.0f;
        const float cy = rect.y + rect.height / 2.0f;
        if (GfxLayer* waves = GetEffectLayer("GfxWaves"))
            (void)waves->AddPyro("island_build_distortion", cx, cy);
        if (layer != nullptr)
            (void)layer->AddPyro("island_build", cx, cy);
        TouchWater(kTouchSplash, Opal::PointF(cx, cy));
    }
    Opal::PlaySound("TOWN_UPGRADE_APPEAR", 0.1f);
    if (completed)
        ScheduleCompletion(1.5f);
    AddDelay(1.5f, [] {
        if (RateMe* rate = RateMe::GetInstance())
            rate->PostEvent("GameTargetComplete");
    });
}

void TownScreen::ScheduleCompletion(float seconds)
{
    // The flag stops a second delay within this visit, and the profile's bonus mark stops one for
    // a town paid on an earlier visit.
    if (m_rewardPending || ProfileManager::GetTownBonus(m_town))
        return;
    m_rewardPending = true;
    AddDelay(seconds, [this] { OnTownCompleted(); });
}

// ---- the town is complete

void TownScreen::OnTownCompleted()
{
    // Cleared before paying, since the delay has now run. PayCompletion has the last word: it
    // answers false for a town already paid, and then neither window nor coins appear.
    m_rewardPending = false;
    const int reward = TownProfile::GetTownCompletedCoins();
    int island = 0;
    if (!TownProfile::PayCompletion(m_town, reward, island))
        return;
    if (island > 0)
        GameAnalytics::LogEvent("IslandUnlocked", KString::fromInt(island));
    Opal::LogPrintf("GAME: TownScreen: town %d finished after level %d: %d coins paid%s", m_town,
                    ProfileManager::GetGameLevel() - 1, reward,
                    island > 0 ? (", island " + std::to_string(island) + " opens").c_str() : "");
    if (OpalAnimation::DisplayObject* done = FindChild("IslandCompleted"))
        done->SetVisible(true);
    // Runs when the window closes, or directly below if no window could be opened, so the new
    // island is selected either way. Coins and island were paid before; this part only shows them.
    auto whenClosing = [this, island] {
        if (!m_entered)
            return;
        RainCoins(10);
        if (island > 0) {
            // Selected at once rather than after the delay, so the choice holds even if the player
            // leaves within that second.
            ProfileManager::SetTownSelected(island);
            AddDelay(1.0f, [this, island] { ShowIslandOpened(island); });
        }
    };
    if (OpenTownCompletedWindow(this, reward, {.onClose = [whenClosing](const KString&) { whenClosing(); }}) == nullptr)
        whenClosing();
}

void TownScreen::ShowIslandOpened(int island)
{
    OpenIslandOpenedWindow(this, island);
}

// ---- flights

float TownScreen::Fly(GfxLayer* layer, std::unique_ptr<GfxBase> made, const Opal::SharedItem<Opal::Image>& image,
                      const Opal::PointF& from, const Opal::PointF& to, float startScale, float endScale, float seconds,
                      std::function<void()> onArrival)
{
    // The factory's flight must already carry its own arrival callback, because `onArrival` is
    // dropped on this path. The layer must not be null; the callers check it.
    if (made) {
        layer->AddGfx(std::move(made));
        return seconds;
    }
    auto flight = std::make_unique<TownFlight>(image, from, to, startScale, endScale, seconds, std::move(onArrival));
    // Asked before the move, which leaves `flight` empty.
    const float flying = flight->GetSeconds();
    layer->AddGfx(std::move(flight));
    return flying;
}

// Only a show: the coins must be in the profile before the call, because each landing sets the
// counter to the profile's amount, not to a sum of the coins flown.
void TownScreen::RainCoins(int count)
{
    GfxLayer* layer = GetEffectLayer("GfxLayer");
    if (layer == nullptr)
        return;
    const Opal::PointF from = ScreenCentre();
    const Opal::PointF to = CentreOf("PanelCoins/PanelCoinsImage", Opal::PointF(0.0f, 0.0f));
    const Opal::SharedItem<Opal::Image> coin = GetImage("UI_LABEL_COIN");
    auto arrive = [this] {
        if (!m_entered)
            return;
        if (OpalAnimation::DisplayObject* icon = FindChild("PanelCoins/PanelCoinsImage")) {
            icon->ClearMutators(false);
            (void)PlayMutatorList(icon, "TopPanel_FlashIcon", false, false);
        }
        if (auto* counter = dynamic_cast<LabelCounter*>(FindChild("PanelCoins/coinsCounter")))
            counter->SetCount(ProfileManager::GetCoins(), true);
    };
    for (int i = 0; i < count; ++i) {
        GfxFlight flight;
        flight.image = coin;
        flight.from = from;
        flight.to = to;
        flight.startScale = 0.6f;
        flight.onArrival = arrive;
        // The plain stand-in flights leave one after another.
        const float seconds = kCoinSeconds + 0.08f * static_cast<float>(i);
        const float flying =
            Fly(layer, layer->GetFactory().FlyCoin(flight), coin, from, to, 0.6f, 0.6f, seconds, arrive);
        layer->AddGfx(layer->GetFactory().PlaySample("UI_COINS_UPDATE", 0, flying, 0.05f));
    }
    Opal::PlaySound("UI_COINS_START", 0.1f);
}

void TownScreen::FlyBonusToPlay(const TownPriceEntry& price)
{
    GfxLayer* layer = GetEffectLayer("GfxLayer");
    if (layer == nullptr)
        return;
    Opal::Library* library = GetScreenLibrary();
    const Opal::SharedItem<Opal::Image> image = GetBonusImageByName(price.bonusTool.c_str(), *library);
    const Opal::PointF from = ScreenCentre();
    // Without a play label the target is the start itself, and the picture shrinks on the spot.
    const Opal::PointF to = CentreOf("Play/label", from);
    // The callback keeps a bare pointer to the layer, so it must not run after the layer is gone.
    // OnCleanup sees to that by clearing m_entered and the effect layers before it removes the
    // children.
    auto land = [this, layer, to] {
        if (!m_entered)
            return;
        (void)layer->AddPyro("island_bonus_landed", to.x, to.y);
        (void)PlayMutatorList(this, "Play_Ping", false, false);
    };
    GfxFlight flight;
    flight.image = image;
    flight.from = from;
    flight.to = to;
    flight.startScale = 1.0f;
    flight.endScale = 0.2f;
    flight.onArrival = land;
    (void)Fly(layer, layer->GetFactory().FlyItem(flight), image, from, to, 1.0f, 0.2f, kBonusSeconds, land);
}
