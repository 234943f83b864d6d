// 5,000 sprites of one atlas rendered per frame under one shader-program
// object, on the in-memory render system: directly under the program, and
// inside a batch-draw group under it. The figure that matters is the
// counter draw_calls_per_frame (the group should bring it to one per atlas
// page); the times compare the two. The device keeps no call log and no
// vertex copies, so the figures are the engine's.

#include <benchmark/benchmark.h>

#include <memory>

#include "sources/opal/Animation/Drawables/Sprite.h"
#include "sources/opal/Animation/Render/BatchDraw.h"
#include "sources/opal/Animation/Render/ShaderProgram.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestAtlas.h"

namespace {

constexpr int kSprites = 5000;

void SpritesUnderShader(benchmark::State& state, bool batched)
{
    testsupport::RecordingGraphics recorder;
    recorder.device.recordCalls = false;
    recorder.device.recordVertices = false;
    Opal::SharedItem<Opal::Image> atlas = testsupport::MakeAtlas(&recorder.device);
    OpalAnimation::ShaderProgram shader;
    shader.SetPath("sTime:3 sScreenParams:3");
    OpalAnimation::DisplayObject* holder = &shader;
    if (batched) {
        holder = new OpalAnimation::BatchDraw;
        shader.AddChild(holder, true);
    }
    for (int i = 0; i < kSprites; ++i) {
        auto* sprite = new OpalAnimation::Sprite;
        sprite->SetImage(atlas, true);
        sprite->SetCel(i % 8);
        sprite->SetX(static_cast<float>(i % 100) * 10.0f);
        sprite->SetY(static_cast<float>(i / 100) * 10.0f);
        holder->AddChild(sprite, true);
    }
    shader.InitAll();
    Opal::Graphics* g = recorder.get();
    std::size_t draws = 0;
    for (auto _ : state) {
        recorder.device.draws.clear();
        shader.Update(0.016f);
        shader.Render(g);
        draws = recorder.device.draws.size();
    }
    state.counters["draw_calls_per_frame"] = static_cast<double>(draws);
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_SpritesUnderShader(benchmark::State& state)
{
    SpritesUnderShader(state, false);
}
BENCHMARK(BM_SpritesUnderShader);

void BM_SpritesUnderShaderInBatchDraw(benchmark::State& state)
{
    SpritesUnderShader(state, true);
}
BENCHMARK(BM_SpritesUnderShaderInBatchDraw);

}  // namespace

BENCHMARK_MAIN();
