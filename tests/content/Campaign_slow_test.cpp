// The whole campaign, headless: one fresh profile plays every shipped level in
// order with the computer player (seed 1, and on a loss the next seed, as a
// player who plays the level again). Each win is written to the profile by
// the gameplay screen's own calls (RecordWin, then SelectTownAfterLevel as
// it leaves for the town), and then the real town screen of the selected
// island is entered with the shipped content, where the computer player's
// visit ("autoplay_town") spends the stars as in the program: the dock's
// cheapest offer the stars pay, through its "Buy", with the screen's own
// purchase, profile writes, finished-town reward and island opening, until
// it presses "Play". Each purchase is checked in the profile it writes: one
// building one stage higher, for that stage's price in the town's price
// table, and no next stage the stars paid cheaper, nor as cheap and earlier
// in the dock order the town's record keeps; a visit shows the dock in the
// order it was left and leaves no next stage the stars pay. With one star a
// win, the set must finish every town of the carousel and open every
// island, each by play and in order. The coins are checked as they are
// written: each purchase gives its stage's coins, each finished town its
// reward ("TownCompleted_Coins" of the store's properties) once, with the
// flag that says it was paid, and nothing else raises them on a visit; at
// the end the profile holds the levels' coins, every stage's coins and one
// reward per town. (A level's coins come with its finale, which the gameplay
// screen runs and this play without a screen does not: the coins are the
// towns'.) The test prints the level after which each island opened and the
// coins at the end.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "game/effects/GfxLayer.h"
#include "game/gameplay/GameplayScreen.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelFile.h"
#include "game/profile/ProfileManager.h"
#include "game/town/DockItem.h"
#include "game/town/TownPrice.h"
#include "game/town/TownRecord.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "tests/support/game/LevelPlayer.h"
#include "tests/support/game/ShippedIslands.h"
#include "tests/support/game/ShippedLevels.h"
#include "tests/support/game/TownScene.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// Seeds a level is played with before the campaign counts it as lost.
constexpr int kAttempts = 5;
// The town is stepped in frames of this many seconds, for at most this long
// a visit: the computer player takes a step a second.
constexpr float kFrameSeconds = 0.01f;
constexpr float kVisitSeconds = 120.0f;

// What the profile holds of one town: the stars, the coins, the town's
// record and whether its reward was paid.
struct TownState {
    int stars = 0;
    int coins = 0;
    TownRecord record;
    bool rewarded = false;
};

TownState ReadTownState(int town)
{
    TownState state;
    state.stars = ProfileManager::GetStars();
    state.coins = ProfileManager::GetCoins();
    (void)ReadTownRecord(ProfileManager::GetTownData(town), state.record);
    state.rewarded = ProfileManager::GetTownBonus(town);
    return state;
}

// A building's stage in a record; nothing built reads as 0.
int StageOf(const TownRecord& record, int building)
{
    const auto found = record.stages.find(building);
    return found != record.stages.end() && found->second > 0 ? found->second : 0;
}

// The place of a building's offer in the dock order the record keeps: its
// slot, else after every slot in building order (a fresh town's dock offers
// building k in slot k).
int DockPlace(const TownRecord& record, int building)
{
    for (std::size_t k = 0; k < record.dockOrder.size(); ++k)
        if (record.dockOrder[k] == building)
            return static_cast<int>(k);
    return static_cast<int>(record.dockOrder.size()) + building;
}

// The next stage of every building that has one, as the price table sells it.
std::vector<TownPriceEntry> NextStages(const TownPrice& prices, const TownRecord& record)
{
    std::set<int> buildings;
    for (const TownPriceEntry& entry : prices.GetEntries())
        buildings.insert(entry.building);
    std::vector<TownPriceEntry> next;
    for (int building : buildings)
        if (const TownPriceEntry entry = prices.Lookup(building, StageOf(record, building) + 1); entry.building >= 0)
            next.push_back(entry);
    return next;
}

