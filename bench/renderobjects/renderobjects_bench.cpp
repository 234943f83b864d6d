// 5,000 sprites of one atlas rendered per frame under one shader-program
// object, on the in-memory render system: directly under the program, and
// inside a batch-draw group under it. The figure that matters is the
// counter draw_calls_per_frame (the group should bring it to one per atlas
// page); the times compare the two. The device keeps no call log and no
// vertex copies, so the figures are the engine's.
//
// A render target that refreshes its texture every frame, against the same
// subtree drawn directly: a frame of the target is an update, the drawing of
// the texture and the overlay event's refresh (the children drawn into the
// texture). Its time should stay within 1.5 times the direct drawing's.

#include <benchmark/benchmark.h>

#include <memory>

#include "sources/opal/Animation/Drawables/Sprite.h"
#include "sources/opal/Animation/Render/BatchDraw.h"
#include "sources/opal/Animation/Render/RenderTargetDO.h"
#include "sources/opal/image/RenderTexture.h"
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

constexpr int kSubtreeSprites = 1000;

void Subtree(benchmark::State& state, bool throughTarget)
{
    testsupport::RecordingGraphics recorder;
    recorder.device.recordCalls = false;
    recorder.device.recordVertices = false;
    Opal::SharedItem<Opal::Image> atlas = testsupport::MakeAtlas(&recorder.device);
    std::unique_ptr<OpalAnimation::DisplayObject> holder;
    OpalAnimation::RenderTargetDO* target = nullptr;
    if (throughTarget) {
        target = new OpalAnimation::RenderTargetDO;
        holder.reset(target);
    } else {
        holder = std::make_unique<OpalAnimation::DisplayObject>();
    }
    holder->SetWidth(1000.0f);
    holder->SetHeight(100.0f);
    for (int i = 0; i < kSubtreeSprites; ++i) {
        auto* sprite = new OpalAnimation::Sprite;
        sprite->SetImage(atlas, true);
        sprite->SetCel(i % 8);
        sprite->SetX(static_cast<float>(i % 100) * 10.0f);
        sprite->SetY(static_cast<float>(i / 100) * 10.0f);
        holder->AddChild(sprite, true);
    }
    holder->InitAll();
    holder->Update(0.0f);
    Opal::Graphics* g = recorder.get();
    const auto frame = [&] {
        holder->Update(0.016f);
        holder->Render(g);
        g->EndBatch();
        if (target)
            target->DrawOverlay(g);
    };
    frame();
    if (target && target->GetState() != OpalAnimation::RenderTargetDO::kContentReady) {
        state.SkipWithError("the render target holds no content");
        return;
    }
    // Counts the refreshes: every frame must draw the children again.
    auto* texture =
        target ? static_cast<mockrender::MockTexture*>(target->GetTexture()->GetKGraphic()->getTexture(0, false))
               : nullptr;
    const int begins = texture ? texture->begins : 0;
    for (auto _ : state)
        frame();
    if (texture)
        state.counters["refreshes_per_frame"] =
            static_cast<double>(texture->begins - begins) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kSubtreeSprites);
}

void BM_SubtreeDrawnDirectly(benchmark::State& state)
{
    Subtree(state, false);
}
BENCHMARK(BM_SubtreeDrawnDirectly);

void BM_SubtreeThroughRenderTargetRefreshedEachFrame(benchmark::State& state)
{
    Subtree(state, true);
}
BENCHMARK(BM_SubtreeThroughRenderTargetRefreshedEachFrame);

}  // namespace

BENCHMARK_MAIN();
