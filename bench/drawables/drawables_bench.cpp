// Costs of the drawing display objects, on the in-memory render system:
// - 200 wrapped TextAreas rendered per frame, against drawing the same texts
//   wrapped directly through the context at heights measured beforehand
//   (goal: ratio <= 1.2; the areas keep their measurements between frames);
// - 5,000 sprites of one atlas rendered per frame inside one batch: draw
//   calls issued per frame (goal: one per atlas page) and heap allocations
//   per frame (goal zero; counted only in a build without sanitizers).
// The in-memory device keeps no call log and no vertex copies here, so that
// the figures are the engine's and not the recorder's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/Animation/drawables/TextArea.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/font/GraphicsText.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestAtlas.h"
#include "bench/support/AllocationCount.h"

namespace {

constexpr int kTexts = 200;
constexpr float kTextWidth = 180.0f;
constexpr float kTextHeight = 120.0f;

std::string SampleText(int i)
{
    return "Match three gems of a colour to clear them; chains score " + std::to_string(i) +
           " extra points and fill the bonus meter.";
}

struct TextWorld {
    TextWorld()
    {
        recorder.device.recordCalls = false;
        recorder.device.recordVertices = false;
        font = testsupport::MakeFixedFont(&recorder.device);
        recorder.app.defaultFont = font.get();
        for (int i = 0; i < kTexts; ++i) {
            auto area = std::make_unique<OpalAnimation::TextArea>();
            area->SetText(SampleText(i));
            area->SetWidth(kTextWidth);
            area->SetHeight(kTextHeight);
            area->SetX(static_cast<float>(i % 5) * 200.0f);
            area->SetY(static_cast<float>(i / 5) * 10.0f);
            areas.push_back(std::move(area));
        }
    }
    testsupport::RecordingGraphics recorder;
    Opal::FontManager fontManager;
    std::unique_ptr<Opal::FontRenderer> font;
    std::vector<std::unique_ptr<OpalAnimation::TextArea>> areas;
};

void BM_TextAreasRendered(benchmark::State& state)
{
    TextWorld world;
    Opal::Graphics* g = world.recorder.get();
    for (auto _ : state) {
        world.recorder.device.draws.clear();
        for (auto& area : world.areas)
            area->Render(g);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_TextAreasRendered);

void BM_TextsDrawnDirectly(benchmark::State& state)
{
    TextWorld world;
    Opal::Graphics* g = world.recorder.get();
    std::vector<float> offsets;
    std::vector<Opal::Transform> places;
    for (auto& area : world.areas) {
        const float h = world.font->GetWrappedHeightSpaced(area->GetText().c_str(), kTextWidth, 0.0f);
        offsets.push_back(std::floor((kTextHeight - std::min(h, kTextHeight)) * 0.5f));
        places.push_back(area->GetWorldTransform());
    }
    for (auto _ : state) {
        world.recorder.device.draws.clear();
        for (std::size_t i = 0; i < world.areas.size(); ++i) {
            g->PushState();
            g->PushTransform(places[i]);
            g->SetFont(world.font.get());
            g->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
            (void)Opal::DrawStringWrapped(*g, world.areas[i]->GetText().c_str(), 0.0f, offsets[i], kTextWidth,
                                          kTextHeight, 0.0f, 0);
            g->PopState();
        }
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_TextsDrawnDirectly);

void BM_SpritesOfOneAtlas(benchmark::State& state)
{
    testsupport::RecordingGraphics recorder;
    recorder.device.recordCalls = false;
    recorder.device.recordVertices = false;
    Opal::SharedItem<Opal::Image> atlas = testsupport::MakeAtlas(&recorder.device);
    std::vector<std::unique_ptr<OpalAnimation::Sprite>> sprites;
    for (int i = 0; i < 5000; ++i) {
        auto sprite = std::make_unique<OpalAnimation::Sprite>();
        sprite->SetImage(atlas, true);
        sprite->SetCel(i % 8);
        sprite->SetX(static_cast<float>(i % 100) * 10.0f);
        sprite->SetY(static_cast<float>(i / 100) * 10.0f);
        sprites.push_back(std::move(sprite));
    }
    Opal::Graphics* g = recorder.get();
    auto frame = [&] {
        recorder.device.draws.clear();
        g->BeginBatch();
        for (auto& sprite : sprites)
            sprite->Render(g);
        g->EndBatch();
    };
    frame();
    long allocations = 0;
    std::size_t draws = 0;
    for (auto _ : state) {
        const long before = AllocationCount();
        frame();
        allocations += AllocationCount() - before;
        draws = recorder.device.draws.size();
    }
    state.counters["draw_calls_per_frame"] = static_cast<double>(draws);
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<long>(1, state.iterations()));
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_SpritesOfOneAtlas);

}  // namespace

BENCHMARK_MAIN();
