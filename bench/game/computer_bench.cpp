// The computer player's choice of a move on worst cases for it: 13 x 10
// boards of two colours (dealt by the set-up, or in diagonal stripes), where
// the possible-move list is as long as boards get, with every cell puzzled
// and chains spread over it (every ring is counted in full). The reference
// is the listing of those moves by the swap controller, which every choice
// follows, measured in the same run: "vs_listing" is the choice's time over
// the listing's, "us" the choice's time (goal below 1000).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/match/ComputerMatchSwap.h"
#include "game/match/MatchControllerSwap.h"
#include "tests/support/game/BoardFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Layout 0: dealt by the set-up from two colours; 1: diagonal stripes two
// cells wide, so nearly every swap along a stripe's edge makes a line.
std::vector<std::string> Layout(int layout)
{
    std::vector<std::string> rows(10, std::string(13, '0'));
    if (layout == 1)
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 13; ++c)
                rows[size_t(r)][size_t(c)] = char('1' + ((c + r) / 2) % 2);
    return rows;
}

void BuildWorstCase(testsupport::AsciiBoard& t, int layout)
{
    const std::vector<std::string> rows = Layout(layout);
    std::vector<std::string> overlay(10, std::string(13, '2'));
    for (int r = 0; r < 10; ++r)
        for (int c = (r % 3); c < 13; c += 3)
            overlay[size_t(r)][size_t(c)] = 'c';
    if (!t.Build(1, rows, {}, {}, {}, {1, 2}, true, 99))
        std::abort();
    // Puzzles and chains after the deal, so that it deals every cell.
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 13; ++c) {
            t.board.GetCell(c, r).SetLevel(overlay[size_t(r)][size_t(c)] == '2' ? 3 : 2);
            if (overlay[size_t(r)][size_t(c)] == 'c')
                t.board.GetBrick(c, r).SetFlags(t.board.GetBrick(c, r).GetFlags() | 2);
        }
    }
}

void BM_ChooseMoveWorstCase(benchmark::State& state)
{
    testsupport::AsciiBoard t;
    BuildWorstCase(t, int(state.range(0)));
    MatchControllerSwap controller(t.board, nullptr, nullptr);
    std::vector<PossibleMove> moves;
    const int count = controller.ListPossibleMoves(moves);
    if (count <= 0)
        std::abort();

    Clock::duration choosing{};
    Clock::duration listing{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::vector<PossibleMove> listed;
        benchmark::DoNotOptimize(controller.ListPossibleMoves(listed));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(ComputerMatchSwap::ChooseMove(t.board, moves, nullptr));
        auto t2 = Clock::now();
        listing += t1 - t0;
        choosing += t2 - t1;
    }
    const double n = double(state.iterations());
    const double choose = std::chrono::duration<double>(choosing).count() / n;
    const double list = std::chrono::duration<double>(listing).count() / n;
    state.counters["moves"] = count;
    state.counters["us"] = choose * 1e6;
    state.counters["listing_us"] = list * 1e6;
    state.counters["vs_listing"] = choose / list;
}
BENCHMARK(BM_ChooseMoveWorstCase)->Arg(0)->Arg(1);

}  // namespace
