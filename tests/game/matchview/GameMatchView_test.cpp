// The board in the program's own configuration: a screen with the board
// object and real effect layers, every effect made by the program's factory
// and the bonuses installed by the board. A board without moves is rescued
// once and changes; a screen, a layer and the board can be deleted while
// effects run, in any order, without an effect touching what is gone.

#include "game/matchview/GameMatchView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "game/match/BonusIds.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/ProgramScreen.h"

namespace {

using testsupport::NoMovePicture;
using testsupport::ProgramScreen;

std::vector<std::string> Kinds(const GameMatch& match)
{
    std::vector<std::string> out;
    const MatchBoard& b = match.GetBoard();
    for (int r = 0; r < b.GetRows(); ++r) {
        std::string line;
        for (int c = 0; c < b.GetColumns(); ++c)
            line += std::to_string(b.GetReportedKind(c, r)) + " ";
        out.push_back(line);
    }
    return out;
}

TEST(GameMatchView, ABoardWithoutMovesIsRescuedOnceAndChanges)
{
    Opal::SeedRand(5);
    Opal::OpalSRand(5);
    ProgramScreen p;
    ASSERT_NE(p.Board(), nullptr);
    ASSERT_NE(p.Match().GetBonus(BonusId::NoMoves), nullptr) << "the board installs the bonuses";
    ASSERT_TRUE(p.Start(NoMovePicture()));
    const std::vector<std::string> before = Kinds(p.Match());
    // Until the laser's cell has broken and the board has refilled, the
    // rescue fires once, not on every step.
    int firedAt = -1;
    for (int step = 0; step < 40; ++step) {
        p.Step(0.01f, true);
        if (firedAt < 0 && p.Match().GetStats().GetParam(BoardStat::NoMoves) > 0)
            firedAt = step;
    }
    ASSERT_GE(firedAt, 0);
    EXPECT_EQ(p.Match().GetStats().GetParam(BoardStat::NoMoves), 1);
    EXPECT_FALSE(p.EffectsIdle()) << "the laser runs";
    for (int step = 0; step < 100; ++step)
        p.Step(0.01f, true);
    EXPECT_NE(Kinds(p.Match()), before);
    // A second rescue may follow only after the first has changed the board.
    EXPECT_LE(p.Match().GetStats().GetParam(BoardStat::NoMoves), 3);
}

// Fires a spread of bonuses so that rockets, fluids, lightning, magnets,
// delayed explosions and a double explosion all run at once.
void FireEverything(ProgramScreen& p)
{
    GameMatch& m = p.Match();
    EXPECT_TRUE(m.ApplyBonus(6, 5, BonusId::Row, 0.0f));
    EXPECT_TRUE(m.ApplyBonus(3, 3, BonusId::Column, 0.0f));
    EXPECT_TRUE(m.ApplyBonus(9, 2, BonusId::Fluids, 0.0f));
    EXPECT_TRUE(m.ApplyBonus(5, 8, BonusId::Magnet, 0.0f));
    EXPECT_TRUE(m.ApplyBonus(10, 7, BonusId::Bomb3, 0.0f));
    EXPECT_TRUE(m.GetBonus(BonusId::ExplodeField)->ApplySwap(1, 1, 2, 1));
}

class Teardown : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Teardown, DeletingTheBoardAndTheLayersMidEffectInAnyOrderTouchesNothingGone)
{
    Opal::SeedRand(9);
    Opal::OpalSRand(9);
    ProgramScreen p;
    ASSERT_TRUE(p.Start(NoMovePicture()));
    FireEverything(p);
    for (int i = 0; i < 15; ++i)
        p.Step(0.01f, true);
    ASSERT_FALSE(p.EffectsIdle());
    for (const std::string& name : GetParam()) {
        SCOPED_TRACE(name);
        p.Delete(name);
        // What is left runs on: effects that lost their board end at once.
        for (int i = 0; i < 20; ++i)
            p.Step(0.01f, true);
    }
    if (!p.Board()) {
        for (int i = 0; i < 5; ++i)
            p.Step(0.01f, true);
        EXPECT_TRUE(p.EffectsIdle());
    }
    p.DeleteScreen();
}

std::vector<std::vector<std::string>> DeletionOrders()
{
    std::vector<std::string> names{"GfxBoard", "GfxWaves", "board"};
    std::vector<std::vector<std::string>> orders;
    do {
        orders.push_back(names);
    } while (std::next_permutation(names.begin(), names.end()));
    return orders;
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, Teardown, testing::ValuesIn(DeletionOrders()));

class ScreenTeardown : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ScreenTeardown, DeletingTheScreenMidEffectDeletesItsChildrenInTheirOrderSafely)
{
    Opal::SeedRand(3);
    Opal::OpalSRand(3);
    ProgramScreen p(GetParam());
    ASSERT_TRUE(p.Start(NoMovePicture()));
    FireEverything(p);
    for (int i = 0; i < 25; ++i)
        p.Step(0.01f, true);
    ASSERT_FALSE(p.EffectsIdle());
    p.DeleteScreen();
}

INSTANTIATE_TEST_SUITE_P(ChildOrders, ScreenTeardown,
                         testing::Values(std::vector<std::string>{"board", "GfxBoard", "GfxWaves", "GfxTopmost"},
                                         std::vector<std::string>{"GfxBoard", "GfxWaves", "GfxTopmost", "board"},
                                         std::vector<std::string>{"GfxWaves", "board", "GfxTopmost", "GfxBoard"},
                                         std::vector<std::string>{"GfxTopmost", "GfxBoard", "board", "GfxWaves"}));

TEST(GameMatchView, ANewLevelLeavesNoEffectOfTheLastOneRunning)
{
    Opal::SeedRand(4);
    Opal::OpalSRand(4);
    ProgramScreen p;
    ASSERT_TRUE(p.Start(NoMovePicture()));
    FireEverything(p);
    for (int i = 0; i < 10; ++i)
        p.Step(0.01f, true);
    ASSERT_FALSE(p.EffectsIdle());
    ASSERT_TRUE(p.Start(NoMovePicture()));
    EXPECT_TRUE(p.EffectsIdle());
    EXPECT_EQ(p.Match().GetStats().GetParam(BoardStat::Bricks), 0) << "the old effects counted nothing new";
}

}  // namespace
