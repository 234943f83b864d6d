// The level driver played without graphics: levels are ASCII maps on the
// 13 x 10 grid, swaps are clicks on two cells, the swap effect ends at once
// (the effect-layer double) and logic steps of 10 ms run until the board,
// the timed bonuses and the effects are quiet.

#include "game/match/GameMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "game/kinds/BrickKinds.h"
#include "game/level/LevelMap.h"
#include "game/match/BonusIds.h"
#include "tests/support/game/AsciiLevel.h"
#include "tests/support/game/GameMatchDoubles.h"
#include "tests/support/game/GlintDouble.h"
#include "tests/support/game/MatchDoubles.h"

namespace {

// A 13 x 10 picture of colours 2..5 without any line; `marks` then puts
// single characters at cells.
std::vector<std::string> Picture(const std::vector<std::tuple<int, int, char>>& marks)
{
    std::vector<std::string> rows(GameMatch::kRows, std::string(GameMatch::kColumns, '0'));
    // Colours repeat every four columns in a row and every two rows in a column: row 0 starts
    // 2345, row 1 4523, row 2 2345 again. Beyond having no line, the bare pattern has no swap that
    // makes one: the two equal bricks around a gap in a column need a third beside the gap, and
    // the side neighbours there are one colour step off. A test that wants a move must add it
    // through marks.
    for (int r = 0; r < GameMatch::kRows; ++r)
        for (int c = 0; c < GameMatch::kColumns; ++c)
            rows[size_t(r)][size_t(c)] = char('2' + (c + 2 * r) % 4);
    // Marks are given as column, row, character, while the picture is indexed row first. They are
    // written after the pattern, so a mark replaces the colour below it, and the last of two marks
    // on one cell wins.
    for (const auto& [c, r, ch] : marks)
        rows[size_t(r)][size_t(c)] = ch;
    return rows;
}

// Each test gets a fresh driver with no level started, so a test can register bonuses or a glint
// factory before it calls Start().
class GameMatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        match.Init(&effects);
        match.AddListener(&listener);
    }

    // Starts a move level on the picture (colour slots 1..5 are kinds 1..5).
    bool Start(const std::vector<std::string>& rows, std::initializer_list<std::pair<int, int>> params = {},
               const std::vector<std::string>& overlay = {})
    {
        map = testsupport::MakeLevelMap(rows, overlay);
        // Clearing the parameters keeps a second Start() in the same test from inheriting targets
        // or limits of the first.
        info = LevelInfo();
        info.SetParam(LevelParam::GridType, 1);
        info.SetParam(LevelParam::PlayType, 0);
        info.SetParam(LevelParam::Moves, 20);
        info.SetParam(LevelParam::RandomSeed, 77);
        // Applied after the defaults, so a pair such as {Moves, 1} replaces the 20 set above.
        for (const auto& [index, value] : params)
            info.SetParam(index, value);
        const bool ok = match.StartLevel(map, info, {1, 2, 3, 4, 5}, nullptr, 0, true);
        // Runs after a failed start too; the result was saved before, so the caller still sees the
        // failure.
        match.SetMouseVisible(true);
        return ok;
    }

    // Logic steps until everything is quiet for a step; false when it never is.
    bool RunUntilQuiet(int maxSteps = 3000)
    {
        // 3000 steps of 0.01 s are 30 s of game time; the bound turns a board that never settles
        // into a false result instead of an endless loop.
        for (int i = 0; i < maxSteps; ++i) {
            // Effects end before the step, so the Update below already sees them finished and can
            // carry on with what waited for them.
            effects.FinishAll();
            match.Update(0.01f);
            // A negative count keeps the loop going, but 0 passes: a board without a single
            // possible move is also quiet here.
            if (!match.IsBusy(true) && match.GetPossibleMoveCount() >= 0)
                return true;
        }
        return false;
    }

    // Two presses and no release, which relies on mouse play. Nothing is resolved here: the caller
    // has to run Update() before it looks at the outcome.
    void Swap(int c1, int r1, int c2, int r2)
    {
        match.OnCellDown(c1, r1);
        match.OnCellDown(c2, r2);
    }

    // The driver is handed pointers to these two doubles. Members are destroyed in reverse order,
    // so declaring them ahead of match keeps them alive until the driver is gone.
    testsupport::EffectLayerDouble effects;
    testsupport::GameMatchListenerDouble listener;
    LevelMap map;
    LevelInfo info;
    GameMatch match;
};

}  // namespace

TEST_F(GameMatchTest, AScriptedLevelCountsItsTargetDownAndCompletes)
{
    // Two prepared moves of three bricks each add up to the target of 6. In each, two 1s lie side
    // by side and the third is one row below the open end, so lifting it closes the line.
    ASSERT_TRUE(Start(Picture({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}, {5, 5, '1'}, {6, 5, '1'}, {7, 6, '1'}}),
                      {{LevelParam::Collect1, 6}}));
    EXPECT_EQ(listener.events.front(), "started");
    ASSERT_TRUE(RunUntilQuiet());
    EXPECT_GT(match.GetPossibleMoveCount(), 0);
    EXPECT_FALSE(match.IsLevelComplete(true, true));

    // Lifts the 1 from (2, 1) into row 0, which then holds 1s in columns 0 to 2.
    Swap(2, 1, 2, 0);
    ASSERT_TRUE(RunUntilQuiet());
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::Moves), 1);
    EXPECT_EQ(listener.Count("swap"), 1);
    // A lower bound, since bricks that drop in afterwards may form more lines of colour 1.
    EXPECT_GE(match.GetStats().GetParam(BoardStat::Target1), 3);
    EXPECT_GE(listener.Count("collected 0 0 1"), 1);
    EXPECT_GE(listener.landed, 1);

    // The first line was in the top row, so taking it pulled down nothing in columns 5 to 7, and
    // the second group is still where it was drawn.
    Swap(7, 6, 7, 5);
    ASSERT_TRUE(RunUntilQuiet());
    EXPECT_GE(match.GetStats().GetParam(BoardStat::Target1), 6);
    EXPECT_TRUE(match.GetTargets()->AreAllDone());
    EXPECT_TRUE(match.IsLevelComplete(true, true));
    EXPECT_FALSE(match.IsLimitReached());
}

