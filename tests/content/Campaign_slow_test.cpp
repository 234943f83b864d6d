// The whole campaign, headless: one fresh profile plays every shipped level in
// order with the computer player (seed 1, and on a loss the next seed, as a
// player who plays the level again) and after each win spends its stars as a
// player would, on the cheapest offer of the town being built (the first
// dock slot among equals) while one is affordable, with the shipped price
// tables of the application library and the town's own profile writes. A
// finished town pays its reward and opens the next island. With one star a
// win, the set must finish every town of the carousel and open every island,
// each by play and in order. The test prints the level after which each
// island opened and the coins at the end: what the towns paid, as a level's
// coins come with its finale, which the gameplay screen runs and this play
// without a screen does not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelFile.h"
#include "game/profile/ProfileManager.h"
#include "game/town/TownPrice.h"
#include "game/town/TownRecord.h"
#include "game/townscreen/TownProfile.h"
#include "game/townscreen/TownRules.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "tests/support/game/LevelPlayer.h"
#include "tests/support/game/ShippedIslands.h"
#include "tests/support/game/ShippedLevels.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// Seeds a level is played with before the campaign counts it as lost.
constexpr int kAttempts = 5;

class App : public Opal::OpalAppBase {
public:
    App()
    {
        CreateCoreObjects();
        CreateManagers();
    }
};

// A town being built: the next stage of each building and what it costs.
struct Town {
    int number = 0;
    const TownPrice* prices = nullptr;
    // Stages bought and stages sold, per building index.
    std::map<int, int> built;
    std::map<int, int> stages;

    int Current() const
    {
        int n = 0;
        for (const auto& [building, stage] : built)
            n += stage;
        return n;
    }
    int Total() const
    {
        int n = 0;
        for (const auto& [building, count] : stages)
            n += count;
        return n;
    }
    // The offer the computer player's town visit buys (the next stage of
    // each building, as the dock offers them): the cheapest the stars pay,
    // the lowest building among equals; building -1 when none is paid.
    TownPriceEntry CheapestOffer(int stars) const
    {
        std::vector<TownPriceEntry> offers;
        for (const auto& [building, count] : stages) {
            const int stage = built.at(building) + 1;
            offers.push_back(stage > count ? TownPriceEntry{} : prices->Lookup(building, stage));
        }
        const int best = FindCheapestOffer(offers, stars);
        return best < 0 ? TownPriceEntry{} : offers[static_cast<std::size_t>(best)];
    }
};

class Campaign : public testing::Test {
protected:
    void SetUp() override
    {
        KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
        KPathRules::setUserDataFolder(temp.path().c_str());
        app = std::make_unique<App>();
        Opal::PropertiesParser properties(app->GetProperties());
        ASSERT_TRUE(properties.ParsePropertiesFile(Opal::DOMDoc::ResolveFileName("properties/store")));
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
    }
    void TearDown() override
    {
        ProfileManager::DestroyInstance();
        ProfileManager::SetUserSettings(nullptr);
        ProfileManager::SetProfileFolderOverride("");
        Opal::SetAppObjectLibrary(nullptr);
        app.reset();
        KPathRules::setUserDataFolder("");
        KPathRules::setGameFolder("");
    }

    // The town of that number as its price table sells it, nothing built.
    Town StartTown(int number)
    {
        Town town;
        town.number = number;
        town.prices = TownPrice::Find(&library, TownPriceName(number));
        if (town.prices == nullptr)
            return town;
        for (const TownPriceEntry& entry : town.prices->GetEntries()) {
            town.built[entry.building] = 0;
            town.stages[entry.building] = std::max(town.stages[entry.building], entry.stage);
        }
        return town;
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

    // What the gameplay screen's win writes to the profile.
    static void TakeWin(int coins)
    {
        ProfileManager::SetCoins(ProfileManager::GetCoins() + coins);
        ProfileManager::SetStars(ProfileManager::GetStars() + 1);
        ProfileManager::SetGameLevel(ProfileManager::GetGameLevel() + 1);
    }

    // Buys the cheapest offers while the stars pay them; a finished town
    // pays its reward, opens the next island and the building goes on there.
    void SpendStars(int level, Town& town)
    {
        for (TownPriceEntry offer = town.CheapestOffer(ProfileManager::GetStars()); offer.building >= 0;
             offer = town.CheapestOffer(ProfileManager::GetStars())) {
            town.built[offer.building] = offer.stage;
            TownRecord record;
            record.stages = town.built;
            (void)TownProfile::Pay(town.number, offer, record, town.Current(), town.Total());
            if (!IsTownComplete(town.Current(), town.Total()))
                continue;
            int island = 0;
            ASSERT_TRUE(TownProfile::PayCompletion(town.number, TownProfile::GetTownCompletedCoins(), island));
            std::printf("level %d: town %d finished%s\n", level, town.number,
                        island > 0 ? ", the next island opens" : "");
            if (island <= 0)
                return;
            openedAfter[island] = level;
            ProfileManager::SetTownSelected(island);
            town = StartTown(island);
            ASSERT_NE(town.prices, nullptr) << "island " << island << " has no price table";
        }
    }

    TempFolder temp{"campaign"};
    std::unique_ptr<App> app;
    Opal::Library library;
    int islands = 0;
    // The level after which each island opened.
    std::map<int, int> openedAfter;
};

}  // namespace

TEST_F(Campaign, OneWinOfEveryLevelFinishesEveryTownAndOpensEveryIslandInOrder)
{
    const std::vector<int> levels = testsupport::ListShippedLevels();
    ASSERT_FALSE(levels.empty());
    Town town = StartTown(1);
    ASSERT_NE(town.prices, nullptr);
    for (int level : levels) {
        ASSERT_EQ(ProfileManager::GetGameLevel(), level);
        const int coins = WinLevel(level);
        ASSERT_GE(coins, 0) << "level " << level << " is not won at " << kAttempts << " seeds";
        TakeWin(coins);
        SpendStars(level, town);
        if (HasFatalFailure())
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
    for (int n = 1; n <= islands; ++n) {
        EXPECT_TRUE(ProfileManager::GetTownBonus(n)) << "town " << n << " is never finished";
    }
}
