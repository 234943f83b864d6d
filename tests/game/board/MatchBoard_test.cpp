// Board set-up, queries and the saved copy, on boards drawn as ASCII maps.

#include "game/board/MatchBoard.h"

#include <gtest/gtest.h>

#include "game/kinds/BrickKinds.h"
#include "tests/support/game/BoardFixture.h"
#include "tests/support/game/GlintDouble.h"
#include "tests/support/log/LogCapture.h"

using testsupport::AsciiBoard;

namespace {

// Any three cells in a line of one loose kind along a grid axis.
bool HasLine(const MatchBoard& b)
{
    for (int r = 0; r < b.GetRows(); ++r) {
        for (int c = 0; c < b.GetColumns(); ++c) {
            for (int d = 1; d <= 4; ++d) {
                if (!b.IsValidDirection(d))
                    continue;
                GridCell p{c, r};
                int n = 1;
                const int32_t k = b.GetReportedKind(c, r);
                while (k != 0 && n < 3) {
                    GridCell q;
                    b.Step(p, q, d);
                    if (!b.IsOpenCell(q.column, q.row, true) ||
                        !BrickKindsMatch(k, b.GetReportedKind(q.column, q.row), false))
                        break;
                    p = q;
                    ++n;
                }
                if (n >= 3)
                    return true;
            }
        }
    }
    return false;
}

}  // namespace

TEST(MatchBoardSetup, ColourSlotsAreMappedAndWrittenBack)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"12", "ab"}, {}, {}, {}, {7, 4}));
    EXPECT_EQ(t.Kinds(), (std::vector<std::string>{"74", "gd"}));  // butterflies 16 and 13
    EXPECT_EQ(t.map.CellAt(0, 0)->kind, 7);
    EXPECT_EQ(t.map.CellAt(1, 1)->kind, 13);
}

TEST(MatchBoardSetup, SavedMapIsNotRemapped)
{
    AsciiBoard t;
    LevelMap saved = testsupport::MakeLevelMap({"12", "34"});
    saved.SetSaved(true);
    auto grid = CreateGrid(1, 2, 2, -1);
    MatchBoard b;
    ASSERT_TRUE(b.Setup(*grid, saved, {7, 4, 5, 6}, false));
    EXPECT_EQ(b.GetReportedKind(0, 0), 1);
    EXPECT_EQ(b.GetReportedKind(1, 1), 4);
}

TEST(MatchBoardSetup, PlaceholderAndAnyButterfly)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"PPY", "120"}, {"X", " ", " "}, {}, {}, {3, 5}));
    EXPECT_EQ(t.board.GetReportedKind(0, 0), 40);  // boxed placeholder stays
    EXPECT_EQ(t.board.GetReportedKind(1, 0), 0);   // bare placeholder leaves the cell empty
    const int32_t y = t.board.GetReportedKind(2, 0);
    EXPECT_TRUE(y == 12 || y == 14) << y;  // the butterfly of a level colour
}

TEST(MatchBoardSetup, NoInitialLineOverAThousandSeeds)
{
    const std::vector<std::string> empty(10, std::string(13, '0'));
    for (uint32_t seed = 1; seed <= 1000; ++seed) {
        AsciiBoard t;
        ASSERT_TRUE(t.Build(seed % 2 ? 1 : 2, empty, {}, {}, {}, {1, 2, 3, 4}, true, seed));
        ASSERT_FALSE(HasLine(t.board)) << "seed " << seed;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 13; ++c)
                ASSERT_NE(t.board.GetReportedKind(c, r), 0);
    }
}

TEST(MatchBoardSetup, BadColourListsAreRefused)
{
    const std::vector<std::vector<int32_t>> lists{{}, {0}, {1, 10}, {-1}, {42}};
    for (const auto& colours : lists) {
        SCOPED_TRACE(colours.size());
        testsupport::LogCapture log;
        AsciiBoard t;
        EXPECT_FALSE(t.Build(1, {"000", "000"}, {}, {}, {}, colours));
        EXPECT_TRUE(log.contains("colour list"));
        t.board.Update(0.01f);  // a refused board is inert
        EXPECT_FALSE(t.board.IsOpenCell(0, 0, true));
    }
}