TEST_F(GameMatchTest, ALevelFailsOnItsMoveLimit)
{
    // One move cannot bring 50 bricks of colour 1, so the limit is reached with the target still
    // open.
    ASSERT_TRUE(
        Start(Picture({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}}), {{LevelParam::Collect1, 50}, {LevelParam::Moves, 1}}));
    ASSERT_TRUE(RunUntilQuiet());
    EXPECT_EQ(match.GetMovesLimit(), 1);
    EXPECT_FALSE(match.IsLimitReached());
    Swap(2, 1, 2, 0);
    ASSERT_TRUE(RunUntilQuiet());
    EXPECT_TRUE(match.IsLimitReached());
    EXPECT_FALSE(match.IsLevelComplete(true, true));
    // The limit grows from 1 to 3 while one move is used, so the level can go on.
    match.AddMoves(2);
    EXPECT_EQ(match.GetMovesLimit(), 3);
    EXPECT_FALSE(match.IsLimitReached());
    match.AddSeconds(5);
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::SecondsAdded), 0) << "seconds belong to time levels";
}

TEST_F(GameMatchTest, ARefusedSwapIsCountedAndTold)
{
    ASSERT_TRUE(Start(Picture({})));
    ASSERT_TRUE(RunUntilQuiet());
    // Row 0 starts 2345; after this swap it would start 3245, and neither column gains a line. The
    // swap is therefore refused and counts as a wrong swap, not as a move.
    Swap(0, 0, 1, 0);
    ASSERT_TRUE(RunUntilQuiet());
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::WrongSwaps), 1);
    EXPECT_EQ(listener.Count("wrong"), 1);
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::Moves), 0);
}

TEST_F(GameMatchTest, FourInARowMadeBySwapCollapseIntoABombAtTheSwappedCell)
{
    // Row 0 starts 1 1 4 1 with another 1 right below the 4. Swapping these two fills the gap and
    // gives four 1s in a row.
    ASSERT_TRUE(Start(Picture({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}, {3, 0, '1'}})));
    ASSERT_TRUE(RunUntilQuiet());
    Swap(2, 1, 2, 0);
    // Steps singly and stops at the collapse, so the checks below see the board before anything
    // falls or refills.
    for (int i = 0; i < 3 && listener.Count("collapse") == 0; ++i) {
        effects.FinishAll();
        match.Update(0.01f);
    }
    ASSERT_EQ(listener.Count("collapse"), 1);
    EXPECT_EQ(listener.Count("collapse 2 0 1 4 1"), 1) << listener.events.back();
    // The bomb appears in the cell the player moved the brick to, not at an end of the line.
    EXPECT_EQ(match.GetBoard().GetBrick(2, 0).GetKind(true), BrickKind::Bomb1);
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::Match4), 1);
    // Four, although one of the bricks stays as the bomb: the target cell is collected like the
    // other three.
    EXPECT_EQ(listener.Count("collected"), 4);
    ASSERT_TRUE(RunUntilQuiet());
    EXPECT_EQ(match.GetBoard().GetBrick(2, 0).GetKind(true), BrickKind::Bomb1) << "the bomb stays";
}

// Puts all overlays on one brick and hits it directly until it goes. No Update() runs between the
// hits, so the reference to the brick stays on the same cell and nothing falls in between.
TEST_F(GameMatchTest, HitsPeelOneOverlayAtATimeInPriorityOrder)
{
    ASSERT_TRUE(Start(Picture({})));
    ASSERT_TRUE(RunUntilQuiet());
    MatchBrick& b = match.GetBoard().GetBrick(4, 4);
    const int32_t all = BrickFlag::Locker2 | BrickFlag::Locker1 | BrickFlag::Box4 | BrickFlag::Box1 | BrickFlag::Ice2 |
                        BrickFlag::Ice1 | BrickFlag::Chain2 | BrickFlag::Chain1;
    const int32_t order[] = {BrickFlag::Locker2, BrickFlag::Locker1, BrickFlag::Box4,   BrickFlag::Box1,
                             BrickFlag::Ice2,    BrickFlag::Ice1,    BrickFlag::Chain2, BrickFlag::Chain1};
    // SetFlags() replaces the whole set, so the brick starts with exactly these eight overlays.
    b.SetFlags(all);
    int32_t left = all;
    for (int32_t flag : order) {
        SCOPED_TRACE(flag);
        match.BreakCell({4, 4}, BreakMode::Direct);
        left &= ~flag;
        // Comparing all eight bits shows both that the expected overlay went and that no other one
        // did; flags outside the mask are ignored.
        EXPECT_EQ(b.GetFlags() & all, left);
        EXPECT_FALSE(b.IsBeingRemoved());
        EXPECT_TRUE(match.GetBoard().IsBusy());
    }
    match.BreakCell({4, 4}, BreakMode::Direct);
    EXPECT_TRUE(b.IsBeingRemoved()) << "the bare brick goes on the next hit";
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::Bricks), 1);
    // The brick is still in its cell, marked as being removed, because no step has run since the
    // last hit.
    match.BreakCell({4, 4}, BreakMode::Direct);
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::Bricks), 1) << "a brick being removed is never counted twice";
}

TEST_F(GameMatchTest, GroundTakesTheHitsBeforeTheBrick)
{
    // A blank overlay leaves its cell bare. Like the picture, it is indexed row first.
    std::vector<std::string> overlay(GameMatch::kRows, std::string(GameMatch::kColumns, ' '));
    overlay[2][2] = 'W';
    overlay[3][3] = 'G';
    ASSERT_TRUE(Start(Picture({}), {}, overlay));
    ASSERT_TRUE(RunUntilQuiet());
    match.BreakCell({2, 2}, BreakMode::Match);
    EXPECT_EQ(listener.Count("ground"), 0) << "lava ground ignores match hits";
    match.BreakCell({3, 3}, BreakMode::Match);
    EXPECT_EQ(listener.Count("ground 3 3 1"), 1);
    // One hit is spent on the ground alone, so the brick above it survives even though the ground
    // is used up.
    EXPECT_FALSE(match.GetBoard().GetBrick(3, 3).IsBeingRemoved());
    EXPECT_EQ(match.GetBoard().GetGround(3, 3).GetLevel(false), 0);
}