// The buildings whose stage differs between two records.
std::vector<int> ChangedBuildings(const TownRecord& before, const TownRecord& after)
{
    std::set<int> buildings;
    for (const TownRecord* record : {&before, &after})
        for (const auto& [building, stage] : record->stages)
            buildings.insert(building);
    std::vector<int> changed;
    for (int building : buildings)
        if (StageOf(before, building) != StageOf(after, building))
            changed.push_back(building);
    return changed;
}

// One purchase between two states of the profile: one building one stage
// higher, the stars taken that stage's price, and no other next stage that
// the stars paid cheaper, nor as cheap and earlier in the dock. `bought` is
// the stage's entry.
void CheckPurchase(const TownPrice& prices, const TownState& before, const TownState& after, TownPriceEntry& bought)
{
    const std::vector<int> raised = ChangedBuildings(before.record, after.record);
    ASSERT_EQ(raised.size(), 1u) << "a purchase writes one stage; " << before.stars - after.stars << " stars taken";
    const int building = raised.front();
    const int stage = StageOf(after.record, building);
    ASSERT_EQ(stage, StageOf(before.record, building) + 1) << "building " << building;
    bought = prices.Lookup(building, stage);
    EXPECT_EQ(before.stars - after.stars, bought.stars) << "stage " << stage << " of building " << building;
    for (const TownPriceEntry& offer : NextStages(prices, before.record)) {
        if (offer.building == building || offer.stars > before.stars)
            continue;
        EXPECT_TRUE(offer.stars > bought.stars ||
                    (offer.stars == bought.stars &&
                     DockPlace(before.record, offer.building) > DockPlace(before.record, building)))
            << "with " << before.stars << " stars, stage " << stage << " of building " << building << " for "
            << bought.stars << " was bought before stage " << offer.stage << " of building " << offer.building
            << " for " << offer.stars;
    }
}

// One change of the profile on a visit of `town`: a purchase, the town's
// reward, or both. The coins rise by the bought stage's coins and by the
// reward when its flag is set now, and by nothing else.
void CheckChange(int town, const TownPrice& prices, int reward, const TownState& before, const TownState& after)
{
    int expected = 0;
    std::string what = "town " + std::to_string(town) + ":";
    if (after.stars != before.stars || !ChangedBuildings(before.record, after.record).empty()) {
        TownPriceEntry bought;
        CheckPurchase(prices, before, after, bought);
        if (testing::Test::HasFatalFailure())
            return;
        expected += bought.bonusCoins;
        what += " stage " + std::to_string(bought.stage) + " of building " + std::to_string(bought.building) +
                " bought for " + std::to_string(bought.bonusCoins) + " coins;";
    }
    ASSERT_FALSE(before.rewarded && !after.rewarded) << "town " << town << ": the flag of its paid reward cleared";
    if (after.rewarded && !before.rewarded) {
        expected += reward;
        what += " finished, its reward of " + std::to_string(reward) + " coins;";
    }
    EXPECT_EQ(after.coins - before.coins, expected)
        << what << " the coins went from " << before.coins << " to " << after.coins;
}

