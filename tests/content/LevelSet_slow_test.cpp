// Every level the game ships is won by the computer player, headless, within
// its limit: the levels of content/levels read through the level roots and
// played in the program's configuration (tests/support/game/LevelPlayer.h)
// with five seeds of the player's choices each. One test per level, so that
// the levels run side by side under ctest.

#include <gtest/gtest.h>

#include <cstdio>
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
