// Swaps, match search and possible moves on boards drawn as ASCII maps.

#include "game/match/MatchControllerSwap.h"

#include <gtest/gtest.h>

#include <set>

#include "game/kinds/BrickKinds.h"

#include "tests/support/game/BoardFixture.h"
#include "tests/support/game/MatchDoubles.h"

using testsupport::AsciiBoard;
using Events = std::vector<std::string>;

namespace {

struct Match : testing::Test {
    AsciiBoard t;
    testsupport::EffectLayerDouble effects;
    testsupport::ListenerDouble listener;
    std::unique_ptr<MatchControllerSwap> controller;

    void Build(int gridType, const std::vector<std::string>& rows, const std::vector<std::string>& overlay = {},
               const std::vector<testsupport::WallEntry>& walls = {}, bool touch = false)
    {
        ASSERT_TRUE(t.Build(gridType, rows, overlay, walls));
        controller = std::make_unique<MatchControllerSwap>(t.board, &effects, &listener, touch);
    }

    void Click(int c, int r) { controller->OnCellDown(c, r); }

    // Ends the swap effects and runs the logic steps the level driver runs:
    // a match search whenever bricks have landed.
    std::vector<MatchGroup> LandAndSearch(std::vector<GridCell>* cells = nullptr)
    {
        effects.FinishAll();
        std::vector<MatchGroup> groups;
        std::vector<GridCell> swapCells;
        controller->FindMatches(groups, swapCells);
        if (cells)
            *cells = swapCells;
        return groups;
    }
};

}  // namespace

TEST_F(Match, SelectThenClickAgainReportsActionTwo)
{
    Build(1, {"1234", "2341", "3412"});
    Click(1, 1);
    int c = -1;
    int r = -1;
    ASSERT_TRUE(t.board.GetSelected(c, r));
    EXPECT_TRUE(t.board.IsSelectionShown());
    Click(1, 1);
    EXPECT_FALSE(t.board.HasSelection());
    EXPECT_EQ(listener.events, (Events{"action 1,1 1", "action 1,1 2"}));
}

TEST_F(Match, RefusedSwaps)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<testsupport::WallEntry> walls;
        GridCell first, second;
        SwapEffectMode mode;
        bool selectionStays;
        size_t bonusRecords;
    };
    const Case cases[] = {
        {"same colour without a line",
         {"1134", "2341", "3412"},
         {},
         {0, 0},
         {1, 0},
         SwapEffectMode::ThereAndBack,
         false,
         0},
        {"no line", {"1234", "2341", "3412"}, {}, {0, 0}, {1, 0}, SwapEffectMode::ThereAndBack, false, 0},
        {"magnet against stone", {"MS34", "2341", "3412"}, {}, {0, 0}, {1, 0}, SwapEffectMode::ThereAndBack, false, 1},
        {"wall in the way", {"2122", "3413", "1234"}, {{0, 0, 1}}, {0, 0}, {1, 0}, SwapEffectMode::Push, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        effects = {};
        listener.events.clear();
        Build(1, c.rows, {}, c.walls);
        Click(c.first.column, c.first.row);
        const MatchBrick* before = &t.board.GetBrick(c.first.column, c.first.row);
        Click(c.second.column, c.second.row);
        ASSERT_EQ(effects.swaps.size(), 1u);
        EXPECT_EQ(effects.swaps[0].mode, c.mode);
        EXPECT_EQ(&t.board.GetBrick(c.first.column, c.first.row), before);  // nothing moved
        EXPECT_EQ(listener.events.back(),
                  "wrong " + std::to_string(c.first.column) + "," + std::to_string(c.first.row) + " 0");
        EXPECT_EQ(t.board.HasSelection(), c.selectionStays);
        EXPECT_EQ(controller->GetBonusSwaps().size(), c.bonusRecords);
        EXPECT_TRUE(controller->GetPendingSwaps().empty());
    }
}

TEST_F(Match, BonusSwapIsAcceptedWithoutALineAndHandedOutAfterItsEffect)
{
    Build(1, {"H234", "2341", "3412"});
    Click(0, 0);
    Click(1, 0);
    ASSERT_EQ(effects.swaps.size(), 1u);
    EXPECT_EQ(effects.swaps[0].mode, SwapEffectMode::Exchange);
    EXPECT_EQ(t.board.GetReportedKind(1, 0), 19);
    std::vector<SwapRecord> out;
    EXPECT_FALSE(controller->TakeBonusSwaps(out));  // the bricks are held
    effects.FinishAll();
    ASSERT_TRUE(controller->TakeBonusSwaps(out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (SwapRecord{1, 0, 0, 0}));
    EXPECT_TRUE(controller->GetBonusSwaps().empty());
}

TEST_F(Match, AcceptedSwapIsCreditedToItsTargetCell)
{
    // Moving the 1 at (0,1) right to (1,1) lines up 1s in column 1.
    Build(1, {"2134", "1243", "3144", "4321"});
    Click(0, 1);
    Click(1, 1);
    ASSERT_EQ(effects.swaps.size(), 1u);
    EXPECT_EQ(effects.swaps[0].mode, SwapEffectMode::Exchange);
    EXPECT_EQ(controller->GetPendingSwaps().size(), 1u);
    std::vector<GridCell> cells;
    const auto groups = LandAndSearch(&cells);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (MatchGroup{{1, 0}, {1, 1}, {1, 2}}));
    EXPECT_EQ(cells, (std::vector<GridCell>{{1, 1}}));
    EXPECT_EQ(listener.events.back(), "swap 1,1 3");
    EXPECT_TRUE(controller->GetPendingSwaps().empty());
}

