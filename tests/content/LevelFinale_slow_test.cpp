// The finale of every shipped level ends: each level of content/levels is
// played by the computer player in the gameplay screen (the scene of
// tests/support/game/GameplayScene.h, with the real top panel and its
// finale) at the five seeds of the level-set test, and the log's finale
// line, from the level's completion to the completed window, gives at most
// 30 s of game time. Each level prints its longest finale and the coins the
// level paid with it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/files/KPathRules.h"
#include "engine/math/Random.h"
#include "game/level/LevelFile.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "tests/support/game/GameplayScene.h"
#include "tests/support/game/ShippedLevels.h"
#include "tests/support/log/LogCapture.h"

namespace {

constexpr double kLongestFinale = 30.0;
// Game time a level may take, finale included, before the run counts as
// stuck: the longest shipped level takes a few minutes.
constexpr int kMaxSteps = 100 * 60 * 15;

struct Finale {
    bool started = false;
    bool ended = false;
    double seconds = 0.0;
    int coins = 0;
    std::string log;
};

// The seconds and coins of the finale's end line, if the log has it.
bool ReadFinaleEnd(const std::string& log, int level, Finale& out)
{
    const std::string prefix = "GAME: level " + std::to_string(level) + ": the finale ended after ";
    const std::size_t at = log.find(prefix);
    if (at == std::string::npos)
        return false;
    return std::sscanf(log.c_str() + at + prefix.size(), "%lf s of game time, %d coins", &out.seconds, &out.coins) == 2;
}

// Plays the level, copied into the scene's game folder, with the computer
// player from its start to the screen it leaves to.
Finale PlayToTheEnd(int level, const LevelMap& map, const LevelInfo& info, int seed)
{
    Finale r;
    testsupport::LogCapture log;
    testsupport::GameplayScene scene;
    EXPECT_TRUE(scene.HasProfile());
    EXPECT_TRUE(LevelFile::Write(map, info, level, ""));
    scene.app->GetProperties()->SetString("cheat_keys", "true");
    scene.app->GetProperties()->SetString("autoplay", "true");
    ForgetOnceReadSwitches();
    Opal::SeedRand(uint32_t(seed));
    EXPECT_TRUE(scene.Enter(level));
    scene.StepUntil([&] { return !scene.InGameplay(); }, kMaxSteps);
    EXPECT_FALSE(scene.InGameplay()) << "the level did not end";
    r.log = log.text();
    r.started =
        r.log.find("GAME: level " + std::to_string(level) + " complete: the finale starts") != std::string::npos;
    r.ended = ReadFinaleEnd(r.log, level, r);
    scene.app->GetProperties()->SetString("cheat_keys", "false");
    scene.app->GetProperties()->SetString("autoplay", "false");
    ForgetOnceReadSwitches();
    return r;
}

class LevelFinale : public testing::TestWithParam<int> {};

}  // namespace

TEST_P(LevelFinale, EndsWithinThirtySecondsOfGameTime)
{
    const int level = GetParam();
    LevelMap map;
    LevelInfo info;
    KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
    const bool read = LevelFile::Read(&map, info, level, "");
    KPathRules::setGameFolder("");
    ASSERT_TRUE(read) << level;
    Finale longest;
    for (int seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(testing::Message() << "level " << level << " seed " << seed);
        const Finale r = PlayToTheEnd(level, map, info, seed);
        ASSERT_TRUE(r.started) << "the level was not completed";
        ASSERT_TRUE(r.ended) << "no completed window after the finale";
        EXPECT_LE(r.seconds, kLongestFinale) << r.coins << " coins";
        std::printf("level %d seed %d: finale %.1f s, %d coins\n", level, seed, r.seconds, r.coins);
        if (r.seconds >= longest.seconds)
            longest = r;
    }
    std::printf("level %d: longest finale %.1f s, %d coins\n", level, longest.seconds, longest.coins);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelFinale, testing::ValuesIn(testsupport::ListShippedLevels()),
                         [](const testing::TestParamInfo<int>& p) {
                             char name[16];
                             std::snprintf(name, sizeof(name), "Level%04d", p.param);
                             return std::string(name);
                         });
