// A list of 10,000 rows scrolled by 1 pixel per frame: each frame scrolls,
// runs the update pass and draws the list into the recording drawing
// context. The reference is the same rows in a plain clipping container
// moved the same way, whose update and drawing walk every row. Counters:
// rows touched per frame (goal: only the visible ones, about 400 / 20 + 1).

#include <benchmark/benchmark.h>

#include <memory>

#include "sources/opal/Animation/controls/ListWidget.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestEventRegistry.h"

namespace {

constexpr int kRows = 10000;
constexpr float kRowHeight = 20.0f;

// Counts the updates and draws that reach it.
class CountingRow : public OpalAnimation::DisplayObject {
public:
    void Update(float dt) override
    {
        ++*touched;
        OpalAnimation::DisplayObject::Update(dt);
    }
    void Draw(Opal::Graphics*) override { ++*touched; }
    long* touched = nullptr;
};

std::unique_ptr<CountingRow> MakeRow(long* counter)
{
    auto row = std::make_unique<CountingRow>();
    row->SetWidth(200.0f);
    row->SetHeight(kRowHeight);
    row->touched = counter;
    return row;
}

void BM_ListScrollOnePixelPerFrame(benchmark::State& state)
{
    testsupport::TestEventRegistry registry;
    testsupport::RecordingGraphics graphics;
    long touched = 0;
    auto manager = std::make_unique<Opal::WidgetManager>();
    manager->width = 1024;
    manager->height = 768;
    auto* list = new Opal::ListWidget();
    list->SetX(100.0f);
    list->SetY(100.0f);
    list->SetWidth(200.0f);
    list->SetHeight(400.0f);
    for (int i = 0; i < kRows; ++i)
        list->GetScrollLayer()->AddChild(MakeRow(&touched));
    manager->AddChild(list, true);
    list->InitAll();
    float y = 0.0f;
    long frames = 0;
    touched = 0;
    for (auto _ : state) {
        y = y <= -(kRows * kRowHeight - 400.0f) ? 0.0f : y - 1.0f;
        list->ScrollTo(y);
        manager->Events().UpdateF(0.016f);
        graphics.device.clearRecord();
        manager->Events().Draw(graphics.get());
        ++frames;
    }
    state.counters["rows_touched_per_frame"] = static_cast<double>(touched) / static_cast<double>(frames);
    manager.reset();
}
BENCHMARK(BM_ListScrollOnePixelPerFrame);

void BM_ReferencePlainContainerScroll(benchmark::State& state)
{
    testsupport::TestEventRegistry registry;
    testsupport::RecordingGraphics graphics;
    long touched = 0;
    OpalAnimation::DisplayObject viewport;
    viewport.SetX(100.0f);
    viewport.SetY(100.0f);
    viewport.SetWidth(200.0f);
    viewport.SetHeight(400.0f);
    viewport.SetClipChildren(true);
    auto* layer = new OpalAnimation::DisplayObject();
    for (int i = 0; i < kRows; ++i) {
        std::unique_ptr<CountingRow> row = MakeRow(&touched);
        row->SetY(static_cast<float>(i) * kRowHeight);
        layer->AddChild(std::move(row));
    }
    viewport.AddChild(layer, true);
    float y = 0.0f;
    long frames = 0;
    touched = 0;
    for (auto _ : state) {
        y = y <= -(kRows * kRowHeight - 400.0f) ? 0.0f : y - 1.0f;
        layer->SetY(y);
        viewport.Update(0.016f);
        graphics.device.clearRecord();
        viewport.Render(graphics.get());
        ++frames;
    }
    state.counters["rows_touched_per_frame"] = static_cast<double>(touched) / static_cast<double>(frames);
}
BENCHMARK(BM_ReferencePlainContainerScroll);

}  // namespace

BENCHMARK_MAIN();