TEST_F(GameMatchTest, SecondsCountOnlyAfterTheFirstMoveAndNotWhileStopped)
{
    ASSERT_TRUE(Start(Picture({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}}), {{LevelParam::Collect1, 50}}));
    ASSERT_TRUE(RunUntilQuiet());
    // 150 steps are 1.5 s, enough for a second to be counted if the clock ran before the first
    // move.
    for (int i = 0; i < 150; ++i)
        match.Update(0.01f);
    EXPECT_EQ(match.GetStats().GetSeconds(), 0);
    Swap(2, 1, 2, 0);
    ASSERT_TRUE(RunUntilQuiet());
    const int before = match.GetStats().GetSeconds();
    for (int i = 0; i < 200; ++i)
        match.Update(0.01f);
    // 200 steps are 2 s, but only one more second is demanded, which leaves room for where within
    // a second the count started.
    EXPECT_GE(match.GetStats().GetSeconds(), before + 1);

    match.SetPaused(true, true);
    EXPECT_TRUE(match.IsInputLocked());
    const float clock = match.GetClock();
    const int seconds = match.GetStats().GetSeconds();
    // Three seconds of steps while paused must change neither the clock nor the seconds; the clock
    // is compared as well because the whole seconds alone would hide a small drift.
    for (int i = 0; i < 300; ++i)
        match.Update(0.01f);
    EXPECT_FLOAT_EQ(match.GetClock(), clock);
    EXPECT_EQ(match.GetStats().GetSeconds(), seconds);
    match.SetPaused(false, false);
    EXPECT_FALSE(match.IsInputLocked());
}

TEST_F(GameMatchTest, AHintComesAfterSixHundredIdleTicksAndThenWaitsTwelveHundred)
{
    ASSERT_TRUE(Start(Picture({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}}), {{LevelParam::Collect1, 50}}));
    ASSERT_TRUE(RunUntilQuiet());
    // The idle counter climbs until it passes kHintTicks; the hint then throws it below zero,
    // which ends the loop.
    while (match.GetIdleTicks() >= 0 && match.GetIdleTicks() <= GameMatch::kHintTicks)
        match.Update(0.01f);
    // Starting again from minus kHintTicks doubles the wait: from -600 up to 600 is 1200 ticks.
    EXPECT_EQ(match.GetIdleTicks(), -GameMatch::kHintTicks);
    ASSERT_EQ(match.GetLastHint().size(), 2u);
    EXPECT_GT(match.GetPossibleMoveCount(), 0);
}

TEST_F(GameMatchTest, ABoardWithoutMovesIsRescuedOnceItIsQuiet)
{
    std::vector<std::string> rows(GameMatch::kRows, std::string(GameMatch::kColumns, '.'));
    // Four different bricks in the bottom row and closed cells everywhere else: no line and no
    // move is possible.
    rows[9].replace(0, 4, "1234");
    auto rescue = std::make_unique<testsupport::GameBonusDouble>();
    // The driver takes over the double below, so a plain pointer is kept to read its record
    // afterwards.
    testsupport::GameBonusDouble* bonus = rescue.get();
    // The real rescue reshuffles; here it gives the board one move in place,
    // without any brick falling.
    bonus->onApply = [this](int, int) {
        // Turns 1 2 3 4 into 1 2 1 1. Swapping the first two bricks gives 2 1 1 1, and that is the
        // single move expected below.
        match.GetBoard().GetBrick(2, 9).SetKind(1);
        match.GetBoard().GetBrick(3, 9).SetKind(1);
        // No brick falls after this change, so the double itself has to mark the board busy.
        match.GetBoard().SetBusy();
        return true;
    };
    // Registered before the start; the bonus is still in its slot once StartLevel() has run.
    match.SetBonus(BonusId::NoMoves, std::move(rescue));
    ASSERT_TRUE(Start(rows));
    ASSERT_TRUE(RunUntilQuiet());
    // The first run may already stop at a count of 0, before the rescue has acted; the second one
    // lets it happen and settle.
    ASSERT_TRUE(RunUntilQuiet());
    EXPECT_EQ(bonus->applied.size(), 1u);
    EXPECT_EQ(match.GetPossibleMoveCount(), 1);
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::NoMoves), 1);
    // The rescue belongs to no cell, so it is reported at column and row -1.
    EXPECT_EQ(listener.Count("bonus -1 -1 12"), 1);
}

TEST_F(GameMatchTest, WithNoSwapLeftTheComputerFiresABonusBrickTheRescueWaitsFor)
{
    // No swap makes a line, and the bomb waits for a click: the rescue holds
    // back for it, so the computer player must fire it.
    std::vector<std::string> rows(GameMatch::kRows, std::string(GameMatch::kColumns, '.'));
    // The bomb stands between four different colours, so no swap of neighbours can bring three
    // alike together.
    rows[9].replace(0, 5, "12B34");
    auto bomb = std::make_unique<testsupport::GameBonusDouble>();
    testsupport::GameBonusDouble* fired = bomb.get();
    match.SetBonus(BonusId::Bomb4, std::move(bomb));
    ASSERT_TRUE(Start(rows));
    ASSERT_TRUE(RunUntilQuiet());
    ASSERT_EQ(match.GetPossibleMoveCount(), 0);
    match.SetAutoPlay(true);
    // Gives the computer player up to 3 s and stops at its first shot, so a second one cannot blur
    // the count.
    for (int i = 0; i < 300 && fired->applied.empty(); ++i) {
        effects.FinishAll();
        match.Update(0.01f);
    }
    ASSERT_EQ(fired->applied.size(), 1u);
    EXPECT_EQ(listener.Count("bonus 2 9 5"), 1);
    // The bomb was used instead of a rescue, so none is counted.
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::NoMoves), 0);
}

TEST_F(GameMatchTest, TimedBonusesFireAfterTheirDelayAndKeepTheBoardBusy)
{
    auto bomb = std::make_unique<testsupport::GameBonusDouble>();
    testsupport::GameBonusDouble* b = bomb.get();
    // Bomb1 is the one slot filled here, which is why the request for Bomb2 below is turned down
    // at once.
    match.SetBonus(BonusId::Bomb1, std::move(bomb));
    ASSERT_TRUE(Start(Picture({})));
    ASSERT_TRUE(RunUntilQuiet());
    EXPECT_FALSE(match.ApplyBonus(3, 3, BonusId::Bomb2, 0.0f)) << "no bonus in that slot";
    // A delay of 0.05 s is about five steps. The call returns true although the bonus has not
    // fired yet, and the waiting bonus alone makes the driver busy.
    EXPECT_TRUE(match.ApplyBonus(3, 3, BonusId::Bomb1, 0.05f));
    EXPECT_TRUE(match.IsBusy(false));
    match.Update(0.01f);
    EXPECT_TRUE(b->applied.empty());
    ASSERT_TRUE(RunUntilQuiet());
    ASSERT_EQ(b->applied.size(), 1u);
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::FieldBomb1), 1);
    b->answer = false;
    // Without a delay the bonus fires inside the call, so the refusal by the double comes straight
    // back as the result.
    EXPECT_FALSE(match.ApplyBonus(3, 3, BonusId::Bomb1, 0.0f));
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::FieldBomb1), 1) << "a refused bonus counts nothing";
}

