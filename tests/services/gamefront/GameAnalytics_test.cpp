/*
 * Checks the events the game logs: their names, their parameters and the order of those
 * parameters. The fixture gives the profile a known level and coin count, and a recorder keeps the
 * events, so that each one can be compared as a single line of text. Progress values come from the
 * profile, while the level results also combine the board's counts with the level's goals. The
 * last test replaces the recorder with the real core and looks at the file saved at shutdown.
 */
#include "services/gamefront/GameAnalytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/profile/ProfileManager.h"
#include "tests/support/analytics/RecordingAnalytics.h"
#include "tests/support/game/ProfileSandbox.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/temp/TempFolder.h"

namespace {

class GameAnalyticsTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the recorder, the properties and the profile
    // folder are in place when the manager is first asked for. The level and coins set here appear
    // in the expected texts as 12 and 300.
    GameAnalyticsTest()
    {
        (void)profiles.Manager();
        ProfileManager::SetGameLevel(12);
        ProfileManager::SetCoins(300);
        KAnalytics::init("veltra", 0, nullptr);
    }

    // The last event as "name k=v k=v".
    std::string Last()
    {
        // Calling back() on an empty vector is undefined, so a test that logged nothing gets an
        // empty text to compare.
        if (analytics.events.empty())
            return "";
        const auto& event = analytics.events.back();
        std::string text = event.name;
        for (const auto& [key, value] : event.params)
            text += " " + key + "=" + value;
        return text;
    }

    testsupport::RecordingAnalytics analytics;
    testsupport::TestLayoutServices layout;
    testsupport::ProfileSandbox profiles;
};

TEST_F(GameAnalyticsTest, GeneralEventsCarryTheProgressAndTheirData)
{
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        int version;
        const char* expected;
    };
    // The rows cover how the two texts are used. With both given, the first is the key and the
    // second its value; with only the first, it becomes the value of "data"; without the first,
    // the second is dropped. A level version of 0 adds no parameter.
    const Case cases[] = {
        {"Rate_OK", "", "", 0, "Rate_OK level=i:12 coins_total=i:300"},
        {"Rate_OK", "", "ignored", 3, "Rate_OK level=i:12 level_version=i:3 coins_total=i:300"},
        {"Volume_Music", "750", "", 0, "Volume_Music level=i:12 coins_total=i:300 data=s:750"},
        {"Game_Language", "Language", "de", 0, "Game_Language level=i:12 coins_total=i:300 Language=s:de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Set for every row, because the profile keeps the version and the 3 of the second row
        // would show up in the third.
        ProfileManager::SetGameLevelVersion(c.version);
        GameAnalytics::LogEvent(c.name, c.a, c.b);
        EXPECT_EQ(Last(), c.expected);
        EXPECT_EQ(analytics.events.back().count, 1);
    }
    GameAnalytics::LogBonusPurchased("BonusHammer");
    EXPECT_EQ(Last(), "BonusPurchased level=i:12 bonus=s:BonusHammer");
    ProfileManager::SetStars(7);
    // The 4 is the stars passed for this element, while stars_total is the 7 held by the profile.
    GameAnalytics::LogIslandUnlockElement(2, 3, 4);
    EXPECT_EQ(Last(),
              "IslandUnlockElement island=i:2 island_element=i:3 stars=i:4 stars_total=i:7 level=i:12 "
              "coins_total=i:300");
    GameAnalytics::LogCoinsPurchased(9, 5000);
    EXPECT_EQ(Last(), "CoinsPurchased pack=i:9 coins=i:5000 level=i:12 coins_total=i:300");
    EXPECT_TRUE(analytics.purchases.empty()) << "no store item, no purchase record";
}

