// Every level the game ships is won by the computer player, headless, within
// its limit: the levels of content/levels read through the level roots and
// played in the program's configuration (tests/support/game/LevelPlayer.h)
// with three seeds of the player's choices each.

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/files/KPathRules.h"
#include "game/level/LevelFile.h"
#include "tests/support/game/LevelPlayer.h"

namespace {

class LevelSet : public testing::Test {
protected:
    void SetUp() override { KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str()); }
    void TearDown() override { KPathRules::setGameFolder(""); }
};

}  // namespace

TEST_F(LevelSet, TheComputerWinsEveryLevelWithinItsLimit)
{
    const std::vector<int> levels = LevelFile::ListLevels("");
    ASSERT_GE(levels.size(), 10u);
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(levels[i], int(i) + 1) << "the level set has no gaps";
    for (int level : levels) {
        LevelMap map;
        LevelInfo info;
        ASSERT_TRUE(LevelFile::Read(&map, info, level, "")) << level;
        for (int seed : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "level " << level << " seed " << seed);
            testsupport::LevelPlayer player;
            const testsupport::LevelPlay r = player.Play(map, info, seed);
            ASSERT_TRUE(r.started);
            EXPECT_TRUE(r.won) << "limit " << r.limit << " after " << r.steps << " steps";
            const int used = info.GetParam(LevelParam::PlayType) == 1 ? r.seconds : r.movesUsed;
            std::printf("level %d seed %d: %s, %d of %d %s\n", level, seed, r.won ? "won" : "LOST", used, r.allowed,
                        info.GetParam(LevelParam::PlayType) == 1 ? "seconds" : "moves");
        }
    }
}
