// Draw calls per board frame: the 13 x 10 board with every layer (and a
// plain board of tiles and bricks) drawn by the board painter through the
// drawing context into the recording device, with every picture an image of
// its own and with every picture on one atlas page. The goal is one draw
// call per page and pass. The reference is about as many quads (300, what
// the layered board draws) from one picture in one batch, in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "engine/math/Random.h"
#include "game/board/PathArrows.h"
#include "game/boardview/BoardPainter.h"
#include "game/outline/BoardOutline.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/LayeredBoard.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

using testsupport::AsciiBoard;

enum Board : int { kLayered = 0, kPlain = 1 };
enum Pages : int { kSeparate = 0, kOnePage = 1 };

bool BuildBoard(AsciiBoard& t, int which)
{
    if (which == kLayered)
        return testsupport::BuildLayeredBoard(t);
    std::vector<std::string> rows(10, std::string(13, '1'));
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 13; ++c)
            rows[size_t(r)][size_t(c)] = char('1' + (c + 2 * r) % 5);
    return t.Build(1, rows, {}, {}, {}, {1, 2, 3, 4, 5}, false);
}

void BM_OneBatchReference(benchmark::State& state)
{
    testsupport::RecordingGraphics recorder;
    testsupport::BoardTestImages images(&recorder.device);
    Opal::Image* picture = images.GetImage(std::string("BRICK_1"));
    const int quads = int(state.range(0));
    Opal::Graphics* g = recorder.get();
    auto frame = [&] {
        recorder.device.draws.clear();
        g->BeginBatch();
        for (int i = 0; i < quads; ++i)
            g->DrawImage(picture, float(i % 13) * 64.0f + 32.0f, float((i / 13) % 10) * 64.0f + 32.0f, true);
        g->EndBatch();
        // Ends the frame as the renderer does, so the frame's geometry
        // memory starts empty again.
        recorder.device.flushDynamicGeometry();
    };
    frame();
    for (auto _ : state)
        frame();
    state.counters["draw_calls_per_frame"] = double(recorder.device.draws.size());
}
BENCHMARK(BM_OneBatchReference)->Arg(300);

void BM_BoardFrame(benchmark::State& state)
{
    const int which = int(state.range(0));
    const int pages = int(state.range(1));
    testsupport::RecordingGraphics recorder;
    AsciiBoard t;
    Opal::SeedRand(7);
    Opal::OpalSRand(7);
    if (!BuildBoard(t, which)) {
        state.SkipWithError("board set-up failed");
        return;
    }
    std::set<std::string> names;
    {
        testsupport::BoardNameCollector collector;
        BoardPainter probe(t.board, collector);
        names = collector.names;
    }
    std::unique_ptr<testsupport::BoardTestImages> images =
        pages == kOnePage ? std::make_unique<testsupport::BoardTestImages>(&recorder.device, names)
                          : std::make_unique<testsupport::BoardTestImages>(&recorder.device);
    Opal::SeedRand(7);
    Opal::OpalSRand(7);
    BoardPainter painter(t.board, *images);
    BoardOutline outline(t.board);
    painter.SetOutline(outline);
    const std::vector<PathArrows> paths =
        which == kLayered ? testsupport::LayeredBoardArrows(t) : std::vector<PathArrows>();
    painter.SetPaths(&paths);
    Opal::Graphics* g = recorder.get();
    auto frame = [&] {
        recorder.device.draws.clear();
        g->BeginBatch();
        g->SetColorizeImages(true);
        g->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
        painter.Draw(*g);
        g->EndBatch();
        recorder.device.flushDynamicGeometry();
    };
    frame();
    long allocations = 0;
    for (auto _ : state) {
        const long before = AllocationCount();
        frame();
        allocations += AllocationCount() - before;
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["draw_calls_per_frame"] = double(recorder.device.draws.size());
    state.counters["pictures"] = double(names.size());
    state.counters["allocations_per_frame"] = double(allocations) / iterations;
}
BENCHMARK(BM_BoardFrame)
    ->ArgNames({"layered0_plain1", "one_page"})
    ->Args({kLayered, kSeparate})
    ->Args({kLayered, kOnePage})
    ->Args({kPlain, kSeparate})
    ->Args({kPlain, kOnePage});

}  // namespace

BENCHMARK_MAIN();