TEST_F(GameAnalyticsTest, LevelResultsFollowThePlayTypeAndTheLevelsEnd)
{
    LevelInfo moves;
    moves.SetParam(LevelParam::PlayType, 0);
    moves.SetParam(LevelParam::Moves, 20);
    moves.SetParam(LevelParam::Collect1, 30);
    moves.SetParam(LevelParam::CollectGold, 0);
    BoardStats stats;
    // The reported moves are 15 plus the 2 bonus moves, 17, which leaves 3 of the level's 20.
    stats.SetParam(BoardStat::Moves, 15);
    stats.SetParam(BoardStat::BonusMoves, 2);
    stats.SetParam(BoardStat::Self, 1);
    stats.SetParam(BoardStat::Seconds, 95);
    // 26 of the 30 wanted pieces leave 4, reported as remains_brick1 by the failed and continued
    // events below.
    stats.SetParam(BoardStat::Target1, 26);
    stats.SetParam(BoardStat::Match4, 3);
    stats.SetParam(BoardStat::PanelColumn, 1);
    ProfileManager::SetGameLevelSeconds(140);
    ProfileManager::SetGameLevelFails(2);

    // A completed level reports no remaining pieces, although these counts would leave 4.
    GameAnalytics::LogLevelCompleted(stats, moves);
    EXPECT_EQ(Last(),
              "LevelCompleted level=i:12 coins_total=i:300 moves=i:17 moves_bonus=i:2 moves_self=i:1 "
              "moves_remains=i:3 seconds=i:95 match4=i:3 panel_col=i:1 level_fails=i:2");

    LevelInfo time;
    time.SetParam(LevelParam::PlayType, 1);
    time.SetParam(LevelParam::Seconds, 120);
    time.SetParam(LevelParam::Collect1, 30);
    stats.SetParam(BoardStat::SecondsAdded, 10);
    // The same counts now belong to a timed level, so the moves still stored in them are left out
    // and the added seconds appear instead.
    GameAnalytics::LogLevelFailed(stats, time);
    EXPECT_EQ(Last(),
              "LevelFailed level=i:12 coins_total=i:300 seconds=i:95 seconds_add=i:10 match4=i:3 "
              "panel_col=i:1 remains_brick1=i:4 level_seconds=i:140 level_fails=i:2");

    // Continuing reports only what is still missing and the totals for the level, even though a
    // level played by moves is passed.
    GameAnalytics::LogLevelContinue(stats, moves);
    EXPECT_EQ(Last(),
              "LevelContinue level=i:12 coins_total=i:300 remains_brick1=i:4 level_seconds=i:140 "
              "level_fails=i:2");
}

TEST_F(GameAnalyticsTest, TheRunsRecordIsSavedOnlyWhenAskedFor)
{
    TempFolder temp("analytics");
    GameAnalytics::SetRecordFolder(temp.path());
    const std::string path = temp / "analytics.json";

    layout.properties.SetInteger("analytics", 0);
    // The flag has to be forgotten after each change of the property, so that Init goes by the new
    // value.
    GameAnalytics::ForgetAnalyticsFlag();
    GameAnalytics::Init();
    GameAnalytics::Shutdown();
    EXPECT_FALSE(std::ifstream(path).good());

    // With the record asked for, the core runs and the record holds the events.
    layout.properties.SetInteger("analytics", 1);
    GameAnalytics::ForgetAnalyticsFlag();
    // The recorder's run must end first, so that the init below starts the newly installed core.
    KAnalytics::shutdown();
    GameAnalytics::Init();  // installs the core in place of the recorder
    KAnalytics::init("veltra", 0, nullptr);
    GameAnalytics::LogLevelEnter();
    KAnalytics::logPurchase("veltra.coins.pack1", 0.99f, "USD");
    // The record is saved while the core still runs, so events waiting in the queue can reach it;
    // stopping the core comes second.
    GameAnalytics::Shutdown();
    KAnalytics::shutdown();
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"id\": \"LevelEnter\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"currency\": \"USD\""), std::string::npos) << text;
    // The folder and the flag outlive this test, but the temporary folder and the properties do
    // not, so both are reset.
    GameAnalytics::SetRecordFolder("");
    GameAnalytics::ForgetAnalyticsFlag();
}

}  // namespace