TEST_F(Match, SwapMakingTwoGroupsReportsTheTargetAndTheSum)
{
    // Swapping (1,1)=2 with (2,1)=1: the 1 lines up in column 1 and the 2 in
    // column 2.
    Build(1, {"3124", "4213", "3124", "4343"});
    Click(1, 1);
    Click(2, 1);
    std::vector<GridCell> cells;
    const auto groups = LandAndSearch(&cells);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(listener.events.back(), "swap 2,1 6");
    EXPECT_EQ(cells.size(), 2u);
}

TEST_F(Match, ShapesOfOneColourFormOneGroup)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        size_t size;
    };
    const Case cases[] = {
        {"L", {"1234", "1342", "1113", "2342"}, 5},
        {"T", {"1112", "3142", "2134", "4342"}, 5},
        {"plus", {"2132", "1113", "3142", "4324"}, 5},
        {"two lines", {"1112", "3434", "2221", "4343"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.events.clear();
        Build(1, c.rows);
        std::vector<MatchGroup> groups;
        std::vector<GridCell> cells;
        ASSERT_TRUE(controller->FindMatches(groups, cells));
        EXPECT_EQ(groups[0].size(), c.size);
        EXPECT_EQ(groups.size(), c.size == 3 ? 2u : 1u);
        EXPECT_TRUE(cells.empty());
        EXPECT_EQ(listener.events.size(), groups.size());  // one OnMatch each
    }
}

// Readied for its board, the controller lends groups with room for every
// cell; the groups a pass no longer needs come back to it and are lent
// again, so passes with fewer or more groups keep the same storage.
TEST_F(Match, GroupsReadiedForTheBoardHoldAWholeBoardAndKeepTheirStorage)
{
    Build(1, {"1112", "3434", "2221", "4343"});
    constexpr size_t kCells = 16;
    controller->ReserveForBoard(kCells);
    std::vector<MatchGroup> groups;
    std::vector<GridCell> cells;
    ASSERT_TRUE(controller->FindMatches(groups, cells));
    ASSERT_EQ(groups.size(), 2u);
    std::set<const GridCell*> storage;
    for (const MatchGroup& g : groups) {
        EXPECT_GE(g.capacity(), kCells);
        storage.insert(g.data());
    }
    // One line broken: one group, the other goes back.
    t.board.GetBrick(0, 0).SetKind(4);
    ASSERT_TRUE(controller->FindMatches(groups, cells));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (MatchGroup{{0, 2}, {1, 2}, {2, 2}}));
    // Mended: two groups again, both from the storage lent before.
    t.board.GetBrick(0, 0).SetKind(1);
    ASSERT_TRUE(controller->FindMatches(groups, cells));
    ASSERT_EQ(groups.size(), 2u);
    for (const MatchGroup& g : groups)
        EXPECT_EQ(storage.count(g.data()), 1u);
}

TEST_F(Match, ALineWithAFallingEndWaitsUntilItLands)
{
    Build(1, {"1234", "1342", "2413", "3121"});
    // Remove (0,2): the 1 at (0,1) falls in and (0,0)'s 1 follows; while
    // they fall the line (0,1..3) cannot be reported.
    t.board.GetBrick(0, 2).Remove();
    t.board.GetBrick(0, 3).SetKind(1);
    bool sawFalling = false;
    for (int i = 0; i < 200; ++i) {
        t.board.Update(0.01f);
        std::vector<MatchGroup> groups;
        std::vector<GridCell> cells;
        const bool found = controller->FindMatches(groups, cells);
        bool anyMoving = false;
        for (int r = 0; r < 4; ++r)
            anyMoving |= !t.board.GetBrick(0, r).IsSettled();
        if (found) {
            // Every brick of every reported line has landed.
            for (const MatchGroup& g : groups)
                for (const GridCell& c : g)
                    EXPECT_TRUE(t.board.GetBrick(c.column, c.row).IsSettled());
            break;
        }
        sawFalling |= anyMoving;
    }
    EXPECT_TRUE(sawFalling);
}

