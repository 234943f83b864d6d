/*
 * Runs a table of relaxed modes and failure counts through ComputeLevelAssists and checks the
 * extra moves and seconds it grants.
 */
#include "game/gameplay/LevelAssists.h"

#include <gtest/gtest.h>

#include "game/level/LevelInfo.h"

TEST(LevelAssists, RelaxedModesAndRepeatedFailuresAddMovesAndSeconds)
{
    // Relaxed mode 1 gives half the level's limits, rounded down: 25 moves give 12, 95 seconds
    // give 47. Hardness 5 raises the share to 0.7, so 17 and 66. From 8 fails, each full 900
    // levelSeconds adds 3 moves and 5 seconds. The last row sums both: 12 + 6 and 47 + 10.
    struct Case {
        const char* name;
        int relaxed;
        int hardness;
        int levelSeconds;
        int fails;
        int moves;
        int seconds;
    };
    // A level of 25 moves and 95 seconds.
    const Case cases[] = {
        {"none", 0, 0, 0, 0, 0, 0},
        {"relaxed", 1, 3, 0, 0, 12, 47},
        {"relaxed, hardness 5", 1, 5, 0, 0, 17, 66},
        {"zen", 2, 0, 0, 0, 50000, 18000},
        {"8 fails, 1799 s", 0, 0, 1799, 8, 3, 5},
        {"8 fails, 2700 s", 0, 0, 2700, 8, 9, 15},
        {"7 fails", 0, 0, 2700, 7, 0, 0},
        {"8 fails, 899 s", 0, 0, 899, 8, 0, 0},
        {"relaxed and failing", 1, 0, 1800, 9, 18, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelInfo info;
        info.SetParam(LevelParam::Moves, 25);
        info.SetParam(LevelParam::Seconds, 95);
        info.SetParam(LevelParam::Hardness, c.hardness);
        const LevelAssists a = ComputeLevelAssists(info, c.relaxed, c.levelSeconds, c.fails);
        EXPECT_EQ(a.moves, c.moves);
        EXPECT_EQ(a.seconds, c.seconds);
    }
}
