// Every level the game ships is won by the computer player, headless, within
// its limit: the levels of content/levels read through the level roots and
// played in the program's configuration (tests/support/game/LevelPlayer.h)
// with five seeds of the player's choices each. One test per level, so that
// the levels run side by side under ctest. And together, with the same five
// seeds, the levels make the driver fire each of its board effects that play
// reaches at least once (the fluids' ribbons on their mesh strips among them).

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "game/level/LevelFile.h"
#include "tests/support/game/ShippedLevels.h"
#include "tests/support/game/LevelPlayer.h"

namespace {

class LevelSet : public testing::TestWithParam<int> {
protected:
    void SetUp() override { KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str()); }
    void TearDown() override { KPathRules::setGameFolder(""); }
};

}  // namespace

TEST_P(LevelSet, TheComputerWinsWithinItsLimit)
{
    const int level = GetParam();
    LevelMap map;
    LevelInfo info;
    ASSERT_TRUE(LevelFile::Read(&map, info, level, "")) << level;
    const bool timed = info.GetParam(LevelParam::PlayType) == 1;
    for (int seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(testing::Message() << "level " << level << " seed " << seed);
        testsupport::LevelPlayer player;
        const testsupport::LevelPlay r = player.Play(map, info, seed);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.emptyAtStart, 0) << "a level starts with every open cell dealt a brick, not " << r.firstEmpty.column
                                     << "," << r.firstEmpty.row;
        EXPECT_TRUE(r.won) << "limit " << r.limit << " after " << r.steps << " steps, " << r.butterfliesEscaped
                           << " butterflies escaped";
        std::printf("level %d seed %d: %s, %d of %d %s\n", level, seed, r.won ? "won" : "LOST",
                    timed ? r.seconds : r.movesUsed, r.allowed, timed ? "seconds" : "moves");
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelSet, testing::ValuesIn(testsupport::ListShippedLevels()),
                         [](const testing::TestParamInfo<int>& p) {
                             char name[16];
                             std::snprintf(name, sizeof(name), "Level%04d", p.param);
                             return std::string(name);
                         });

namespace {

class LevelSetEffects : public testing::Test {
protected:
    void SetUp() override { KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str()); }
    void TearDown() override { KPathRules::setGameFolder(""); }
};

// The board effects the level driver and its board rules make while the
// computer player plays, by the name of the factory's entry
// (game/effects/GfxFactory.h). Not among them: the hint sparkle (the player
// idles), the no-moves laser (a board left without moves), the mixer's
// exchange (the player's bonus tool), the flying chain (the editor's chain
// key), the field explosion and its delayed hits (two bomb bricks of the
// fourth size swapped together), the statue burst and the plain change of
// a brick's kind, which nothing in the driver makes.
const char* const kDriverEffects[] = {
    "BricksSwap",     "MatchCollapse", "BricksFluid",     "BricksMagnet",      "BricksMagnetFly",
    "BricksRowCol",   "LightningLine", "ExplodeBonus",    "ExplodeBombDebris", "DoubleBombExplode",
    "BricksTeleport", "BricksPath",    "ChangeButterfly", "ExplodeSack",       "ExplodeGround",
    "ExplodeLocker",  "ExplodeBox",    "ExplodeIce",      "ExplodeChain",      "ExplodeBrickStone",
    "ExplodeBrick",   "ExplodeCell",   "ExplodeLocked",   "ExplodeBamboo",
};

}  // namespace

TEST_F(LevelSetEffects, TheShippedLevelsTogetherShowEveryBoardEffectThatPlayReaches)
{
    std::set<std::string> seen;
    for (int level : testsupport::ListShippedLevels()) {
        LevelMap map;
        LevelInfo info;
        ASSERT_TRUE(LevelFile::Read(&map, info, level, "")) << level;
        for (int seed = 1; seed <= 5; ++seed) {
            testsupport::LevelPlayer player;
            (void)player.Play(map, info, seed);
            for (const std::string& line : player.factory.log)
                seen.insert(line.substr(0, line.find(' ')));
            seen.insert(player.factory.unmade.begin(), player.factory.unmade.end());
        }
    }
    for (const char* effect : kDriverEffects)
        EXPECT_EQ(seen.count(effect), 1u) << effect << " is shown by no shipped level";
}