TEST_F(GameMatchTest, ASecondClickOnABonusBrickFiresItUnlessChained)
{
    auto row = std::make_unique<testsupport::GameBonusDouble>();
    testsupport::GameBonusDouble* b = row.get();
    match.SetBonus(BonusId::Row, std::move(row));
    ASSERT_TRUE(Start(Picture({{4, 4, 'R'}, {6, 6, 'R'}}), {}, {}));
    ASSERT_TRUE(RunUntilQuiet());
    // The present flags are kept and the chain is added, since SetFlags() would otherwise wipe the
    // rest.
    match.GetBoard().GetBrick(6, 6).SetFlags(match.GetBoard().GetBrick(6, 6).GetFlags() | BrickFlag::Chain1);
    // The 2 stands for the second click on the cell; a 1, as used further down, only selects it.
    match.OnCellAction({6, 6}, 2);
    EXPECT_TRUE(b->applied.empty());
    match.OnCellAction({4, 4}, 2);
    ASSERT_EQ(b->applied.size(), 1u);
    // Firing by click counts twice in the statistics, as a bonus move and under the kind of bonus.
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::BonusMoves), 1);
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::FieldRow), 1);
    EXPECT_EQ(listener.Count("bonus 4 4 9"), 1);
    match.OnCellAction({1, 1}, 1);
    EXPECT_EQ(listener.Count("selected 1 1"), 1);
}

TEST_F(GameMatchTest, AMagnetSwappedWithAPlainBrickPullsWithTheMagnet)
{
    auto magnet = std::make_unique<testsupport::GameBonusDouble>();
    testsupport::GameBonusDouble* m = magnet.get();
    match.SetBonus(BonusId::Magnet, std::move(magnet));
    ASSERT_TRUE(Start(Picture({{4, 4, 'M'}})));
    ASSERT_TRUE(RunUntilQuiet());
    // Calls the resolution directly, without clicks: the first two numbers are one cell, the last
    // two the other. The magnet gets both cells, but the event is reported at its own.
    match.ResolveBonusSwap({4, 4, 5, 4}, {});
    ASSERT_EQ(m->swaps.size(), 1u);
    EXPECT_EQ(m->swaps[0], (std::vector<int>{4, 4, 5, 4}));
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::FieldMagnet), 1);
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::BonusMoves), 1);
    EXPECT_EQ(listener.Count("bonus 4 4 6"), 1);
}

TEST_F(GameMatchTest, AResumedLevelKeepsItsStatisticsAndCellPositionsAreCentred)
{
    // Start() passes no statistics, so this test starts the level itself and hands over a record
    // with 4 moves already made.
    BoardStats stats;
    stats.SetParam(BoardStat::Moves, 4);
    map = testsupport::MakeLevelMap(Picture({}));
    info.SetParam(LevelParam::GridType, 1);
    ASSERT_TRUE(match.StartLevel(map, info, {1, 2, 3, 4, 5}, &stats, 0, false));
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::Moves), 4);
    // No play type was set in this level, and an unset one reads as 0, the move level.
    EXPECT_EQ(match.GetPlayType(), 0);
    // Cell (-1, -1) asks for the middle of the grid. With 13 columns that is column 6; with 10
    // rows there are two middle ones, 4 and 5, and the lower one, 5, is taken.
    const Opal::Vector2 centre = match.GetCellPosition(-1, -1);
    const Opal::Vector2 six = match.GetCellPosition(6, 5);
    EXPECT_FLOAT_EQ(centre.x, six.x);
    EXPECT_FLOAT_EQ(centre.y, six.y);
}

TEST_F(GameMatchTest, ABadColourListFailsTheStartButLeavesAUsableDriver)
{
    // The glint of the level before is drawn over a grid the driver has
    // deleted by now: a failed start must not keep it.
    testsupport::GlintDouble* glint = nullptr;
    match.GetBoard().SetGlintFactory(testsupport::MakeGlintFactory(&glint));
    // A good level comes first, so that there is a glint and a grid for the failing start to drop.
    ASSERT_TRUE(Start(Picture({})));
    ASSERT_NE(match.GetBoard().GetGlint(), nullptr);
    map = testsupport::MakeLevelMap(Picture({}));
    info.SetParam(LevelParam::GridType, 1);
    // The colour list is empty, which makes the start fail.
    EXPECT_FALSE(match.StartLevel(map, info, {}, nullptr, 0, true));
    match.SetMouseVisible(true);
    // The driver has to bear input and logic steps while it has no grid; cell queries then answer
    // 0 and the board has no columns.
    for (int i = 0; i < 5; ++i)
        match.Update(0.01f);
    EXPECT_EQ(match.GetBrickKind(0, 0, nullptr), 0);
    EXPECT_EQ(match.GetBoard().GetGlint(), nullptr);
    EXPECT_EQ(match.GetBoard().GetColumns(), 0);
    // The same driver accepts a proper level again after the failure.
    EXPECT_TRUE(Start(Picture({})));
}

TEST_F(GameMatchTest, FallersLeaveThroughTheExitsAtTheBottomAndCountTowardTheirTarget)
{
    // One faller already stands in the bottom row, the other in the middle of the board with
    // bricks below it.
    std::vector<std::string> rows = Picture({{4, 9, 'Q'}, {6, 5, 'Q'}});
    ASSERT_TRUE(Start(rows, {{LevelParam::CollectFaller, 2}}));
    EXPECT_TRUE(match.GetBoard().GetCell(4, 9).GetFlags() & CellFlag::FallerExit);
    EXPECT_FALSE(match.GetBoard().GetCell(6, 5).GetFlags() & CellFlag::FallerExit);
    // Asks for a resolution pass directly, because no brick has to fall for the faller at (4, 9)
    // to be on its exit.
    match.GetBoard().SetLanded();
    ASSERT_TRUE(RunUntilQuiet());
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::Fallers), 1);
    EXPECT_EQ(listener.Count("collected 4 9 35"), 1);
    // One of the two wanted fallers is out, so the target stays open.
    EXPECT_FALSE(match.GetTargets()->AreAllDone());
}

