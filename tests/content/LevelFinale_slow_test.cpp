// The finale of every shipped level ends in its time: each level of
// content/levels is played by the computer player in the gameplay screen
// (the scene of tests/support/game/GameplayScene.h, with the real top panel
// and its finale) at twenty seeds, and the log's finale line, from the
// level's completion to the completed window, gives at most 30 s of game
// time when the bombs fly in as one batch. The bombs are the ones the top
// panel's finale sends, as its own count tells (the dots that fly to the
// targets or to the move counter meanwhile are none): at most one for each
// move left at the level's completion, on a time level one for each five
// seconds left, rounded up, and the test checks that bound too; fewer fly
// where a small skull group that the finale's falls line up halves what is
// left. A finale of more batches (from 14 bombs on seven fly at a time,
// each batch after the last one's firing) may take on top of that what each
// later batch takes at the game's own pace: its flights, the firing's delay
// and one rerun of the firing per bomb. The four-colour hexagonal boards
// (levels 16 and 30) cascade for many seconds after every blast; a finale
// that waits for each cascade to end before its next step, or that fires
// the bonus bricks its own falls make, runs long or never ends there.
//
// A level's twenty seeds are four tests of five seeds each, so that a
// parallel run spreads them. Each prints every seed's finale (seconds,
// coins, bombs and the bombs its completion left) and its longest; a
// level's longest over its twenty seeds is the longest of its four "longest
// finale" lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "engine/files/KPathRules.h"
#include "engine/math/Random.h"
#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxFlyBezier.h"
#include "game/level/LevelFile.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/toppanel/TopPanel.h"
#include "tests/support/game/GameplayScene.h"
#include "tests/support/game/ShippedLevels.h"
#include "tests/support/log/LogCapture.h"

namespace {

// A finale of one batch of bombs: the firing of the bonus bricks left, the
// batch's flights and firing, and the board coming to rest.
constexpr double kOneBatch = 30.0;
// Game time a level may take, finale included, before the run counts as
// stuck: the longest shipped level takes a few minutes.
constexpr int kMaxSteps = 100 * 60 * 15;
// A level's seeds: kSeedGroups tests of kSeedsPerGroup seeds each.
constexpr int kSeedsPerGroup = 5;
constexpr int kSeedGroups = 4;

// The seconds a finale whose remaining moves made that many bombs may take:
// the first batch's finale, and each later batch at the game's own pace.
double AllowedSeconds(int bombs)
{
    double allowed = kOneBatch;
    for (int left = bombs - TopPanel::BombsInBatch(bombs); left > 0;) {
        const int n = TopPanel::BombsInBatch(left);
        // The panel sends the batch's bombs one after another; the last one
        // leaves n - 1 spacings after the first and flies a dot's time.
        allowed += TopPanel::kBombSpacing * (n - 1) + GfxFlyBonusFluid::kFlightTime;
        // Once they are down the panel asks for the firing after its delay,
        // and the firing sets off one bomb each time it runs.
        allowed += TopPanel::kFiringDelay + GameBonusExplodeBonuses::kRerunDelay * n;
        left -= n;
    }
    return allowed;
}

struct Finale {
    bool started = false;
    bool ended = false;
    double seconds = 0.0;
    int coins = 0;
    // The bombs the top panel's finale sent, and in how many batches.
    int bombs = 0;
    int batches = 0;
    // The bombs the level's completion left: the moves left, or on a time
    // level the seconds left / 5 rounded up.
    int left = 0;
    // Bonus bricks on the board at the level's completion.
    int present = 0;
    // Where the time went, in seconds from the level's completion: the
    // last moment a firing or a bomb's blast waited on the board's timer,
    // the board moved, and an effect ran on it.
    double firing = 0.0;
    double falls = 0.0;
    double effects = 0.0;
    int seed = 0;
    std::string log;
};

int CountBonusBricks(const MatchBoard& board)
{
    int n = 0;
    for (int c = 0; c < board.GetColumns(); ++c)
        for (int r = 0; r < board.GetRows(); ++r)
            n += board.IsBonusBrick(c, r) ? 1 : 0;
    return n;
}

// The top panel's batches for that many bombs.
int Batches(int bombs)
{
    int n = 0;
    for (; bombs > 0; ++n)
        bombs -= TopPanel::BombsInBatch(bombs);
    return n;
}

// The bombs the finale may send: the moves left, or on a time level the
// seconds left divided by 5 and rounded up.
int BombsLeft(const GameMatch& match)
{
    if (match.GetPlayType() == 0)
        return std::max(0, match.GetMovesLimit() - match.GetStats().GetMovesUsed(false));
    return (std::max(0, match.GetSecondsLimit() - match.GetStats().GetSeconds()) + 4) / 5;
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
    bool complete = false;
    int stepsSinceComplete = 0;
    scene.StepUntil(
        [&] {
            if (!scene.InGameplay())
                return true;
            const GameMatch& match = scene.Match();
            if (const auto* panel = dynamic_cast<const TopPanel*>(scene.screen->FindChild("TopPanel")))
                r.bombs = panel->GetFinaleBombs();
            if (!complete && match.IsLevelComplete(false, false)) {
                complete = true;
                r.left = BombsLeft(match);
                r.present = CountBonusBricks(match.GetBoard());
            }
            if (complete) {
                const double t = 0.01 * stepsSinceComplete++;
                r.firing = match.GetPendingBonusCount() > 0 ? t : r.firing;
                r.falls = match.IsBusy(false) ? t : r.falls;
                r.effects = match.IsLevelComplete(false, true) ? r.effects : t;
            }
            return false;
        },
        kMaxSteps);
    EXPECT_FALSE(scene.InGameplay()) << "the level did not end";
    r.batches = Batches(r.bombs);
    r.seed = seed;
    r.log = log.text();
    r.started =
        r.log.find("GAME: level " + std::to_string(level) + " complete: the finale starts") != std::string::npos;
    r.ended = ReadFinaleEnd(r.log, level, r);
    scene.app->GetProperties()->SetString("cheat_keys", "false");
    scene.app->GetProperties()->SetString("autoplay", "false");
    ForgetOnceReadSwitches();
    return r;
}

class LevelFinale : public testing::TestWithParam<std::tuple<int, int>> {};

}  // namespace