TEST(MatchBoardSetup, UnpairedTeleportsAreSwitchedOff)
{
    AsciiBoard t;
    // Entrance 3 has an exit; entrance 4 has none; exit 9 has no entrance.
    ASSERT_TRUE(t.Build(1, {"1234", "5678"}, {}, {}, {{0, 0, 3, 0}, {1, 0, 4, 0}, {2, 1, 0, 3}, {3, 1, 0, 9}}));
    EXPECT_EQ(t.board.GetBoardCell(0, 0).cell.GetTeleportIn(), 3);
    EXPECT_EQ(t.board.GetBoardCell(1, 0).cell.GetTeleportIn(), 0);
    EXPECT_EQ(t.board.GetBoardCell(2, 1).cell.GetTeleportOut(), 3);
    EXPECT_EQ(t.board.GetBoardCell(3, 1).cell.GetTeleportOut(), 0);
    // With an exit of 50 somewhere every entrance stays.
    AsciiBoard u;
    ASSERT_TRUE(u.Build(1, {"1234", "5678"}, {}, {}, {{0, 0, 3, 0}, {1, 0, 4, 0}, {2, 1, 0, 50}}));
    EXPECT_EQ(u.board.GetBoardCell(1, 0).cell.GetTeleportIn(), 4);
}

TEST(MatchBoardSetup, TeleportIdsOutsideTheTableHaveNoSource)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"1234", "5678"}, {}, {}, {{0, 0, 20, 0}, {1, 0, 21, 0}}));
    EXPECT_EQ(t.board.GetTeleportSource(20), (GridCell{0, 0}));
    for (int id : {0, -1, 21, 49, 51, 32767, -32768}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(t.board.GetTeleportSource(id), (GridCell{-1, -1}));
    }
}

TEST(MatchBoardQueries, WallsBetweenCells)
{
    AsciiBoard t;
    // (0,0) right wall type 1, (1,0) lower wall type 2, (2,0) right both.
    ASSERT_TRUE(t.Build(1, {"1234", "5678"}, {}, {{0, 0, 1}, {1, 0, 16}, {2, 0, 9}}));
    struct Case {
        GridCell a, b;
        int wall;
    };
    const Case cases[] = {
        {{0, 0}, {1, 0}, 1}, {{1, 0}, {0, 0}, 1}, {{1, 0}, {1, 1}, 2}, {{1, 1}, {1, 0}, 2},
        {{2, 0}, {3, 0}, 1}, {{0, 0}, {0, 1}, 0}, {{0, 0}, {1, 1}, 0}, {{0, 0}, {2, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.column << "," << c.a.row << " - " << c.b.column << "," << c.b.row);
        EXPECT_EQ(t.board.GetWallBetween(c.a, c.b), c.wall);
    }
}

TEST(MatchBoardQueries, BlockersAndGround)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"1234T", "56789"}, {"LcIXG", "    W"}));
    struct Case {
        int c, r;
        bool move, swap, target, start;
    };
    const Case cases[] = {
        {0, 0, false, false, false, false},                                      // locker
        {1, 0, true, false, true, false},                                        // chain
        {2, 0, false, true, true, false},                                        // ice
        {3, 0, false, true, false, false},                                       // box
        {4, 0, false, false, false, false},                                      // statue under ground
        {0, 1, true, true, true, true},     {4, 1, false, false, false, false},  // lava ground blocks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c << "," << c.r);
        EXPECT_EQ(t.board.CanMoveBrick(c.c, c.r, true), c.move);
        EXPECT_EQ(t.board.CanSwapBrick(c.c, c.r, true), c.swap);
        EXPECT_EQ(t.board.IsBonusTarget(c.c, c.r, true), c.target);
        EXPECT_EQ(t.board.CanStartMove(c.c, c.r), c.start);
    }
    EXPECT_EQ(t.board.GetShownGroundLevel(4, 1, true), 0);
    EXPECT_EQ(t.board.GetGroundLevel(4, 1, true), 1);
    EXPECT_FALSE(t.board.IsOpenCell(-1, 0, true));
    EXPECT_FALSE(t.board.CanMoveBrick(5, 0, false));
}

