// The computer player on built boards: move scores counted by hand, the
// choice among moves, the hammer after runs of plain moves and the bonus
// bricks it fires. A controller double lists fixed moves and records the
// clicks; the hammer is a bonus double in the level driver's table.

#include "game/match/ComputerMatchSwap.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "game/match/GameMatch.h"
#include "tests/support/game/AsciiLevel.h"
#include "tests/support/game/BoardFixture.h"
#include "tests/support/game/GameMatchDoubles.h"
#include "tests/support/game/MatchDoubles.h"

namespace {

class ControllerDouble : public MatchController {
public:
    void OnCellDown(int column, int row) override { clicks.push_back({column, row}); }
    int ListPossibleMoves(std::vector<PossibleMove>& out) override
    {
        out = moves;
        return int(out.size());
    }

    std::vector<PossibleMove> moves;
    std::vector<GridCell> clicks;
};

ComputerMove Score(const MatchBoard& board, int fx, int fy, int tx, int ty)
{
    ComputerMove m;
    m.fromX = fx;
    m.fromY = fy;
    m.toX = tx;
    m.toY = ty;
    ComputerMatchSwap::ScoreMove(board, m);
    return m;
}

// A 13 x 10 picture of colours 2..5 without any line, with marks.
std::vector<std::string> Picture(const std::vector<std::tuple<int, int, char>>& marks)
{
    std::vector<std::string> rows(GameMatch::kRows, std::string(GameMatch::kColumns, '0'));
    for (int r = 0; r < GameMatch::kRows; ++r)
        for (int c = 0; c < GameMatch::kColumns; ++c)
            rows[size_t(r)][size_t(c)] = char('2' + (c + 2 * r) % 4);
    for (const auto& [c, r, ch] : marks)
        rows[size_t(r)][size_t(c)] = ch;
    return rows;
}

// A level driver on a picture with a hammer double, and a computer player
// that clicks a controller double.
class ComputerPlayer : public testing::Test {
protected:
    void Start(const std::vector<std::string>& rows, const std::vector<std::string>& overlay = {})
    {
        Start(testsupport::MakeLevelMap(rows, overlay));
    }
    void Start(const LevelMap& level)
    {
        match.Init(&effects);
        map = level;
        LevelInfo info;
        info.SetParam(LevelParam::GridType, 1);
        info.SetParam(LevelParam::Moves, 50);
        info.SetParam(LevelParam::RandomSeed, 5);
        ASSERT_TRUE(match.StartLevel(map, info, {1, 2, 3, 4, 5}, nullptr, 0, true));
        auto bonus = std::make_unique<testsupport::GameBonusDouble>();
        hammer = bonus.get();
        match.SetBonus(ComputerMatchSwap::kHammerBonus, std::move(bonus));
    }

    testsupport::EffectLayerDouble effects;
    LevelMap map;
    GameMatch match;
    testsupport::GameBonusDouble* hammer = nullptr;
    ControllerDouble controller;
};

}  // namespace

