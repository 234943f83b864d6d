// A full gameplay frame: the gameplay screen (board, its effect layers, the
// top panel, the bonus panel) updated by one 16 ms frame of the widget
// manager and drawn through the drawing context into the recording device,
// with the board in the middle of a cascade (a bomb is fired again whenever
// the board has come to rest). The board's pictures are on one atlas page.
// The reference draws as many quads as the frame drew from one picture in
// one batch, in the same run; the goal is a frame within 3 times of it.
// Reported per frame: draw calls, quads and heap allocations.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "bench/support/AllocationCount.h"
#include "engine/math/Random.h"
#include "game/boardview/BoardPainter.h"
#include "game/match/BonusIds.h"
#include "game/matchview/GameMatchView.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/GameplayScene.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

int Quads(const testsupport::RecordingGraphics& recorder)
{
    int triangles = 0;
    for (const mockrender::MockDraw& d : recorder.device.draws)
        triangles += d.primitiveCount;
    return triangles / 2;
}

// The board's picture names, for one atlas page.
std::set<std::string> BoardPictureNames(const MatchBoard& board)
{
    testsupport::BoardNameCollector collector;
    BoardPainter probe(board, collector);
    return collector.names;
}

int g_quads = 300;

void BM_OneBatchReference(benchmark::State& state)
{
    testsupport::RecordingGraphics recorder;
    testsupport::BoardTestImages images(&recorder.device);
    Opal::Image* picture = images.GetImage(std::string("BRICK_1"));
    Opal::Graphics* g = recorder.get();
    const int quads = g_quads;
    recorder.device.recordVertices = false;
    recorder.device.recordCalls = false;
    auto frame = [&] {
        recorder.device.draws.clear();
        g->BeginBatch();
        for (int i = 0; i < quads; ++i)
            g->DrawImage(picture, float(i % 13) * 64.0f + 32.0f, float((i / 13) % 10) * 64.0f + 32.0f, true);
        g->EndBatch();
        recorder.device.flushDynamicGeometry();
    };
    frame();
    for (auto _ : state)
        frame();
    state.counters["quads_per_frame"] = double(Quads(recorder));
    state.counters["draw_calls_per_frame"] = double(recorder.device.draws.size());
}

void BM_GameplayFrame(benchmark::State& state)
{
    testsupport::RecordingGraphics recorder;
    recorder.device.recordVertices = false;
    recorder.device.recordCalls = false;
    testsupport::GameplayScene scene;
    if (!scene.HasProfile() || !scene.WriteLevel(1, {{LevelParam::Collect1, 5000}, {LevelParam::Moves, 5000}}) ||
        !scene.Enter()) {
        state.SkipWithError("the gameplay screen did not start");
        return;
    }
    Opal::SeedRand(7);
    Opal::OpalSRand(7);
    GameMatchView* view = scene.screen->GetBoardView();
    testsupport::BoardTestImages images(&recorder.device, BoardPictureNames(view->GetMatch().GetBoard()));
    view->SetLibrary(&images);
    scene.screen->Start(true);
    GameMatch& match = *scene.screen->GetMatch();
    match.SetMouseVisible(true);
    Opal::Graphics* g = recorder.get();
    int bombs = 0;
    auto refire = [&] {
        if (!match.IsBusy(true)) {
            static_cast<void>(match.ApplyBonus(3 + bombs % 7, 2 + bombs % 6, BonusId::Bomb3, 0.0f));
            ++bombs;
        }
    };
    auto frame = [&] {
        scene.app->GetWidgetManager()->Events().Update();
        scene.app->GetWidgetManager()->Events().UpdateF(0.016f);
        scene.Frame();
        recorder.device.draws.clear();
        g->BeginBatch();
        scene.screen->Render(g);
        g->EndBatch();
        // The frame's dynamic vertices go back to their pool, as after a
        // presented frame.
        recorder.device.flushDynamicGeometry();
    };
    // Warm-up: the layout's first frames and one cascade.
    refire();
    for (int i = 0; i < 200; ++i) {
        frame();
        refire();
    }
    long allocations = 0;
    long quietAllocations = 0;
    long quietFrames = 0;
    double draws = 0.0;
    double quads = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const int before = bombs;
        refire();
        state.ResumeTiming();
        const long start = AllocationCount();
        frame();
        const long used = AllocationCount() - start;
        allocations += used;
        if (bombs == before) {
            quietAllocations += used;
            ++quietFrames;
        }
        draws += double(recorder.device.draws.size());
        quads += double(Quads(recorder));
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    g_quads = std::max(1, int(quads / n));
    state.counters["draw_calls_per_frame"] = draws / n;
    state.counters["quads_per_frame"] = quads / n;
    state.counters["allocations_per_frame"] = double(allocations) / n;
    state.counters["allocations_per_frame_no_new_bomb"] =
        quietFrames > 0 ? double(quietAllocations) / double(quietFrames) : 0.0;
    state.counters["bombs_fired"] = double(bombs);
}

double Min(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

double Max(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

// The gameplay frame first: the reference draws as many quads as it did.
BENCHMARK(BM_GameplayFrame)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(BM_OneBatchReference)->Repetitions(5)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);

}  // namespace

BENCHMARK_MAIN();