class Campaign : public testing::Test {
protected:
    void SetUp() override
    {
        OpalAnimation::RegisterAnimationMutators();
        RegisterGameEffects();
        KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
        KPathRules::setUserDataFolder(temp.path().c_str());
        app = std::make_unique<testsupport::TownSceneApp>();
        Opal::PropertiesParser properties(app->GetProperties());
        ASSERT_TRUE(properties.ParsePropertiesFile(Opal::DOMDoc::ResolveFileName("properties/store")));
        reward = app->properties().GetIntegerOr("TownCompleted_Coins", -1);
        ASSERT_GT(reward, 0) << "the store's properties give a finished town's reward";
        app->properties().SetBoolean("cheat_keys", true);
        app->properties().SetBoolean("autoplay", true);
        app->properties().SetBoolean("autoplay_town", true);
        ForgetOnceReadSwitches();
        Opal::SetAppObjectLibrary(&library);
        ASSERT_TRUE(library.OpenRepository("properties/resources"));
        std::unique_ptr<Opal::DOMDoc> menu(Opal::DOMDoc::FromFileName("screens/mainmenu/layout"));
        ASSERT_NE(menu, nullptr);
        islands = testsupport::CountIslandItems(menu->GetRoot());
        ASSERT_GE(islands, 2);

        ProfileManager::SetProfileFolderOverride(std::filesystem::path(temp.path()) / "profiles");
        ProfileManager::SetUserSettings(app->GetSettings());
        ASSERT_TRUE(ProfileManager::GetInstance()->ActivateSlot(0));
        ProfileManager::SetTownCount(islands);
        ASSERT_TRUE(ProfileManager::ResetProgress());

        screens = std::make_unique<testsupport::TownScreens>(app->GetWidgetManager());
        ASSERT_TRUE(screens->started);
    }
    void TearDown() override
    {
        screens.reset();
        if (app)
            app->ProcessDeferredDeletes();
        ProfileManager::DestroyInstance();
        ProfileManager::SetUserSettings(nullptr);
        ProfileManager::SetProfileFolderOverride("");
        Opal::SetAppObjectLibrary(nullptr);
        app.reset();
        KPathRules::setUserDataFolder("");
        KPathRules::setGameFolder("");
    }

    // Plays the level until it is won; the board's coins of the win, or -1.
    int WinLevel(int level)
    {
        LevelMap map;
        LevelInfo info;
        if (!LevelFile::Read(&map, info, level, "")) {
            ADD_FAILURE() << "level " << level << " does not read";
            return -1;
        }
        for (int seed = 1; seed <= kAttempts; ++seed) {
            testsupport::LevelPlayer player;
            if (player.Play(map, info, seed).won)
                return player.match.GetStats().GetParam(BoardStat::Coins);
            std::printf("level %d: lost at seed %d, played again\n", level, seed);
        }
        return -1;
    }

    // After the win of `level`: the town screen of the selected island,
    // stepped until the computer player presses "Play", which leads to the
    // next level (to the main menu after the last one). Checks each
    // purchase as it is written and that the stars left pay no next stage;
    // notes the towns finished and the islands opened on the visit.
    void VisitTown(int level)
    {
        SCOPED_TRACE(testing::Message() << "the town visit after level " << level);
        Opal::GameScreenManager& manager = *screens->manager;
        const int selected = ProfileManager::GetTownSelected();
        const TownPrice* prices = TownPrice::Find(&library, TownPriceName(selected));
        ASSERT_NE(prices, nullptr) << "town " << selected << " has no price table";
        ASSERT_TRUE(manager.ReplaceScreen("Town"));
        ASSERT_EQ(screens->town->GetTownNumber(), selected) << "the town of the selected island";
        TownState state = ReadTownState(selected);
        ASSERT_NE(screens->town->GetDock(), nullptr);
        if (!state.record.dockOrder.empty()) {
            std::vector<int> shown;
            for (const DockItem* item : screens->town->GetDock()->GetItems())
                shown.push_back(item->GetIndex());
            ASSERT_EQ(shown, state.record.dockOrder) << "the dock of town " << selected << " as it was left";
        }
        for (float t = 0.0f; t < kVisitSeconds && manager.GetCurrentScreenName() == KString("Town");
             t += kFrameSeconds) {
            app->Step(kFrameSeconds);
            TownState now = ReadTownState(selected);
            if (now.stars != state.stars || now.coins != state.coins || now.rewarded != state.rewarded ||
                !ChangedBuildings(state.record, now.record).empty()) {
                CheckChange(selected, *prices, reward, state, now);
                if (HasFailure())
                    return;
            }
            state = std::move(now);
        }
        app->ProcessDeferredDeletes();
        for (const TownPriceEntry& offer : NextStages(*prices, state.record))
            EXPECT_GT(offer.stars, state.stars) << "town " << selected << " is left with stage " << offer.stage
                                                << " of building " << offer.building << " paid but not bought";
        const int next = ProfileManager::GetGameLevel();
        if (LevelFile::Exists(next, "")) {
            ASSERT_EQ(manager.GetCurrentScreenName(), KString("Gameplay"))
                << "town " << selected << " is not left for a level after level " << level;
            ASSERT_EQ(screens->levelScreen->handed, next);
        } else {
            ASSERT_EQ(manager.GetCurrentScreenName(), KString("MainMenu"))
                << "town " << selected << " is not left after the last level";
        }
        for (int n = 1; n <= islands; ++n) {
            if (ProfileManager::GetTownBonus(n) && finishedAfter.count(n) == 0) {
                finishedAfter[n] = level;
                std::printf("level %d: town %d finished\n", level, n);
            }
            if (n >= 2 && !ProfileManager::IsTownLocked(n) && openedAfter.count(n) == 0) {
                openedAfter[n] = level;
                std::printf("level %d: island %d opens\n", level, n);
            }
        }
    }