TEST_F(Match, HexLineTouchingTwoGroupsJoinsTheFirst)
{
    // Pointy-top: row 1 is shifted right. Two vertical-ish lines and a row
    // line crossing both.
    Build(2, {"1423", "3111", "2413", "3242"});
    std::vector<MatchGroup> groups;
    std::vector<GridCell> cells;
    ASSERT_TRUE(controller->FindMatches(groups, cells));
    size_t total = 0;
    for (const auto& g : groups)
        total += g.size();
    std::set<GridCell> unique;
    for (const auto& g : groups)
        unique.insert(g.begin(), g.end());
    EXPECT_EQ(total, unique.size());  // no cell in two groups
}

TEST_F(Match, PossibleMoves)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<testsupport::WallEntry> walls;
        const char* expected;  // moving cell > neighbour, in listing order
    };
    const Case cases[] = {
        {"no moves", {"1212", "3434", "2121", "4343"}, {}, ""},
        {"three moves into one cell", {"1213", "3434", "2141", "4343"}, {}, "11>21 22>21 31>21 "},
        {"a wall removes one", {"1213", "3434", "2141", "4343"}, {{1, 1, 1}}, "22>21 31>21 "},
        {"skulls never move", {"1213", "3K3K", "2K41", "4343"}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(1, c.rows, {}, c.walls);
        std::vector<PossibleMove> moves;
        const int n = controller->ListPossibleMoves(moves);
        EXPECT_EQ(n, int(moves.size()));
        std::string listed;
        for (const PossibleMove& m : moves) {
            ASSERT_EQ(m.size(), 2u);
            EXPECT_TRUE(t.board.AreNeighbours(m[0], m[1], false));
            EXPECT_EQ(t.board.GetWallBetween(m[0], m[1]), 0);
            listed += std::to_string(m[0].column) + std::to_string(m[0].row) + ">" + std::to_string(m[1].column) +
                      std::to_string(m[1].row) + " ";
        }
        EXPECT_EQ(listed, c.expected);
    }
}

TEST_F(Match, TouchModeShowsTheSelectionOnRelease)
{
    Build(1, {"1234", "2341", "3412"}, {}, {}, true);
    Click(1, 1);
    EXPECT_TRUE(t.board.HasSelection());
    EXPECT_FALSE(t.board.IsSelectionShown());
    EXPECT_TRUE(listener.events.empty());
    controller->OnCellUp(1, 1);
    EXPECT_TRUE(t.board.IsSelectionShown());
    EXPECT_EQ(listener.events, (Events{"action 1,1 1"}));
}

TEST_F(Match, DragSwapsWithTheNeighbour)
{
    Build(1, {"2134", "1243", "3144", "4321"});
    Click(0, 1);
    controller->OnCellDrag(0, 1, 1, 1);
    ASSERT_EQ(effects.swaps.size(), 1u);
    EXPECT_EQ(effects.swaps[0].mode, SwapEffectMode::Exchange);
    // A drag between cells that are not neighbours does nothing.
    controller->OnCellDrag(0, 0, 2, 0);
    EXPECT_EQ(effects.swaps.size(), 1u);
}

TEST_F(Match, SelectionClearsWhenTheBrickCannotMoveAnyMore)
{
    Build(1, {"1234", "2341", "3412"});
    Click(2, 2);
    t.board.GetBrick(2, 2).SetFlags(BrickFlag::Locker1);
    controller->Update(0.01f);
    EXPECT_FALSE(t.board.HasSelection());
}

// A swap whose line is broken by something else before its effect ends has
// settled without a match. Its record used to stay pending until a later
// search found some group, and that search credited the record first: a
// cascade crossing its cells counted as the player's move. Now a search that
// finds the swap settled drops it even when it finds no group.
TEST_F(Match, StaleSwapIsNotCreditedWithALaterCascade)
{
    Build(1, {"2134", "1243", "3144", "4321"});
    Click(0, 1);
    Click(1, 1);
    ASSERT_EQ(controller->GetPendingSwaps().size(), 1u);
    // A bonus elsewhere turns the top 1 into a 4 before the swap lands.
    t.board.GetBrick(1, 0).SetKind(4);
    const auto groups = LandAndSearch();
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(controller->GetPendingSwaps().empty());
    // Later the board itself lines up 1s through the swap's target cell.
    t.board.GetBrick(1, 0).SetKind(1);
    listener.events.clear();
    LandAndSearch();
    EXPECT_EQ(listener.events, (Events{"match 1,1 3"}));
}

// A line that meets two groups takes the label it meets first and relabels
// only its own cells: the C shape below is found as the top row's first two
// cells and the rest, not as one group of seven.
TEST_F(Match, ALineMeetingTwoGroupsJoinsTheFirstMet)
{
    Build(1, {"111", "231", "111"});
    std::vector<MatchGroup> groups;
    std::vector<GridCell> cells;
    ASSERT_TRUE(controller->FindMatches(groups, cells));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (MatchGroup{{0, 0}, {1, 0}}));
    EXPECT_EQ(groups[1], (MatchGroup{{2, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
}