TEST(MatchBoardQueries, GroundBreakingBlocksUntilItEnds)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"123", "456"}, {"G  ", "   "}));
    MatchGround& g = t.board.GetGround(0, 0);
    g.StartBreak();
    EXPECT_EQ(g.GetLevel(true), 1);
    EXPECT_EQ(g.GetLevel(false), 0);
    EXPECT_FALSE(t.board.IsOpenCell(0, 0, false));
    for (int i = 0; i < 51; ++i)
        t.board.Update(0.01f);
    EXPECT_EQ(g.GetLevel(true), 0);
    EXPECT_TRUE(t.board.IsOpenCell(0, 0, false));
}

TEST(MatchBoardQueries, GroupCentre)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, std::vector<std::string>(5, "12121")));
    EXPECT_EQ(t.board.GetGroupCentre({}), (GridCell{0, 0}));
    EXPECT_EQ(t.board.GetGroupCentre({{0, 0}, {1, 0}, {2, 0}}), (GridCell{1, 0}));
    // An L of five: the corner.
    EXPECT_EQ(t.board.GetGroupCentre({{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}}), (GridCell{0, 2}));
    // A T of five (row-major): the crossing.
    EXPECT_EQ(t.board.GetGroupCentre({{0, 0}, {1, 0}, {2, 0}, {1, 1}, {1, 2}}), (GridCell{1, 0}));
    // A line of five: the middle.
    EXPECT_EQ(t.board.GetGroupCentre({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}), (GridCell{2, 0}));
    const GridCell four = t.board.GetGroupCentre({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    EXPECT_TRUE(four == (GridCell{1, 0}) || four == (GridCell{2, 0}));
}

TEST(MatchBoardSave, SavedCopyRebuildsTheSameBoard)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"1234", "0000", ".P5Y"}, {"LcIX", " G  ", " X 2"}, {{0, 0, 9}},
                        {{1, 0, 2, 0}, {2, 1, 0, 2}}, {5, 6, 7, 8, 9}));
    t.board.GetBrick(3, 1).SetSack(6);
    LevelMap saved;
    std::vector<int32_t> colours;
    t.board.SaveCells(&saved, &colours);
    EXPECT_TRUE(saved.IsSaved());
    EXPECT_EQ(colours, (std::vector<int32_t>{5, 6, 7, 8, 9}));
    MatchBoard again;
    LevelMap copy = saved;
    ASSERT_TRUE(again.Setup(*t.grid, copy, colours, false));
    LevelMap savedAgain;
    again.SaveCells(&savedAgain, nullptr);
    EXPECT_EQ(savedAgain, saved);
    EXPECT_EQ(again.GetReportedKind(3, 1), 42 + 6);
}

TEST(MatchBoardSetup, EachSetupMakesAGlintThatFollowsTheLogicSteps)
{
    testsupport::GlintDouble* glint = nullptr;
    int made = 0;
    MatchBoard board;
    board.SetGlintFactory(testsupport::MakeGlintFactory(&glint, &made));
    LevelMap map = testsupport::MakeLevelMap({"12", "34"});
    auto grid = CreateGrid(1, 2, 2, -1);
    ASSERT_TRUE(board.Setup(*grid, map, {1, 2, 3, 4}, false));
    ASSERT_NE(glint, nullptr);
    EXPECT_EQ(board.GetGlint(), glint);
    board.Update(0.01f);
    board.Update(0.01f);
    EXPECT_EQ(glint->updates, 2);
    ASSERT_TRUE(board.Setup(*grid, map, {1, 2, 3, 4}, false));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(board.GetGlint(), glint);
    EXPECT_EQ(glint->updates, 0);
}

TEST(MatchBoardSetup, ExitFiftyFindsTheOnlyReadyEntranceOrNone)
{
    AsciiBoard t;
    // Entrances 1, 5 and 20; only entrance 5 holds a brick that may leave.
    ASSERT_TRUE(
        t.Build(1, {"123", "456"}, {"L c", "   "}, {}, {{0, 0, 1, 0}, {1, 0, 5, 0}, {2, 0, 20, 0}, {1, 1, 0, 50}}));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(t.board.GetTeleportSource(50), (GridCell{1, 0}));
    t.board.GetBrick(1, 0).SetFlags(BrickFlag::Locker1);
    EXPECT_EQ(t.board.GetTeleportSource(50), (GridCell{-1, -1}));
    EXPECT_FALSE(t.board.IsTeleportSourceReady(1, 1));
}