    // The coins every stage of the town gives, by its price table, up to
    // the stages its record holds.
    int StageCoins(int town)
    {
        const TownPrice* prices = TownPrice::Find(&library, TownPriceName(town));
        TownRecord record;
        if (prices == nullptr || !ReadTownRecord(ProfileManager::GetTownData(town), record))
            return 0;
        int coins = 0;
        for (const auto& [building, stage] : record.stages)
            for (int s = 1; s <= stage; ++s)
                coins += prices->Lookup(building, s).bonusCoins;
        return coins;
    }

    TempFolder temp{"campaign"};
    std::unique_ptr<testsupport::TownSceneApp> app;
    Opal::Library library;
    std::unique_ptr<testsupport::TownScreens> screens;
    int islands = 0;
    // A finished town's reward.
    int reward = 0;
    // The level after whose town visit each island opened, and each town
    // was finished.
    std::map<int, int> openedAfter;
    std::map<int, int> finishedAfter;
};

}  // namespace

TEST_F(Campaign, OneWinOfEveryLevelFinishesEveryTownAndOpensEveryIslandInOrder)
{
    const std::vector<int> levels = testsupport::ListShippedLevels();
    ASSERT_FALSE(levels.empty());
    int levelCoins = 0;
    for (int level : levels) {
        ASSERT_EQ(ProfileManager::GetGameLevel(), level);
        const int coins = WinLevel(level);
        ASSERT_GE(coins, 0) << "level " << level << " is not won at " << kAttempts << " seeds";
        levelCoins += coins;
        GameplayScreen::RecordWin(level, coins);
        GameplayScreen::SelectTownAfterLevel();
        VisitTown(level);
        if (HasFailure())
            return;
    }
    std::printf("after %zu levels: %d coins, %d stars left\n", levels.size(), ProfileManager::GetCoins(),
                ProfileManager::GetStars());
    for (int island = 2; island <= islands; ++island) {
        SCOPED_TRACE(testing::Message() << "island " << island);
        EXPECT_FALSE(ProfileManager::IsTownLocked(island)) << "never opened by play";
        EXPECT_EQ(openedAfter.count(island), 1u);
        if (openedAfter.count(island) == 1)
            std::printf("island %d opens after level %d\n", island, openedAfter[island]);
        if (island > 2 && openedAfter.count(island) == 1 && openedAfter.count(island - 1) == 1) {
            EXPECT_GT(openedAfter[island], openedAfter[island - 1]) << "islands open in order";
        }
    }
    int stageCoins = 0;
    for (int n = 1; n <= islands; ++n) {
        EXPECT_TRUE(ProfileManager::GetTownBonus(n)) << "town " << n << " is never finished";
        stageCoins += StageCoins(n);
    }
    std::printf("the coins: %d of the levels, %d of the towns' stages, %d x %d of the towns' rewards\n", levelCoins,
                stageCoins, islands, reward);
    EXPECT_EQ(ProfileManager::GetCoins(), levelCoins + stageCoins + islands * reward);
}
