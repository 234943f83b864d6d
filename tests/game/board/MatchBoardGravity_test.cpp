// Falling, sliding, teleports and refill, step by step on ASCII boards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board/MatchBoard.h"
#include "tests/support/game/BoardFixture.h"

using testsupport::AsciiBoard;

namespace {

// Removes the bricks at once and runs the update in which they vanish.
void Empty(AsciiBoard& t, const std::vector<GridCell>& cells)
{
    for (const GridCell& c : cells)
        t.board.GetBrick(c.column, c.row).Remove();
}

bool Full(const AsciiBoard& t)
{
    for (int r = 0; r < t.board.GetRows(); ++r)
        for (int c = 0; c < t.board.GetColumns(); ++c)
            if (t.board.IsEmptyCell(c, r))
                return false;
    return true;
}

}  // namespace

TEST(BoardGravity, AColumnFallsOneBrickAfterAnotherWithAStagger)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"141", "252", "363", "474"}));
    Empty(t, {{1, 2}, {1, 3}});
    const MatchBrick* top = &t.board.GetBrick(1, 0);
    const MatchBrick* second = &t.board.GetBrick(1, 1);
    // Step at which a cell first holds a moving brick.
    int arrival[4] = {-1, -1, -1, -1};
    for (int step = 0; step < 200 && (step == 0 || !Full(t) || t.board.IsBusy()); ++step) {
        t.board.Update(0.01f);
        for (int r = 0; r < 4; ++r)
            if (arrival[r] < 0 && t.board.GetBrick(1, r).GetState() != BrickState::Settled &&
                t.board.GetReportedKind(1, r) != 0 && &t.board.GetBrick(1, r) != (r == 0 ? top : nullptr))
                arrival[r] = step;
    }
    ASSERT_TRUE(Full(t));
    // The two bricks kept their order and went down two cells.
    EXPECT_EQ(&t.board.GetBrick(1, 3), second);
    EXPECT_EQ(&t.board.GetBrick(1, 2), top);
    EXPECT_EQ(t.board.GetReportedKind(1, 3), 5);
    EXPECT_EQ(t.board.GetReportedKind(1, 2), 4);
    // Cell 1 is vacated by the first pull and waits 0.02 s (two steps)
    // before the brick above may follow; the spawn cell fills last.
    EXPECT_EQ(arrival[2], 0);
    EXPECT_GE(arrival[1] - arrival[2], 2);
    EXPECT_GE(arrival[0] - arrival[1], 2);
}

TEST(BoardGravity, NewBricksAppearHalfACellAboveAndFallIn)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"123", "456"}));
    Empty(t, {{1, 0}});
    t.board.Update(0.01f);
    const MatchBrick& b = t.board.GetBrick(1, 0);
    ASSERT_NE(b.GetKind(false), 0);
    EXPECT_EQ(b.GetState(), BrickState::Waiting);
    EXPECT_FLOAT_EQ(b.GetPosition(false).y, t.grid->GetCellCenterY(1, 0) - 32.0f);
    EXPECT_NE(b.GetAnimations() & BrickAnim::Appear, 0);
    EXPECT_GT(t.Settle(), 0);
    EXPECT_FLOAT_EQ(b.GetPosition(true).y, t.grid->GetCellCenterY(1, 0));
}

TEST(BoardGravity, DiagonalSlideUnderABlockerOnly)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"123", "4T5", "676"}));
    const MatchBrick* left = &t.board.GetBrick(0, 1);
    const MatchBrick* right = &t.board.GetBrick(2, 1);
    Empty(t, {{1, 2}});
    ASSERT_GT(t.Settle(), 0);
    EXPECT_TRUE(Full(t));
    // The brick under the statue came from one side.
    const MatchBrick* under = &t.board.GetBrick(1, 2);
    EXPECT_TRUE(under == left || under == right);
}

TEST(BoardGravity, NoSlideFromANeighbourThatCanFallStraightDown)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"123", "4T5", "676"}));
    const MatchBrick* left = &t.board.GetBrick(0, 1);
    const MatchBrick* right = &t.board.GetBrick(2, 1);
    Empty(t, {{0, 2}, {1, 2}});
    t.board.Update(0.01f);
    // (0, 1) falls straight into (0, 2); (1, 2) gets the right-hand brick.
    EXPECT_EQ(&t.board.GetBrick(0, 2), left);
    EXPECT_EQ(&t.board.GetBrick(1, 2), right);
}

