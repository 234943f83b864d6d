// The finale of every shipped level ends: each level of content/levels is
// played by the computer player in the gameplay screen (the scene of
// tests/support/game/GameplayScene.h, with the real top panel and its
// finale) at the five seeds of the level-set test, and the log's finale
// line, from the level's completion to the completed window, gives at most
// 30 s of game time. Only a finale whose remaining moves fly in more than
// one batch (more than 13 bombs; they then fly seven at a time, each batch
// after the last one's blasts) may take beyond that the time those bombs
// need by themselves: the bombs fire 0.6 s apart and each batch flies and
// settles. The four-colour hexagonal boards (levels 16 and 30, which leave
// at most 13 moves at these seeds, so 30 s flat) cascade for many seconds
// after every blast; a finale that waits for each cascade to end before its
// next step, or that fires the bonus bricks its own falls make, runs long
// or never ends there. Each level prints its longest finale and the coins
// the level paid with it.

#include <gtest/gtest.h>

#include <algorithm>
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
// What each bomb of the remaining moves and each batch of them take beyond
// that when they need more than one batch (still needed: levels 1 and 29
// drop up to 28 and 29 bombs and take up to 33 s): the firing's pace, and a
// batch's flights (0.3 s apart, about a second in the air) with the
// settling of the board after it.
constexpr double kSecondsPerBomb = 0.6;
constexpr double kSecondsPerBatch = 4.0;
// Game time a level may take, finale included, before the run counts as
// stuck: the longest shipped level takes a few minutes.
constexpr int kMaxSteps = 100 * 60 * 15;

struct Finale {
    bool started = false;
    bool ended = false;
    double seconds = 0.0;
    int coins = 0;
    // The remaining moves' bombs that flew in, and in how many batches.
    int bombs = 0;
    int batches = 0;
    // Bonus bricks on the board at the level's completion.
    int present = 0;
    std::string log;

    double Allowed() const
    {
        if (batches <= 1)
            return kLongestFinale;
        return kLongestFinale + kSecondsPerBomb * bombs + kSecondsPerBatch * batches;
    }
};

int CountBonusBricks(const MatchBoard& board)
{
    int n = 0;
    for (int c = 0; c < board.GetColumns(); ++c)
        for (int r = 0; r < board.GetRows(); ++r)
            n += board.IsBonusBrick(c, r) ? 1 : 0;
    return n;
}

// The top panel's batches: seven at a time while more than thirteen are left,
// then the rest.
int Batches(int bombs)
{
    int n = 0;
    for (; bombs > 0; ++n)
        bombs -= bombs / 7 > 1 ? 7 : bombs;
    return n;
}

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
    int fluidsBefore = -1;
    scene.StepUntil(
        [&] {
            if (fluidsBefore < 0 && scene.InGameplay() && scene.Match().IsLevelComplete(false, false)) {
                fluidsBefore = scene.factory.Count("FlyBonusFluid");
                r.present = CountBonusBricks(scene.Match().GetBoard());
            }
            return !scene.InGameplay();
        },
        kMaxSteps);
    EXPECT_FALSE(scene.InGameplay()) << "the level did not end";
    r.bombs = scene.factory.Count("FlyBonusFluid") - std::max(fluidsBefore, 0);
    r.batches = Batches(r.bombs);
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
        EXPECT_LE(r.seconds, r.Allowed()) << r.coins << " coins, " << r.bombs << " bombs";
        std::printf(
            "level %d seed %d: finale %.1f s (%.1f s allowed), %d coins, %d bonus bricks at the start, %d "
            "bombs in %d batches\n",
            level, seed, r.seconds, r.Allowed(), r.coins, r.present, r.bombs, r.batches);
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