TEST(ComputerMatchSwapTest, MovesAreScoredByTheirLineAndItsRings)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::string> overlay;
        int fx, fy, tx, ty;
        ComputerMove want;  // counters and score; the cells are not compared
    };
    auto counters = [](int score, int P, int Cm, int N, int B1, int Z1, int C1, int E1, int Z23, int C23, int L23,
                       int E23) {
        ComputerMove m;
        m.score = score;
        m.P = P;
        m.Cm = Cm;
        m.N = N;
        m.B1 = B1;
        m.Z1 = Z1;
        m.C1 = C1;
        m.E1 = E1;
        m.Z23 = Z23;
        m.C23 = C23;
        m.L23 = L23;
        m.E23 = E23;
        return m;
    };
    const std::vector<std::string> four = {"23132", "11312", "32323"};
    const std::vector<std::string> three = {"2323232", "3232123", "2311432", "3232323", "2323232"};
    const Case cases[] = {
        // A line of four, nothing around it: 10 per brick.
        {"plain four", four, {}, 2, 0, 2, 1, counters(40, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0)},
        // Two puzzled cells in the line (100 each, 30 per brick), an empty
        // cell and a chain next to it (5 x (1 + 4)), 10 off for row 1.
        {"puzzled line",
         {"23130", "11312", "32323"},
         {"    N", "22   ", "c    "},
         2,
         0,
         2,
         1,
         counters(335, 2, 0, 4, 0, 0, 1, 1, 0, 0, 0, 0)},
        // A chained brick in the line with room around weighs 500.
        {"chained line",
         {"23130", "11312", "32323"},
         {"    N", " c   ", "     "},
         2,
         0,
         2,
         1,
         counters(545, 0, 1, 4, 0, 0, 0, 1, 0, 0, 0, 0)},
        // Three in a row; a box and a locker (2 x 2 x 5), a puzzled cell
        // (10, no room) in the first ring; a chain, a locker and a puzzled
        // cell in the second ring (1 each).
        {"rings",
         three,
         {"c      ", " X   3 ", "       ", "     L ", "2     L"},
         4,
         1,
         4,
         2,
         counters(63, 0, 0, 3, 2, 1, 0, 0, 1, 1, 1, 0)},
        // The moved brick's own cell stops the walk: no line upward.
        {"no line", three, {}, 4, 1, 4, 0, counters(10, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AsciiBoard b;
        ASSERT_TRUE(b.Build(1, c.rows, c.overlay, {}, {}, {1, 2, 3, 4, 5}));
        ASSERT_EQ(b.Kinds(), c.rows) << "the picture must survive the set-up";
        const ComputerMove m = Score(b.board, c.fx, c.fy, c.tx, c.ty);
        const int got[] = {m.score, m.P, m.Cm, m.N, m.B1, m.Z1, m.C1, m.E1, m.Z23, m.C23, m.L23, m.E23};
        const int want[] = {c.want.score, c.want.P,  c.want.Cm,  c.want.N,   c.want.B1,  c.want.Z1,
                            c.want.C1,    c.want.E1, c.want.Z23, c.want.C23, c.want.L23, c.want.E23};
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(got[i], want[i]) << "field " << i << " (score, P, Cm, N, B1, Z1, C1, E1, Z23, C23, L23, E23)";
    }
}

TEST(ComputerMatchSwapTest, ARingTakesOpenNeighboursOnceWithoutItsInput)
{
    testsupport::AsciiBoard b;
    ASSERT_TRUE(b.Build(1, {"23.", "324", "232"}, {}, {}, {}, {1, 2, 3, 4, 5}));
    ComputerMatchSwap::CellSet ring;
    ComputerMatchSwap::ExpandRing(b.board, {{0, 0}, {1, 0}}, ring);
    EXPECT_EQ(ring, (ComputerMatchSwap::CellSet{{0, 1}, {1, 1}, {2, 1}})) << "(2, 0) has no cell";
    ComputerMatchSwap::ExpandRing(b.board, {{1, 1}}, ring);
    EXPECT_EQ(ring.size(), 7u);
}

TEST(ComputerMatchSwapTest, BothDirectionsOfOneSwapCountTogether)
{
    testsupport::AsciiBoard b;
    ASSERT_TRUE(b.Build(1, {"23132", "11312", "32323"}, {}, {}, {}, {1, 2, 3, 4, 5}));
    // (2, 0) -> (2, 1) scores 40; its reverse moves the 3 into a line of
    // three on row 0 (30); a third move scores 50 on its own.
    EXPECT_EQ(Score(b.board, 2, 1, 2, 0).score, 30);
    const std::vector<PossibleMove> moves = {{{2, 1}, {2, 0}}, {{2, 0}, {2, 1}}};
    std::vector<int> grid;
    for (int seed = 1; seed <= 5; ++seed) {
        Opal::SeedRand(seed);
        const ComputerMove best = ComputerMatchSwap::ChooseMove(b.board, moves, &grid);
        EXPECT_EQ(best.fromX, 2);
        EXPECT_EQ(best.fromY, 0);
        EXPECT_EQ(best.score, 70);
    }
    ASSERT_EQ(grid.size(), 15u);
    EXPECT_EQ(grid[2], 70);
    EXPECT_EQ(grid[2 + 5], 70);
    EXPECT_EQ(grid[0], 0);
}

TEST(ComputerMatchSwapTest, EqualBestScoresAreChosenAmongAtRandomAndASingleBestIsFixed)
{
    testsupport::AsciiBoard b;
    // Two moves that each make a plain line of three (30): (0,1)->(0,0) and
    // (6,1)->(6,0); one that makes a line of four (40): (2,2)->(3,2).
    ASSERT_TRUE(b.Build(1, {"3114223", "1534352", "4343434", "3434343"}, {}, {}, {}, {1, 2, 3, 4, 5}));
    const PossibleMove a = {{0, 1}, {0, 0}};
    const PossibleMove c = {{2, 2}, {3, 2}};
    ASSERT_EQ(Score(b.board, 0, 1, 0, 0).score, 30);
    ASSERT_EQ(Score(b.board, 6, 1, 6, 0).score, 30);
    std::map<int, int> picked;
    for (int seed = 1; seed <= 40; ++seed) {
        Opal::SeedRand(seed);
        ++picked[ComputerMatchSwap::ChooseMove(b.board, {a, {{6, 1}, {6, 0}}}, nullptr).fromX];
    }
    EXPECT_GT(picked[0], 5);
    EXPECT_GT(picked[6], 5);
    EXPECT_EQ(picked[0] + picked[6], 40);

    ASSERT_EQ(Score(b.board, 2, 2, 3, 2).score, 40);
    for (int seed = 1; seed <= 10; ++seed) {
        Opal::SeedRand(seed);
        EXPECT_EQ(ComputerMatchSwap::ChooseMove(b.board, {a, c}, nullptr).fromX, 2);
    }
}

TEST_F(ComputerPlayer, TheHammerComesOnlyAfterFourEightOrTenPlainMoves)
{
    Start(Picture({}), {"", "", "", "", "", "", "", "", "", "            2"});
    controller.moves = {{{0, 0}, {1, 0}}};
    std::map<int, int> hammerAt;  // plain-move count -> hammer uses there
    std::map<int, int> passed;    // plain-move count -> moves swapped there
    for (int seed = 1; seed <= 80; ++seed) {
        Opal::SeedRand(seed);
        ComputerMatchSwap player(controller, match.GetBoard(), match);
        for (int i = 0; i < 14; ++i) {
            const int count = player.GetPlainMoves() + 1;
            const size_t uses = hammer->applied.size();
            const size_t clicks = controller.clicks.size();
            player.MakeMove(nullptr);
            if (hammer->applied.size() > uses) {
                ++hammerAt[count];
                EXPECT_EQ(player.GetPlainMoves(), 0);
                EXPECT_EQ(controller.clicks.size(), clicks) << "a hammer move swaps nothing";
            } else {
                ++passed[count];
                EXPECT_EQ(player.GetPlainMoves(), count);
                EXPECT_EQ(controller.clicks.size(), clicks + 2);
            }
        }
    }
    for (const auto& [count, n] : hammerAt)
        EXPECT_TRUE(count == 4 || count == 8 || count == 10) << count;
    EXPECT_EQ(passed.count(10), 0u) << "the tenth plain move always takes the hammer";
    const double atFour = double(hammerAt[4]) / double(hammerAt[4] + passed[4]);
    EXPECT_GT(atFour, 0.5);
    EXPECT_LT(atFour, 0.85);
    EXPECT_GT(hammerAt[8], 0);
    EXPECT_GT(hammerAt[10], 0);
    for (const std::vector<int>& cell : hammer->applied)
        EXPECT_EQ(cell, (std::vector<int>{12, 9})) << "the only puzzled cell";
}

TEST_F(ComputerPlayer, WithoutATargetTheHammerWaitsAndTheSwapIsMade)
{
    Start(Picture({}));
    controller.moves = {{{0, 0}, {1, 0}}};
    Opal::SeedRand(3);
    ComputerMatchSwap player(controller, match.GetBoard(), match);
    for (int i = 0; i < 12; ++i)
        player.MakeMove(nullptr);
    EXPECT_TRUE(hammer->applied.empty());
    EXPECT_EQ(player.GetPlainMoves(), 12);
    EXPECT_EQ(controller.clicks.size(), 24u);
}

TEST_F(ComputerPlayer, TheHammerPrefersPuzzledPlainBricksThenPuzzledChainsThenChains)
{
    struct Mark {
        int x, y, level, flags;
    };
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        std::vector<int> cell;  // empty: no hammer
    };
    const Mark chained{0, 0, 1, 2};
    const Mark puzzledChained{2, 2, 2, 2};
    const Mark puzzledPlain{4, 0, 2, 0};
    const Mark puzzledBoxed{1, 1, 3, 8};
    const Case cases[] = {
        {"all three", {chained, puzzledChained, puzzledPlain}, {4, 0}},
        {"a puzzled chain before a chain", {chained, puzzledChained}, {2, 2}},
        {"only a chain", {chained}, {0, 0}},
        {"a boxed puzzled brick is neither", {puzzledBoxed}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelMap level = testsupport::MakeLevelMap(Picture({}));
        for (const Mark& m : c.marks) {
            level.CellAt(m.x, m.y)->cellLevel = m.level;
            level.CellAt(m.x, m.y)->brickFlags = m.flags;
        }
        Start(level);
        const bool used = ComputerMatchSwap::UseHammer(match.GetBoard(), match);
        EXPECT_EQ(used, !c.cell.empty());
        if (used) {
            EXPECT_EQ(hammer->applied.back(), c.cell);
        }
    }
}

TEST_F(ComputerPlayer, ABonusBrickIsFiredAboutOneMoveInThree)
{
    // A boxed bonus brick is never chosen.
    Start(Picture({{6, 4, 'R'}, {2, 2, 'B'}}), {"", "", "  X"});
    controller.moves = {{{0, 0}, {1, 0}}};
    Opal::SeedRand(11);
    ComputerMatchSwap player(controller, match.GetBoard(), match);
    int fired = 0;
    const int moves = 600;
    for (int i = 0; i < moves; ++i) {
        const size_t before = controller.clicks.size();
        player.MakeMove(nullptr);
        ASSERT_EQ(controller.clicks.size(), before + 2);
        const GridCell a = controller.clicks[before];
        const GridCell b = controller.clicks[before + 1];
        if (a == b) {
            EXPECT_EQ(a, (GridCell{6, 4}));
            ++fired;
        }
    }
    EXPECT_GT(fired, moves / 4);
    EXPECT_LT(fired, moves * 5 / 12);
}

TEST(ComputerMatchSwapTest, EveryAxisOfTheGridIsWalked)
{
    // On each grid, for each axis: two bricks of kind 1 along it from the
    // target cell and a third beside the target make a line of three.
    for (int gridType : {1, 2, 3}) {
        SCOPED_TRACE(gridType);
        int axes = 0;
        for (int d = 1; d <= 4; ++d) {
            testsupport::AsciiBoard b;
            ASSERT_TRUE(b.Build(gridType, Picture({}), {}, {}, {}, {1, 2, 3, 4, 5}));
            if (!b.board.IsValidDirection(d))
                continue;
            ++axes;
            const GridCell target{6, 5};
            GridCell a;
            GridCell c;
            ASSERT_TRUE(b.board.Step(target, a, d));
            ASSERT_TRUE(b.board.Step(a, c, d));
            GridCell from{-1, -1};
            for (int e = 1; e <= 8 && from.column < 0; ++e) {
                GridCell n;
                if (e % 4 != d % 4 && b.board.Step(target, n, e) && b.board.IsInside(n.column, n.row))
                    from = n;
            }
            ASSERT_GE(from.column, 0);
            for (const GridCell& cell : {a, c, from})
                b.board.GetBrick(cell.column, cell.row).SetKind(1);
            const ComputerMove m = Score(b.board, from.column, from.row, target.column, target.row);
            EXPECT_EQ(m.N, 3) << "direction " << d;
            EXPECT_EQ(m.score, 30) << "direction " << d;
        }
        EXPECT_EQ(axes, gridType == 1 ? 2 : 3);
    }
}