TEST(BoardGravity, WalledCornersStopASlide)
{
    struct Case {
        const char* name;
        std::vector<testsupport::WallEntry> walls;
        bool filled;
    };
    const Case cases[] = {
        {"no walls", {}, true},
        {"one corner path open on each side", {{0, 1, 1}, {1, 1, 1}}, true},
        {"every corner path walled", {{0, 1, 3}, {1, 1, 3}, {1, 2, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsciiBoard t;
        ASSERT_TRUE(t.Build(1, {"123", "4T5", "676"}, {}, c.walls));
        Empty(t, {{1, 2}});
        ASSERT_GT(t.Settle(), 0);
        EXPECT_EQ(!t.board.IsEmptyCell(1, 2), c.filled);
    }
}

TEST(BoardGravity, ExitFiftyTakesFromAReadyEntrance)
{
    AsciiBoard t;
    // The exit (2, 2) sits under a statue; entrance 7 at (0, 2) is its only
    // ready entrance, entrance 3 at (0, 0) holds a locked brick.
    ASSERT_TRUE(
        t.Build(1, {"12T", "34T", "565"}, {"L  ", "   ", "   "}, {}, {{0, 0, 3, 0}, {0, 2, 7, 0}, {2, 2, 0, 50}}));
    std::vector<std::pair<GridCell, GridCell>> calls;
    t.board.SetTeleportCallback([&](GridCell from, GridCell to) { calls.emplace_back(from, to); });
    const MatchBrick* entranceBrick = &t.board.GetBrick(0, 2);
    Empty(t, {{2, 2}});
    t.board.Update(0.01f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, (GridCell{0, 2}));
    EXPECT_EQ(calls[0].second, (GridCell{2, 2}));
    const MatchBrick& moved = t.board.GetBrick(2, 2);
    EXPECT_EQ(&moved, entranceBrick);
    // It appears a cell height / 2.5 above the exit's centre.
    EXPECT_FLOAT_EQ(moved.GetPosition(false).y, t.grid->GetCellCenterY(2, 2) - 64.0f / 2.5f);
    EXPECT_NE(t.board.GetBoardCell(2, 2).cell.GetAnimations() & CellAnim::PortalPulse, 0);
    ASSERT_GT(t.Settle(), 0);
    EXPECT_TRUE(Full(t));
}

TEST(BoardGravity, PointyHexBoardRefills)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(2, {"1234", "3412", "1234", "3412"}));
    Empty(t, {{1, 3}, {2, 3}, {1, 2}, {0, 0}});
    ASSERT_GT(t.Settle(), 0);
    EXPECT_TRUE(Full(t));
}

TEST(BoardGravity, BusyWhileMovingAndLandedOnce)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"12", "34"}));
    t.board.Update(0.01f);
    EXPECT_FALSE(t.board.IsBusy());
    EXPECT_FALSE(t.board.HasLanded());
    Empty(t, {{0, 1}});
    int landed = 0;
    bool wasBusy = false;
    for (int i = 0; i < 100; ++i) {
        t.board.Update(0.01f);
        wasBusy |= t.board.IsBusy();
        landed += t.board.HasLanded();
    }
    EXPECT_TRUE(wasBusy);
    // One brick fell and one was spawned: each lands once.
    EXPECT_EQ(landed, 2);
    EXPECT_FALSE(t.board.IsBusy());
}

// Flat-top boards treat every empty cell as a spawn cell, so a cell that
// nothing fills from above in an update refills in place.
TEST(BoardGravity, FlatHexBoardRefills)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(3, {"1234", "3412", "1234", "3412"}));
    Empty(t, {{1, 3}, {2, 3}, {1, 2}, {0, 0}, {3, 1}});
    ASSERT_GT(t.Settle(), 0);
    EXPECT_TRUE(Full(t));
}

// The supply walk used to pass through a no-brick cell, so the cell under it
// waited for ever for a brick from above that could never come. It now stops
// there, and the cell is filled from the side.
TEST(BoardGravity, NoBrickCellsStayEmptyAndTheCellBelowIsFilledFromTheSide)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"123", "406", "789"}, {"   ", " N ", "   "}));
    EXPECT_EQ(t.board.GetReportedKind(1, 1), 0);
    EXPECT_FALSE(t.board.IsEmptyCell(1, 1));
    Empty(t, {{1, 2}});
    ASSERT_GT(t.Settle(), 0);
    EXPECT_EQ(t.board.GetReportedKind(1, 1), 0);
    EXPECT_NE(t.board.GetReportedKind(1, 2), 0);
}

TEST(BoardGravity, ARefillLinesUpWhereItComesToRest)
{
    // The new brick of the spawn cell (0, 0) lands as far down as its
    // column's empty cells reach, on the bricks below closed up.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int32_t kind;
        bool linesUp;
    };
    const Case cases[] = {
        {"two of its kind beside the spawn cell", {"0115", "2346", "5467"}, 1, true},
        {"another kind beside the spawn cell", {"0115", "2346", "5467"}, 2, false},
        {"two below it", {"0315", "2346", "2467"}, 2, true},
        {"two beside the cell it falls to", {"0335", "0446", "1567"}, 4, true},
        {"not beside the spawn cell it falls past", {"0335", "0446", "1567"}, 3, false},
        {"two below once the gap between them closes", {"05", "16", "07", "18", "39"}, 1, true},
        {"two below that move down past a gap", {"05", "26", "17", "18", "09", "36"}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AsciiBoard t;
        ASSERT_TRUE(t.Build(1, c.rows));
        // The set-up fills empty cells; these wait for the falls.
        for (int r = 0; r < int(c.rows.size()); ++r)
            for (int col = 0; col < int(c.rows[size_t(r)].size()); ++col)
                if (c.rows[size_t(r)][size_t(col)] == '0')
                    t.board.GetBrick(col, r).SetKind(0);
        EXPECT_EQ(t.board.RefillLinesUp(0, 0, c.kind), c.linesUp);
    }
}