TEST_F(GameMatchTest, SpawnCellsAreTheLowestOpenCellsBelowTheTopRow)
{
    std::vector<std::string> rows = Picture({});
    // Closes column 0 except for its top cell, so the column has no spawn cell at all.
    for (int r = 1; r < GameMatch::kRows; ++r)
        rows[size_t(r)][0] = '.';
    // With its bottom cell closed, column 5 offers row 8 instead.
    rows[9][5] = '.';
    ASSERT_TRUE(Start(rows));
    const std::vector<GridCell>& cells = match.GetBottomCells();
    ASSERT_EQ(cells.size(), size_t(GameMatch::kColumns - 1)) << "row 0 is never a spawn cell";
    // The list runs from left to right and skips column 0, so entry 0 is column 1 and entry 4 is
    // column 5.
    EXPECT_EQ(cells[0], (GridCell{1, 9}));
    EXPECT_EQ(cells[4], (GridCell{5, 8}));
}

TEST_F(GameMatchTest, ButterfliesClimbOneCellPerMoveAndLeaveAtTheTop)
{
    // One butterfly has room to climb, the other is already in the top row and can only leave.
    ASSERT_TRUE(
        Start(Picture({{5, 5, 'a'}, {8, 0, 'b'}}), {{LevelParam::FieldButterfly, 3}, {LevelParam::Collect1, 50}}));
    ASSERT_TRUE(RunUntilQuiet());
    match.SpawnButterfly();
    // Both drawn butterflies wait for their turn; the move below empties the queue, whether a
    // butterfly climbs or leaves.
    EXPECT_EQ(match.GetQueuedButterflies(), 2);
    match.MoveButterflies(0.01f);
    EXPECT_EQ(match.GetBrickKind(5, 4, nullptr), 10);
    EXPECT_NE(match.GetBrickKind(5, 5, nullptr), 10);
    EXPECT_EQ(listener.Count("removed 8 0 11"), 1);
    EXPECT_EQ(match.GetQueuedButterflies(), 0);
    ASSERT_TRUE(RunUntilQuiet());
}

TEST_F(GameMatchTest, AButterflyUnderABrickThatCannotMoveWaits)
{
    std::vector<std::string> overlay(GameMatch::kRows, std::string(GameMatch::kColumns, ' '));
    // Lockers cover the cell above the butterfly and the cells on both sides of that one.
    overlay[4][4] = overlay[4][5] = overlay[4][6] = 'L';
    ASSERT_TRUE(Start(Picture({{5, 5, 'a'}}), {{LevelParam::FieldButterfly, 3}, {LevelParam::Collect1, 50}}, overlay));
    ASSERT_TRUE(RunUntilQuiet());
    match.SpawnButterfly();
    match.MoveButterflies(0.01f);
    EXPECT_EQ(match.GetBrickKind(5, 5, nullptr), 10);
    // A butterfly that could not climb stays queued instead of losing its turn.
    EXPECT_EQ(match.GetQueuedButterflies(), 1);
}

TEST_F(GameMatchTest, APathMovesItsBricksOneStepPerMoveUnlessCovered)
{
    std::vector<std::string> rows = Picture({});
    map = testsupport::MakeLevelMap(rows);
    // A closed loop of four cells, a path of one cell, and a loop whose
    // cell is covered by ground.
    const std::vector<std::tuple<int, int, int, int>> path = {{1, 1, 1, 1}, {2, 1, 1, 2}, {2, 2, 1, 3}, {1, 2, 1, 4},
                                                              {8, 8, 2, 1}, {5, 5, 3, 1}, {6, 5, 3, 2}};
    for (const auto& [c, r, index, code] : path) {
        // The index groups cells into one path, and the code gives their order along it.
        map.CellAt(c, r)->pathIndex = index;
        map.CellAt(c, r)->pathCode = code;
    }
    // Covering one cell is enough to stop the whole third path.
    map.CellAt(6, 5)->groundType = 1;
    info.SetParam(LevelParam::GridType, 1);
    info.SetParam(LevelParam::Moves, 20);
    ASSERT_TRUE(match.StartLevel(map, info, {1, 2, 3, 4, 5}, nullptr, 0, true));
    // The path with index 2 is dropped, so entry 0 is the path with index 1 and entry 1 the one
    // with index 3.
    ASSERT_EQ(match.GetPaths().size(), 2u) << "a path of one step is ignored";
    EXPECT_FALSE(match.GetPaths()[0].steps[0].jump);
    // The loop holds four different colours, 5, 2, 4 and 3 in path order, so a brick that did not
    // move or went the wrong way shows up in the checks below.
    const int32_t k11 = match.GetBrickKind(1, 1, nullptr);
    const int32_t k21 = match.GetBrickKind(2, 1, nullptr);
    const int32_t k22 = match.GetBrickKind(2, 2, nullptr);
    const int32_t k12 = match.GetBrickKind(1, 2, nullptr);
    const int32_t k55 = match.GetBrickKind(5, 5, nullptr);
    // AdvancePaths() notes that a step is due and MovePaths() carries it out, which brings pending
    // back to 0.
    match.AdvancePaths();
    match.MovePaths();
    EXPECT_EQ(match.GetBrickKind(2, 1, nullptr), k11);
    EXPECT_EQ(match.GetBrickKind(2, 2, nullptr), k21);
    EXPECT_EQ(match.GetBrickKind(1, 2, nullptr), k22);
    EXPECT_EQ(match.GetBrickKind(1, 1, nullptr), k12);
    EXPECT_EQ(match.GetPaths()[0].pending, 0);
    EXPECT_TRUE(match.GetPaths()[1].blocked);
    // A covered path does not save up its step for later either.
    EXPECT_EQ(match.GetPaths()[1].pending, 0);
    EXPECT_EQ(match.GetBrickKind(5, 5, nullptr), k55);
}