TEST_P(LevelFinale, EndsInThirtySecondsAndItsLaterBatchesTime)
{
    const int level = std::get<0>(GetParam());
    const int firstSeed = 1 + kSeedsPerGroup * std::get<1>(GetParam());
    const int lastSeed = firstSeed + kSeedsPerGroup - 1;
    LevelMap map;
    LevelInfo info;
    KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
    const bool read = LevelFile::Read(&map, info, level, "");
    KPathRules::setGameFolder("");
    ASSERT_TRUE(read) << level;
    Finale longest;
    for (int seed = firstSeed; seed <= lastSeed; ++seed) {
        SCOPED_TRACE(testing::Message() << "level " << level << " seed " << seed);
        const Finale r = PlayToTheEnd(level, map, info, seed);
        ASSERT_TRUE(r.started) << "the level was not completed";
        ASSERT_TRUE(r.ended) << "no completed window after the finale";
        EXPECT_LE(r.bombs, r.left) << "the finale sent more bombs than the completion left";
        EXPECT_LE(r.seconds, AllowedSeconds(r.bombs)) << r.coins << " coins, " << r.bombs << " bombs";
        std::printf(
            "level %d seed %d: finale %.1f s (%.1f s allowed), %d coins, %d bonus bricks at the start, %d "
            "bombs of %d left in %d batches; the last firing at %.1f s, falls until %.1f s, effects until %.1f s\n",
            level, seed, r.seconds, AllowedSeconds(r.bombs), r.coins, r.present, r.bombs, r.left, r.batches, r.firing,
            r.falls, r.effects);
        if (r.seconds >= longest.seconds)
            longest = r;
    }
    std::printf(
        "level %d seeds %d-%d: longest finale %.1f s (%.1f s allowed) at seed %d, %d coins, %d bombs of %d left\n",
        level, firstSeed, lastSeed, longest.seconds, AllowedSeconds(longest.bombs), longest.seed, longest.coins,
        longest.bombs, longest.left);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelFinale,
                         testing::Combine(testing::ValuesIn(testsupport::ListShippedLevels()),
                                          testing::Range(0, kSeedGroups)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& p) {
                             const int first = 1 + kSeedsPerGroup * std::get<1>(p.param);
                             char name[40];
                             std::snprintf(name, sizeof(name), "Level%04dSeeds%02dTo%02d", std::get<0>(p.param), first,
                                           first + kSeedsPerGroup - 1);
                             return std::string(name);
                         });
