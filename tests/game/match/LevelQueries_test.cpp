/*
 * Checks the functions that answer questions about a running level: whether its limit is used up,
 * whether it is complete, whether input is locked and how butterflies are ordered. Limits come
 * from LevelInfo parameters compared with BoardStats counters, while completion also looks at a
 * board built from an ASCII map. The two Install functions hook into such a board, so their tests
 * update it or spawn bricks afterwards and inspect what comes out.
 */
#include "game/match/LevelQueries.h"

#include <gtest/gtest.h>

#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "tests/support/game/BoardFixture.h"
#include "tests/support/game/MatchDoubles.h"

TEST(LevelQueries, MoveLimitCountsSwapsAndBonusMovesOnly)
{
    LevelInfo info;
    info.SetParam(LevelParam::PlayType, 0);
    info.SetParam(LevelParam::Moves, 20);
    BoardStats stats;
    stats.SetParam(BoardStat::MovesAdded, 3);
    stats.SetParam(BoardStat::Moves, 20);
    stats.SetParam(BoardStat::PanelHammer, 5);
    // The limit is 20 + 3 = 23 moves and 20 are used. Counting the 5 hammer uses as well would
    // give 25 and end the level too early.
    EXPECT_FALSE(IsLimitReached(&info, stats));
    stats.SetParam(BoardStat::BonusMoves, 3);
    EXPECT_TRUE(IsLimitReached(&info, stats));
    EXPECT_FALSE(IsLimitReached(nullptr, stats));
    info.SetParam(LevelParam::PlayType, 7);
    EXPECT_FALSE(IsLimitReached(&info, stats));
}

TEST(LevelQueries, TimeLimitAddsSeconds)
{
    LevelInfo info;
    info.SetParam(LevelParam::PlayType, 1);
    info.SetParam(LevelParam::Seconds, 60);
    BoardStats stats;
    stats.SetParam(BoardStat::SecondsAdded, 10);
    stats.SetParam(BoardStat::Seconds, 69);
    EXPECT_EQ(GetSecondsLimit(info, stats), 70);
    EXPECT_FALSE(IsLimitReached(&info, stats));
    // Reaching the limit exactly is enough: 60 + 10 = 70.
    stats.SetParam(BoardStat::Seconds, 70);
    EXPECT_TRUE(IsLimitReached(&info, stats));
}

TEST(LevelQueries, CompleteOnlyWhenTheBoardHasSettled)
{
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"123", "456"}));
    LevelCompleteQuery q;
    q.targetsDone = true;
    EXPECT_TRUE(IsLevelComplete(q, t.board));
    // A brick that has just landed keeps the level open for the end check,
    // even though nothing moves any more in that update.
    t.board.SetLanded();
    EXPECT_FALSE(IsLevelComplete(q, t.board));
    q.needBoardIdle = false;
    EXPECT_TRUE(IsLevelComplete(q, t.board));
    // The two waits are independent: waiving the one for the board does not waive the one for
    // effects.
    q.effectsIdle = false;
    EXPECT_FALSE(IsLevelComplete(q, t.board));
    q.needEffectsIdle = false;
    q.targetsDone = false;
    EXPECT_FALSE(IsLevelComplete(q, t.board));
}

TEST(LevelQueries, InputLockedWhilePaused)
{
    EXPECT_FALSE(IsInputLocked(true, true, true));
    EXPECT_TRUE(IsInputLocked(false, true, true));  // paused: the layout takes no mouse
    EXPECT_TRUE(IsInputLocked(true, false, true));
    EXPECT_TRUE(IsInputLocked(true, true, false));
}

TEST(LevelQueries, TeleportsBecomeEffects)
{
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"12T", "34T", "565"}, {}, {}, {{0, 2, 7, 0}, {2, 2, 0, 7}}));
    testsupport::EffectLayerDouble effects;
    InstallTeleportEffects(t.board, effects);
    // The number 7 links (0, 2) and (2, 2). Emptying (2, 2) lets the brick at (0, 2) pass through,
    // which one update reports as a source and exit pair.
    t.board.GetBrick(2, 2).Remove();
    t.board.Update(0.01f);
    ASSERT_EQ(effects.teleports.size(), 1u);
    EXPECT_EQ(effects.teleports[0].first, (GridCell{0, 2}));
    EXPECT_EQ(effects.teleports[0].second, (GridCell{2, 2}));
}

TEST(LevelQueries, ButterflyOrder)
{
    EXPECT_TRUE(ButterflyBefore({9, 1, 2}, {0, 0, 3}));
    EXPECT_TRUE(ButterflyBefore({9, 1, 3}, {0, 2, 3}));
    // The third value is compared before the second, as the 9, 1, 2 case shows. With both equal, a
    // smaller first value does not put an entry ahead, though equality below does look at it.
    EXPECT_FALSE(ButterflyBefore({0, 2, 3}, {9, 2, 3}));
    EXPECT_TRUE(ButterflyEqual({1, 2, 3}, {1, 2, 3}));
    EXPECT_FALSE(ButterflyEqual({1, 2, 3}, {0, 2, 3}));
}

TEST(LevelQueries, RefillFollowsTheLevelWeights)
{
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"123", "456"}, {}, {}, {}, {1, 2}));
    LevelInfo info;
    info.SetParam(LevelParam::CollectFaller, 3);
    info.SetParam(LevelParam::FieldFallers, 1);
    BoardStats stats;
    bool quiet = false;
    InstallRefillChoice(t.board, info, stats, quiet);
    int fallers = 0;
    for (int i = 0; i < 200; ++i) {
        const int32_t kind = t.board.SpawnBrick(0, 0).GetKind(true);
        // Kinds 1 and 2 are the refill colours given to Build; 35 is the faller that the level
        // parameters add.
        ASSERT_TRUE(kind == 1 || kind == 2 || kind == 35) << kind;
        fallers += kind == 35;
        if (kind == 35)
            t.board.GetBrick(0, 0).SetKind(1);  // keep the field below its faller count
    }
    EXPECT_GT(fallers, 0);
    // With a faller on the field no more come.
    t.board.GetBrick(1, 1).SetKind(35);
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(t.board.SpawnBrick(0, 0).GetKind(true), 35);
}

TEST(LevelQueries, AQuietRefillAsksAboutItsOwnCell)
{
    // Colour 1 lines up beside the spawn cell (0, 0) and colour 2 below it.
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"0114", "2334", "2545"}, {}, {}, {}, {1, 2, 3}));
    const LevelInfo info;
    const BoardStats stats;
    bool quiet = true;
    // The installed choice refers to this variable instead of copying it, so the variable must
    // outlive the spawns.
    InstallRefillChoice(t.board, info, stats, quiet);
    for (int i = 0; i < 100; ++i) {
        // A 1 would complete the row 1, 1, 1 and a 2 the column 2, 2, 2, which leaves 3 as the one
        // quiet colour.
        ASSERT_EQ(t.board.SpawnBrick(0, 0).GetKind(true), 3);
        // Clearing the cell gives the next spawn the same neighbours to decide on.
        t.board.GetBrick(0, 0).SetKind(0);
    }
    quiet = false;
    int others = 0;
    for (int i = 0; i < 100; ++i) {
        others += t.board.SpawnBrick(0, 0).GetKind(true) != 3;
        t.board.GetBrick(0, 0).SetKind(0);
    }
    EXPECT_GT(others, 0) << "the flag is read at each spawn";
}
