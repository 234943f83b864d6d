// The board's logic on 13 x 10, 26 x 20 and 52 x 40 grids: one idle logic
// step, a column cascade, a full refill, the match search, the possible-move
// list and the set-up of a board full of obstacles. The reference of each
// ratio is the same work on the 13 x 10 board in the same run: the counter
// "per_cell_vs_13x10" is 1 when the cost grows linearly with the cells.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "game/match/MatchControllerSwap.h"
#include "tests/support/game/BoardFixture.h"

namespace {

using testsupport::AsciiBoard;

std::vector<std::string> Rows(int columns, int rows, char fill)
{
    return std::vector<std::string>(size_t(rows), std::string(size_t(columns), fill));
}

// A board without lines, dealt by the set-up itself.
void BuildDealt(AsciiBoard& t, int columns, int rows)
{
    if (!t.Build(1, Rows(columns, rows, '0'), {}, {}, {}, {1, 2, 3, 4, 5}, true, 77))
        std::abort();
    t.Settle();
}

// Seconds per iteration of the 13 x 10 run of each benchmark, for the ratio.
std::map<std::string, double>& Reference()
{
    static std::map<std::string, double> r;
    return r;
}

template <typename Setup, typename Work>
void Measure(benchmark::State& state, const char* name, Setup&& setup, Work&& work)
{
    using Clock = std::chrono::steady_clock;
    const int columns = int(state.range(0));
    const int rows = columns * 10 / 13;
    AsciiBoard t;
    setup(t, columns, rows);
    Clock::duration total{};
    for (auto _ : state) {
        state.PauseTiming();
        setup(t, columns, rows);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        work(t);
        total += Clock::now() - t0;
    }
    const double seconds = std::chrono::duration<double>(total).count() / double(state.iterations());
    const double perCell = seconds / double(columns * rows);
    if (columns == 13)
        Reference()[name] = perCell;
    if (Reference().count(name))
        state.counters["per_cell_vs_13x10"] = perCell / Reference()[name];
    state.counters["us"] = seconds * 1e6;
}

void NoSetup(AsciiBoard& t, int columns, int rows)
{
    if (!t.grid || t.board.GetColumns() != columns)
        BuildDealt(t, columns, rows);
}

void BM_IdleStep(benchmark::State& state)
{
    Measure(state, "idle", NoSetup, [](AsciiBoard& t) { t.board.Update(0.01f); });
}
BENCHMARK(BM_IdleStep)->Arg(13)->Arg(26)->Arg(52);

void BM_ColumnCascade(benchmark::State& state)
{
    Measure(
        state, "cascade",
        [](AsciiBoard& t, int columns, int rows) {
            NoSetup(t, columns, rows);
            for (int r = 0; r < rows; ++r)
                t.board.GetBrick(columns / 2, r).Remove();
        },
        [](AsciiBoard& t) { t.Settle(100000); });
}
BENCHMARK(BM_ColumnCascade)->Arg(13)->Arg(26)->Arg(52);

void BM_FullRefill(benchmark::State& state)
{
    Measure(
        state, "refill",
        [](AsciiBoard& t, int columns, int rows) {
            NoSetup(t, columns, rows);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    t.board.GetBrick(c, r).Remove();
        },
        [](AsciiBoard& t) { t.Settle(100000); });
}
BENCHMARK(BM_FullRefill)->Arg(13)->Arg(26)->Arg(52);

// One step of a full refill: the cost of a logic step while everything moves.
void BM_RefillStep(benchmark::State& state)
{
    Measure(
        state, "refill_step",
        [](AsciiBoard& t, int columns, int rows) {
            NoSetup(t, columns, rows);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    t.board.GetBrick(c, r).Remove();
            t.board.Update(0.01f);
        },
        [](AsciiBoard& t) { t.board.Update(0.01f); });
}
BENCHMARK(BM_RefillStep)->Arg(13)->Arg(26)->Arg(52);

// Worst case for the search: every cell one colour, every line labelled.
void BM_FindMatches(benchmark::State& state)
{
    Measure(
        state, "find",
        [](AsciiBoard& t, int columns, int rows) {
            if (!t.grid || t.board.GetColumns() != columns)
                t.Build(1, Rows(columns, rows, '1'), {}, {}, {}, {1}, false);
        },
        [](AsciiBoard& t) {
            MatchControllerSwap c(t.board, nullptr, nullptr);
            std::vector<MatchGroup> groups;
            std::vector<GridCell> cells;
            benchmark::DoNotOptimize(c.FindMatches(groups, cells));
        });
}
BENCHMARK(BM_FindMatches)->Arg(13)->Arg(26)->Arg(52);

void BM_ListPossibleMoves(benchmark::State& state)
{
    Measure(state, "moves", NoSetup, [](AsciiBoard& t) {
        MatchControllerSwap c(t.board, nullptr, nullptr);
        std::vector<PossibleMove> moves;
        benchmark::DoNotOptimize(c.ListPossibleMoves(moves));
    });
}
BENCHMARK(BM_ListPossibleMoves)->Arg(13)->Arg(26)->Arg(52);

// Set-up of a board whose empty cells sit under rows of statues with gaps:
// the supply-path search climbs three ways per row.
void BM_SetupObstacles(benchmark::State& state)
{
    Measure(
        state, "setup", [](AsciiBoard&, int, int) {},
        [&state](AsciiBoard& t) {
            const int columns = int(state.range(0));
            const int rows = columns * 10 / 13;
            std::vector<std::string> picture = Rows(columns, rows, '0');
            for (int r = 1; r < rows; r += 2)
                for (int c = 0; c < columns; c += 2)
                    picture[size_t(r)][size_t(c)] = 'T';
            benchmark::DoNotOptimize(t.Build(1, picture, {}, {}, {}, {1, 2, 3, 4}, true, 5));
        });
}
BENCHMARK(BM_SetupObstacles)->Arg(13)->Arg(26)->Arg(52);

}  // namespace

BENCHMARK_MAIN();
