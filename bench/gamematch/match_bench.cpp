// The level driver's logic step on the 13 x 10 board: GameMatch::Update on a
// quiet board (goal < 50 us) and an update that runs a resolution pass over
// several lines and collapses (goal < 0.5 ms). The reference in the
// same run is the board model's own step (MatchBoard::Update) on the quiet
// board: "vs_board_step" is the driver's step over it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxLayer.h"
#include "game/level/LevelMap.h"
#include "game/match/GameMatch.h"
#include "tests/support/game/AsciiLevel.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// A level with a move left (so the board stays quiet), or with lines of
// three and two of four (one collapses into a bomb) ready to resolve.
std::vector<std::string> Level(bool lines)
{
    std::vector<std::tuple<int, int, char>> marks{{0, 9, '1'}, {1, 9, '1'}, {2, 8, '1'}};
    if (lines) {
        for (int c = 4; c < 7; ++c)
            marks.emplace_back(c, 1, '1');
        for (int c = 7; c < 11; ++c)
            marks.emplace_back(c, 4, '1');
        for (int r = 5; r < 8; ++r)
            marks.emplace_back(2, r, '1');
    }
    return Picture(marks);
}

struct Driver {
    Driver()
    {
        layer.SetName("GfxBoard");
        layer.Init();
        match.Init(&layer);
        InstallBonuses(match, layer);
    }
    ~Driver() { layer.DeleteAllGfx(); }

    void Start(bool lines)
    {
        map = testsupport::MakeLevelMap(Level(lines));
        LevelInfo info;
        info.SetParam(LevelParam::GridType, 1);
        info.SetParam(LevelParam::Moves, 20);
        info.SetParam(LevelParam::RandomSeed, 77);
        if (!match.StartLevel(map, info, {1, 2, 3, 4, 5}, nullptr, 0, true))
            std::abort();
        match.SetMouseVisible(true);
    }
    void Step()
    {
        layer.OnUpdate(0.01f);
        match.Update(0.01f);
    }
    void Settle()
    {
        for (int i = 0; i < 5000; ++i) {
            Step();
            if (!match.IsBusy(true) && match.GetPossibleMoveCount() > 0)
                return;
        }
        std::abort();
    }

    LevelMap map;
    GameMatch match;
    GfxLayer layer;
};

double& BoardStepSeconds()
{
    static double s = 0.0;
    return s;
}

void Report(benchmark::State& state, Clock::duration total)
{
    const double seconds = std::chrono::duration<double>(total).count() / double(state.iterations());
    state.counters["us"] = seconds * 1e6;
    if (BoardStepSeconds() > 0.0)
        state.counters["vs_board_step"] = seconds / BoardStepSeconds();
}

void BM_BoardStep(benchmark::State& state)
{
    Driver d;
    d.Start(false);
    d.Settle();
    Clock::duration total{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        d.match.GetBoard().Update(0.01f);
        total += Clock::now() - t0;
    }
    BoardStepSeconds() = std::chrono::duration<double>(total).count() / double(state.iterations());
    state.counters["us"] = BoardStepSeconds() * 1e6;
}
BENCHMARK(BM_BoardStep);

void BM_QuietUpdate(benchmark::State& state)
{
    Driver d;
    d.Start(false);
    d.Settle();
    Clock::duration total{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        d.match.Update(0.01f);
        total += Clock::now() - t0;
    }
    if (d.match.IsBusy(true))
        state.SkipWithError("the board did not stay quiet");
    Report(state, total);
}
BENCHMARK(BM_QuietUpdate);

void BM_ResolutionPass(benchmark::State& state)
{
    Driver d;
    Clock::duration total{};
    int collected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.Start(true);
        // A level starts at rest: the lines wait for a landing, as after
        // input comes back on.
        d.Step();
        d.match.GetBoard().SetLanded();
        const int before = d.match.GetStats().GetParam(BoardStat::Bricks);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        d.match.Update(0.01f);
        total += Clock::now() - t0;
        collected = d.match.GetStats().GetParam(BoardStat::Bricks) - before;
    }
    state.counters["bricks_per_pass"] = collected;
    Report(state, total);
}
// Each pass needs a fresh level: a fixed count keeps the untimed set-up short.
BENCHMARK(BM_ResolutionPass)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