TEST_F(GameMatchTest, TheSameSeedAndMovesGiveTheSameBoard)
{
    std::vector<std::vector<int32_t>> boards;
    // Each run has its own driver and effect layer, so nothing but the equal seed and clicks can
    // make the boards agree.
    for (int run = 0; run < 2; ++run) {
        GameMatch m;
        testsupport::EffectLayerDouble fx;
        m.Init(&fx);
        LevelMap lm = testsupport::MakeLevelMap(Picture({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}}));
        LevelInfo li;
        li.SetParam(LevelParam::GridType, 1);
        li.SetParam(LevelParam::Moves, 20);
        li.SetParam(LevelParam::RandomSeed, 99);
        ASSERT_TRUE(m.StartLevel(lm, li, {1, 2, 3, 4, 5}, nullptr, 0, true));
        m.SetMouseVisible(true);
        m.OnCellDown(2, 1);
        m.OnCellDown(2, 0);
        // A fixed number of steps, rather than waiting for quiet, gives both runs exactly the same
        // 20 s of game time.
        for (int i = 0; i < 2000; ++i) {
            fx.FinishAll();
            m.Update(0.01f);
        }
        std::vector<int32_t> kinds;
        for (int r = 0; r < GameMatch::kRows; ++r)
            for (int c = 0; c < GameMatch::kColumns; ++c)
                kinds.push_back(m.GetBrickKind(c, r, nullptr));
        boards.push_back(kinds);
        // Makes sure the swap was accepted; two boards that were never played would be equal
        // without proving anything.
        EXPECT_EQ(m.GetStats().GetParam(BoardStat::Moves), 1);
    }
    EXPECT_EQ(boards[0], boards[1]);
}

TEST_F(GameMatchTest, ATimeLevelFailsWhenItsSecondsRunOut)
{
    // Play type 1 makes this a time level. Start() still sets 20 moves, but the driver reports a
    // move limit of 0.
    ASSERT_TRUE(Start(Picture({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}}),
                      {{LevelParam::PlayType, 1}, {LevelParam::Seconds, 2}, {LevelParam::Collect1, 50}}));
    ASSERT_TRUE(RunUntilQuiet());
    EXPECT_EQ(match.GetSecondsLimit(), 2);
    EXPECT_EQ(match.GetMovesLimit(), 0);
    Swap(2, 1, 2, 0);
    // 400 steps are 4 s, twice the limit, so the clock would show more than 2 if it ran on.
    for (int i = 0; i < 400; ++i) {
        effects.FinishAll();
        match.Update(0.01f);
    }
    EXPECT_TRUE(match.IsLimitReached());
    EXPECT_EQ(match.GetStats().GetSeconds(), 2) << "the clock stops counting at the limit";
    match.AddSeconds(3);
    // The limit grows from 2 to 5 s with 2 s used, so the level is open again.
    EXPECT_EQ(match.GetSecondsLimit(), 5);
    EXPECT_FALSE(match.IsLimitReached());
}

TEST_F(GameMatchTest, ShowingTheInputAgainRunsAResolutionPass)
{
    ASSERT_TRUE(Start(Picture({})));
    ASSERT_TRUE(RunUntilQuiet());
    // Starting the level has already caused landings, so the checks compare against this count.
    const int landed = listener.landed;
    match.SetMouseVisible(false);
    match.Update(0.01f);
    EXPECT_EQ(listener.landed, landed);
    // Going from hidden to shown asks for one pass, which the next step runs although no brick has
    // moved.
    match.SetMouseVisible(true);
    match.Update(0.01f);
    EXPECT_EQ(listener.landed, landed + 1);
}

TEST_F(GameMatchTest, ThreeSkullsCollapseWithoutABombUnlessOneIsChained)
{
    // Both cases use the same driver and listener, so the events are cleared and the level is
    // started anew each time.
    for (bool chained : {false, true}) {
        SCOPED_TRACE(chained);
        listener.events.clear();
        std::vector<std::string> overlay(GameMatch::kRows, std::string(GameMatch::kColumns, ' '));
        if (chained)
            overlay[0][1] = 'c';
        ASSERT_TRUE(Start(Picture({{0, 0, 'K'}, {1, 0, 'K'}, {2, 1, 'K'}}), {}, overlay));
        ASSERT_TRUE(RunUntilQuiet());
        const int skulls = match.GetStats().GetParam(BoardStat::Skull4);
        // Swaps on the board itself, past the click handling, and then asks for a resolution pass
        // that a single step carries out.
        match.GetBoard().SwapBricks({2, 1}, {2, 0}, true);
        match.GetBoard().SetLanded();
        match.Update(0.01f);
        EXPECT_EQ(listener.Count("collapse"), chained ? 0 : 1);
        EXPECT_EQ(match.GetStats().GetParam(BoardStat::Skull4), skulls + (chained ? 0 : 1));
        // None of the three cells may hold a bonus brick, in contrast to four of a colour, which
        // leave a bomb.
        for (int c = 0; c < 3; ++c)
            EXPECT_FALSE(IsBonusKind(match.GetBoard().GetBrick(c, 0).GetKind(true))) << c;
        ASSERT_TRUE(RunUntilQuiet());
    }
}

TEST_F(GameMatchTest, BreakingTheLastLockerLevelOpensTheConnectedLockedArea)
{
    std::vector<std::string> rows = Picture({{6, 5, '0'}, {7, 5, '0'}, {7, 6, '0'}});
    std::vector<std::string> overlay(GameMatch::kRows, std::string(GameMatch::kColumns, ' '));
    // The three cells join edge to edge around a corner; (6, 5) and (7, 6) touch only through (7,
    // 5), so the opening has to spread from cell to cell.
    overlay[5][6] = overlay[5][7] = overlay[6][7] = 'N';
    overlay[0][0] = 'L';
    ASSERT_TRUE(Start(rows, {}, overlay));
    ASSERT_TRUE(match.GetBoard().GetCell(7, 6).GetFlags() & CellFlag::NoBrick);
    // The locker has a single level and lies far from the area: breaking it opens the area without
    // touching it.
    match.BreakCell({0, 0}, BreakMode::Direct);
    EXPECT_FALSE(match.GetBoard().HasLocker(0, 0));
    for (auto [c, r] : {std::pair{6, 5}, std::pair{7, 5}, std::pair{7, 6}})
        EXPECT_FALSE(match.GetBoard().GetCell(c, r).GetFlags() & CellFlag::NoBrick) << c << "," << r;
}

