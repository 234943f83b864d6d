// One frame of a cascade on the board's effect layer, update and draw: 30
// explosions (each a delayed cell hit with its burst picture swelling and
// fading), 10 collapses of four bricks (drawn through the board's painter)
// and 2 fluid ribbons, drawn by the drawing context into the recording
// device. The reference draws as many quads as that frame from one picture
// in one batch, in the same run; the goal is at most 3 times the
// reference, and no allocation per frame once warm. Every picture lies on
// one atlas page, as the game's library packs them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "engine/math/Random.h"
#include "game/boardview/BoardPainter.h"
#include "game/effects/GfxFluids.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxExplosions.h"
#include "game/effects/GfxMatchEffects.h"
#include "game/effects/GfxUtility.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/BoardFixture.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/GameMatchServicesDouble.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

// So small a step that the effects outlive the run; the scene is built again
// (outside the timing) should they end.
constexpr float kStep = 1e-5f;

struct Cascade {
    testsupport::RecordingGraphics recorder;
    testsupport::AsciiBoard t;
    std::unique_ptr<testsupport::BoardTestImages> images;
    std::unique_ptr<BoardPainter> painter;
    testsupport::GameMatchServicesDouble match;
    GfxLayer layer;

    Cascade()
    {
        recorder.device.recordCalls = false;
        recorder.device.recordVertices = false;
        std::vector<std::string> rows(10, std::string(13, '1'));
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 13; ++c)
                rows[size_t(r)][size_t(c)] = char('1' + (c + 2 * r) % 5);
        Opal::SeedRand(7);
        Opal::OpalSRand(7);
        (void)t.Build(1, rows, {}, {}, {}, {1, 2, 3, 4, 5}, false);
        // Every picture on one atlas page, as the game's library packs them.
        std::set<std::string> names{"BONUS_BOMB1", "GFX_FLUID", "GFX_FLUID_DOT"};
        {
            testsupport::BoardNameCollector collector;
            BoardPainter probe(t.board, collector);
            names.insert(collector.names.begin(), collector.names.end());
        }
        images = std::make_unique<testsupport::BoardTestImages>(&recorder.device, names);
        painter = std::make_unique<BoardPainter>(t.board, *images);
        layer.SetLibrary(images.get());
        layer.SetBrickPainter(painter.get());
    }
    ~Cascade() { layer.DeleteAllGfx(); }

    void Fill()
    {
        layer.DeleteAllGfx();
        GfxImage burst(images->GetImage(std::string("BONUS_BOMB1")), false);
        for (int i = 0; i < 30; ++i) {
            const GridCell c{i % 13, i / 13};
            const Opal::Vector2 p = t.board.GetCellCenter(c.column, c.row);
            layer.AddGfx(std::make_unique<GfxExplodeDelay>(match, c, 1.0f));
            layer.AddGfx(std::make_unique<GfxExposeItem>(burst, p.x, p.y));
        }
        for (int i = 0; i < 10; ++i) {
            const int row = 3 + i % 7;
            const int column = i < 7 ? 0 : 6;
            std::vector<GridCell> group;
            for (int k = 0; k < 4; ++k)
                group.push_back({column + k, row});
            layer.AddGfx(std::make_unique<GfxMatchCollapse>(t.board, match, group, group[1]));
        }
        for (GridCell c : {GridCell{12, 9}, GridCell{0, 9}})
            layer.AddGfx(std::make_unique<GfxFluids>(t.board.GetCellCenter(6, 0),
                                                     t.board.GetCellCenter(c.column, c.row), GfxFunction()));
        // Start everything and let the ribbons' heads run half-way.
        layer.OnUpdate(0.0f);
        layer.OnUpdate(0.1f);
    }
    void Frame()
    {
        // A new frame of the device: the dynamic vertex cache starts over.
        recorder.device.flushDynamicGeometry();
        recorder.device.draws.clear();
        Opal::Graphics* g = recorder.get();
        layer.OnUpdate(kStep);
        g->BeginBatch();
        g->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
        layer.Draw(g);
        g->EndBatch();
    }
    int Quads() const
    {
        int triangles = 0;
        for (const auto& d : recorder.device.draws)
            triangles += d.primitiveCount;
        return std::max(1, triangles / 2);
    }
};

void BareBatch(testsupport::RecordingGraphics& recorder, Opal::Image* picture, int quads)
{
    recorder.device.flushDynamicGeometry();
    recorder.device.draws.clear();
    Opal::Graphics* g = recorder.get();
    g->BeginBatch();
    for (int i = 0; i < quads; ++i)
        g->DrawImage(picture, float(i % 13) * 64.0f + 32.0f, float((i / 13) % 10) * 64.0f + 32.0f, true);
    g->EndBatch();
}

void BM_CascadeFrame(benchmark::State& state)
{
    Cascade scene;
    scene.Fill();
    for (int i = 0; i < 3; ++i)
        scene.Frame();
    const int quads = scene.Quads();
    const size_t drawCalls = scene.recorder.device.draws.size();
    long allocations = 0;
    int64_t frames = 0;
    std::chrono::nanoseconds effectTime{0};
    for (auto _ : state) {
        if (scene.layer.GetEffectCount() < 72) {
            state.PauseTiming();
            scene.Fill();
            scene.Frame();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        const long before = AllocationCount();
        scene.Frame();
        allocations += AllocationCount() - before;
        effectTime += std::chrono::steady_clock::now() - start;
        ++frames;
    }
    // The reference in the same run: as many quads, one picture, one batch.
    Opal::Image* picture = scene.images->GetImage(std::string("BRICK_1"));
    BareBatch(scene.recorder, picture, quads);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < frames; ++i)
        BareBatch(scene.recorder, picture, quads);
    const std::chrono::nanoseconds bareTime = std::chrono::steady_clock::now() - start;
    const double n = double(std::max<int64_t>(1, frames));
    state.counters["quads_per_frame"] = double(quads);
    state.counters["draw_calls_per_frame"] = double(drawCalls);
    state.counters["allocations_per_frame"] = double(allocations) / n;
    state.counters["ratio_to_bare_batch"] = double(effectTime.count()) / double(std::max<int64_t>(1, bareTime.count()));
}

void BM_BareBatchReference(benchmark::State& state)
{
    Cascade scene;
    Opal::Image* picture = scene.images->GetImage(std::string("BRICK_1"));
    const int quads = int(state.range(0));
    BareBatch(scene.recorder, picture, quads);
    for (auto _ : state)
        BareBatch(scene.recorder, picture, quads);
}

double Min(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

double Max(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

BENCHMARK(BM_CascadeFrame)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
BENCHMARK(BM_BareBatchReference)->Arg(100)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);

}  // namespace

BENCHMARK_MAIN();
