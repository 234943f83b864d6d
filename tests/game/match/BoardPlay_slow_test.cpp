// Whole turns without graphics: the player's swap, the swap effect ending,
// the match search, the matched bricks removed, gravity and refill, repeated
// while cascades last; then the possible moves are listed for the next turn.
// This is the loop the level driver runs, reduced to the board's rules.

#include <gtest/gtest.h>

#include "game/board/BoardRandom.h"
#include "game/match/MatchControllerSwap.h"
#include "tests/support/game/BoardFixture.h"
#include "tests/support/game/MatchDoubles.h"

namespace {

struct Turn {
    int groups = 0;
    bool swapCredited = false;
};

// Runs logic steps until the board and the effects are idle, breaking every
// group the search finds. Fails the test when it never settles.
Turn Resolve(testsupport::AsciiBoard& t, MatchControllerSwap& controller, testsupport::EffectLayerDouble& effects,
             testsupport::ListenerDouble& listener)
{
    Turn turn;
    effects.FinishAll();
    for (int step = 0; step < 20000; ++step) {
        if (t.board.HasLanded() || step == 0) {
            std::vector<MatchGroup> groups;
            std::vector<GridCell> cells;
            if (controller.FindMatches(groups, cells)) {
                for (const MatchGroup& g : groups) {
                    ++turn.groups;
                    for (const GridCell& c : g)
                        t.board.RemoveBrick(c.column, c.row, 0.0f);
                }
            }
            std::vector<SwapRecord> bonus;
            controller.TakeBonusSwaps(bonus);
        }
        t.board.Update(0.01f);
        if (!t.board.IsBusy() && !t.board.HasLanded() && effects.IsIdle()) {
            std::vector<MatchGroup> groups;
            std::vector<GridCell> cells;
            if (!controller.FindMatches(groups, cells))
                break;
            for (const MatchGroup& g : groups)
                for (const GridCell& c : g)
                    t.board.RemoveBrick(c.column, c.row, 0.0f);
            turn.groups += int(groups.size());
        }
    }
    EXPECT_FALSE(t.board.IsBusy());
    for (const std::string& e : listener.events)
        turn.swapCredited |= e.rfind("swap ", 0) == 0;
    return turn;
}

}  // namespace

TEST(BoardPlay, TurnsSettleIntoFullBoardsWithoutLines)
{
    for (int gridType : {1, 2}) {
        for (uint32_t seed = 1; seed <= 25; ++seed) {
            SCOPED_TRACE(testing::Message() << "grid " << gridType << " seed " << seed);
            testsupport::AsciiBoard t;
            ASSERT_TRUE(t.Build(gridType, std::vector<std::string>(10, std::string(13, '0')), {}, {}, {},
                                {1, 2, 3, 4, 5}, true, seed));
            testsupport::EffectLayerDouble effects;
            testsupport::ListenerDouble listener;
            MatchControllerSwap controller(t.board, &effects, &listener);
            Resolve(t, controller, effects, listener);
            for (int move = 0; move < 8; ++move) {
                std::vector<PossibleMove> moves;
                if (controller.ListPossibleMoves(moves) == 0)
                    break;
                const PossibleMove& m = moves[size_t(BoardRandomIndex(int(moves.size())))];
                listener.events.clear();
                controller.OnCellDown(m[0].column, m[0].row);
                controller.OnCellDown(m[1].column, m[1].row);
                ASSERT_EQ(effects.swaps.back().mode, SwapEffectMode::Exchange);
                const Turn turn = Resolve(t, controller, effects, listener);
                // A listed move makes a line, and the line is the player's.
                EXPECT_GE(turn.groups, 1);
                EXPECT_TRUE(turn.swapCredited);
                EXPECT_TRUE(controller.GetPendingSwaps().empty());
                for (int r = 0; r < 10; ++r)
                    for (int c = 0; c < 13; ++c)
                        ASSERT_FALSE(t.board.IsEmptyCell(c, r)) << c << "," << r;
            }
        }
    }
}