TEST_F(GameMatchTest, AStatueGoesOnlyWhenItsLastPartDropsToSizeOne)
{
    // 'T' is a statue part of size 1; the part at (5, 4) is made size 2.
    ASSERT_TRUE(Start(Picture({{4, 4, 'T'}, {5, 4, 'T'}, {4, 5, 'T'}})));
    ASSERT_TRUE(RunUntilQuiet());
    match.GetBoard().GetBrick(5, 4).SetKind(BrickKind::Statue1 + 1);
    // This part is raised to size 2 as well, so two hits are needed before all parts are of size
    // 1.
    match.GetBoard().GetBrick(4, 5).SetKind(BrickKind::Statue1 + 1);
    match.BreakCell({5, 4}, BreakMode::Direct);
    EXPECT_EQ(match.GetBoard().GetBrick(5, 4).GetKind(true), BrickKind::Statue1);
    EXPECT_FALSE(match.GetBoard().GetBrick(4, 4).IsBeingRemoved()) << "a part of size 2 is left";
    // The hit takes the last large part down to size 1, and the same hit then removes the whole
    // statue.
    match.BreakCell({4, 5}, BreakMode::Direct);
    for (auto [c, r] : {std::pair{4, 4}, std::pair{5, 4}, std::pair{4, 5}})
        EXPECT_TRUE(match.GetBoard().GetBrick(c, r).IsBeingRemoved()) << c << "," << r;
    // Two hits give two events, although three parts go.
    EXPECT_EQ(listener.Count("collected"), 2);
}

TEST_F(GameMatchTest, EveryPeeledOverlayShowsItsBurstAndOnlyBoxesIceAndChainsFlashTheBrick)
{
    struct Case {
        const char* name;
        int32_t flags;
        int32_t kind;
        // What the effect layer must have recorded. For boxes the last number is 1 on a bonus
        // brick and 0 on a plain one.
        const char* shown;
        bool flash;
    };
    const Case cases[] = {
        {"locker 2", BrickFlag::Locker2, 2, "locker 256", false},
        {"locker 1", BrickFlag::Locker1, 2, "locker 128", false},
        {"box 4", BrickFlag::Box4, 2, "box 64 0", true},
        {"box 1 on a bonus brick", BrickFlag::Box1, BrickKind::Row, "box 8 1", true},
        {"ice 2", BrickFlag::Ice2, 2, "ice 1024", true},
        {"chain 1", BrickFlag::Chain1, 2, "chain 2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start(Picture({})));
        ASSERT_TRUE(RunUntilQuiet());
        MatchBrick& b = match.GetBoard().GetBrick(4, 4);
        b.SetKind(c.kind);
        // The bonus flag is carried over from the kind set above, because SetFlags() replaces
        // everything.
        b.SetFlags(c.flags | (b.GetFlags() & BrickFlag::Bonus));
        effects.shown.clear();
        match.BreakCell({4, 4}, BreakMode::Direct);
        // Comparing the whole list also proves that the hit showed nothing else.
        EXPECT_EQ(effects.shown, (std::vector<std::string>{c.shown}));
        EXPECT_EQ((b.GetAnimations() & BrickAnim::Flash) != 0, c.flash);
    }
}

TEST_F(GameMatchTest, BricksStonesSacksCellsAndGroundShowTheirBursts)
{
    std::vector<std::string> overlay(GameMatch::kRows, std::string(GameMatch::kColumns, ' '));
    overlay[1][1] = '2';
    overlay[2][2] = 'G';
    ASSERT_TRUE(Start(Picture({{5, 5, 's'}, {7, 7, '1'}}), {{LevelParam::Collect1, 9}}, overlay));
    ASSERT_TRUE(RunUntilQuiet());
    // Clears the record before the hit, so the returned list holds just what this hit showed.
    const auto hit = [&](int c, int r, int mode) {
        effects.shown.clear();
        match.BreakCell({c, r}, mode);
        return effects.shown;
    };
    const int32_t plain = match.GetBrickKind(3, 3, nullptr);
    EXPECT_EQ(hit(3, 3, BreakMode::Direct), (std::vector<std::string>{"brick " + std::to_string(plain) + " 1"}));
    EXPECT_EQ(hit(5, 5, BreakMode::Direct), (std::vector<std::string>{"stone 33"}));
    // Only the last entry is compared, as the hit may show other bursts before the one of the
    // cell.
    EXPECT_EQ(hit(1, 1, BreakMode::Match).back(), "cell 2");
    EXPECT_EQ(hit(2, 2, BreakMode::Match), (std::vector<std::string>{"ground 1 0"}));
    EXPECT_TRUE(hit(7, 7, BreakMode::Match).empty()) << "a collected brick flies to its counter instead";
    MatchBrick& sacked = match.GetBoard().GetBrick(9, 9);
    sacked.SetSack(3);
    // The sack takes the whole hit: it is emptied from 3 to 0 at once and no brick burst is shown.
    EXPECT_EQ(hit(9, 9, BreakMode::Direct), (std::vector<std::string>{"sack"}));
    EXPECT_EQ(sacked.GetSack(), 0);
}

TEST_F(GameMatchTest, AHintSparklesOnEveryBrickOfTheHintedMove)
{
    ASSERT_TRUE(Start(Picture({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}}), {{LevelParam::Collect1, 50}}));
    ASSERT_TRUE(RunUntilQuiet());
    effects.shown.clear();
    // 700 steps leave some room beyond the 600 idle ticks, and stopping at the first hint keeps a
    // second one out of the record.
    for (int i = 0; i < 700 && match.GetLastHint().empty(); ++i)
        match.Update(0.01f);
    ASSERT_FALSE(match.GetLastHint().empty());
    // One sparkle for each brick in the hint, and nothing else shown while waiting.
    EXPECT_EQ(effects.shown, std::vector<std::string>(match.GetLastHint().size(), "hint"));
}

TEST_F(GameMatchTest, AClimbingButterflyEndsOnItsNewCellWithOrWithoutAnEffect)
{
    for (bool withEffects : {true, false}) {
        SCOPED_TRACE(withEffects);
        // The second round runs without an effect layer, where the climb has to reach the same end
        // by itself.
        match.Init(withEffects ? &effects : nullptr);
        // The first butterfly climbs from row 5 to row 4 with board above it; the second goes from
        // row 1 to row 0 and has nowhere further to climb.
        ASSERT_TRUE(
            Start(Picture({{5, 5, 'a'}, {3, 1, 'b'}}), {{LevelParam::FieldButterfly, 3}, {LevelParam::Collect1, 50}}));
        ASSERT_TRUE(RunUntilQuiet());
        match.SpawnButterfly();
        match.MoveButterflies(0.01f);
        MatchBrick& climber = match.GetBoard().GetBrick(5, 4);
        ASSERT_EQ(climber.GetKind(true), 10);
        EXPECT_EQ(climber.GetWings().requestedMode, ButterflyMode::Flutter);
        EXPECT_EQ(match.GetBoard().GetBrick(3, 0).GetWings().requestedMode, ButterflyMode::Trapped)
            << "no board above: it beats trapped";
        // Ends the climb effect if there is one; the step after it lets the driver place the
        // bricks.
        effects.FinishAll();
        match.Update(0.01f);
        const Opal::Vector2 at = climber.GetPosition(false);
        EXPECT_FLOAT_EQ(at.x, match.GetBoard().GetCellCenter(5, 4).x);
        EXPECT_FLOAT_EQ(at.y, match.GetBoard().GetCellCenter(5, 4).y);
        // The brick that changed places with the butterfly must also rest exactly on its new cell.
        const Opal::Vector2 other = match.GetBoard().GetBrick(5, 5).GetPosition(false);
        EXPECT_FLOAT_EQ(other.y, match.GetBoard().GetCellCenter(5, 5).y);
    }
}

TEST_F(GameMatchTest, ANewButterflyIsHandedToAnEffectWhenOneTakesIt)
{
    for (bool taken : {true, false}) {
        SCOPED_TRACE(taken);
        // Sets whether the double accepts a change handed to it or leaves it to the driver.
        effects.takeChanges = taken;
        effects.shown.clear();
        ASSERT_TRUE(Start(Picture({}), {{LevelParam::GenerateButterfly, 7}, {LevelParam::Collect1, 50}}));
        ASSERT_TRUE(RunUntilQuiet());
        match.SpawnButterfly();
        ASSERT_EQ(effects.shown.size(), 1u);
        EXPECT_EQ(effects.shown[0].rfind("butterfly ", 0), 0u);
        // The word and its blank are 10 characters long, so the kind starts at position 10.
        const int kind = std::stoi(effects.shown[0].substr(10));
        // While an effect holds the new butterfly it is not on the board yet; if none takes it,
        // the driver puts it there at once.
        EXPECT_EQ(match.GetBoard().CountButterflies(), taken ? 0 : 1);
        EXPECT_TRUE(IsButterflyKind(kind));
    }
}

TEST_F(GameMatchTest, ACollapseHandedToAnEffectKeepsItsBricksAndCountsTheirOwnKinds)
{
    for (bool taken : {true, false}) {
        SCOPED_TRACE(taken);
        effects.takeChanges = taken;
        effects.shown.clear();
        // Without this, the collapse of the first round would end the loop below before its first
        // step.
        listener.events.clear();
        ASSERT_TRUE(Start(Picture({{0, 0, '1'}, {1, 0, '1'}, {2, 1, '1'}, {3, 0, '1'}})));
        ASSERT_TRUE(RunUntilQuiet());
        Swap(2, 1, 2, 0);
        // The loop ends right after the step with the collapse, so the effect that took it is
        // still unfinished when the board is checked.
        for (int i = 0; i < 3 && listener.Count("collapse") == 0; ++i) {
            effects.FinishAll();
            match.Update(0.01f);
        }
        ASSERT_EQ(listener.Count("collapse"), 1);
        EXPECT_EQ(std::count(effects.shown.begin(), effects.shown.end(), "collapse 4 2 0"), 1);
        // A taken collapse leaves the brick as colour 1 for now; otherwise the bomb is placed in
        // the same step.
        EXPECT_EQ(match.GetBoard().GetBrick(2, 0).GetKind(true), taken ? 1 : BrickKind::Bomb1);
        EXPECT_EQ(listener.Count("collected 2 0 1"), 1) << "the target counts as the colour it was";
    }
}

TEST_F(GameMatchTest, APathShowsItsLastStepWhileItsBricksSlide)
{
    map = testsupport::MakeLevelMap(Picture({}));
    const std::vector<std::tuple<int, int, int>> path = {{1, 1, 1}, {2, 1, 2}, {2, 2, 3}, {1, 2, 4}};
    for (const auto& [c, r, code] : path) {
        map.CellAt(c, r)->pathIndex = 1;
        map.CellAt(c, r)->pathCode = code;
    }
    info.SetParam(LevelParam::GridType, 1);
    info.SetParam(LevelParam::Moves, 20);
    ASSERT_TRUE(match.StartLevel(map, info, {1, 2, 3, 4, 5}, nullptr, 0, true));
    // No steps are run before or after the move, so the checks see the slide at its very start.
    match.AdvancePaths();
    match.MovePaths();
    // Four bricks move, but only the step that closes the loop, from (1, 2) to (1, 1), goes to the
    // effect layer.
    EXPECT_EQ(effects.shown, (std::vector<std::string>{"path 1 2 1 1 0"}));
    EXPECT_EQ(match.GetBoard().GetBrick(2, 1).GetState(), BrickState::Moving);
    // The board already lists the brick at (2, 1), while it is still drawn at (1, 1), where its
    // slide begins.
    EXPECT_FLOAT_EQ(match.GetBoard().GetBrick(2, 1).GetPosition(false).x, match.GetBoard().GetCellCenter(1, 1).x);
    // The brick that came through the closing step does not slide itself, so it counts as settled
    // at once.
    EXPECT_EQ(match.GetBoard().GetBrick(1, 1).GetState(), BrickState::Settled);
}

TEST_F(GameMatchTest, TouchPlaySelectsOnReleaseFromTheNextLevelOn)
{
    ASSERT_TRUE(Start(Picture({})));
    ASSERT_TRUE(RunUntilQuiet());
    match.OnCellDown(3, 3);
    EXPECT_EQ(listener.Count("selected 3 3"), 1) << "a mouse selects on the press";
    // Drops the selected cell, so that it cannot pair with a later click.
    match.ClearSelection();

    match.SetTouchMode(true);
    EXPECT_TRUE(match.IsTouchMode());
    // The touch setting was changed during a level; this new start is the one that plays by it.
    ASSERT_TRUE(Start(Picture({})));
    ASSERT_TRUE(RunUntilQuiet());
    listener.events.clear();
    match.OnCellDown(3, 3);
    EXPECT_EQ(listener.Count("selected"), 0) << "touch shows the selection on release";
    match.OnCellUp(3, 3);
    EXPECT_EQ(listener.Count("selected 3 3"), 1);
}
