// The game's controls frame by frame.
//
// A grid table of 10,000 cells (one column of 20-pixel cells in a 200 x 400
// grid) scrolled by 1 pixel per frame: each frame drags it, runs its update
// and draws it into the recording drawing context. The reference is the same
// cells in a plain clipping container moved the same way, whose update and
// drawing walk every cell. Counters: cells touched per frame (goal: only the
// visible ones, about 400 / 20 + 2).
//
// A glint sprite, a bubble emitter and a flying-dust field updated and drawn
// each frame: allocations_per_frame after a warm-up should be 0 (counted
// only in a build without sanitizers).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/support/AllocationCount.h"
#include "game/controls/BubbleEmitter.h"
#include "game/controls/FlyingDust.h"
#include "game/controls/GlintSprite.h"
#include "game/controls/GridTable.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Image.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestObjectLibrary.h"

namespace {

constexpr int kCells = 10000;
constexpr float kCellHeight = 20.0f;

// Counts the updates and draws that reach it (the reference's rows).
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

std::unique_ptr<OpalAnimation::DisplayObject> ReadObject(const std::string& xml, Opal::ObjectLibrary* library)
{
    return OpalAnimation::ReadDisplayObjectBytes(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(),
                                                 Opal::DOMDOC_XML, library);
}

void BM_GridTableScrollOnePixelPerFrame(benchmark::State& state)
{
    testsupport::RecordingGraphics graphics;
    testsupport::TestObjectLibrary library;
    library.prototypes["Cell"] = ReadObject("<DisplayObject size='200,20'/>", nullptr);
    std::unique_ptr<OpalAnimation::DisplayObject> object =
        ReadObject("<GridTable prototype='Cell' cols='1' cell_height='20' size='200,400'/>", &library);
    auto* grid = dynamic_cast<GridTable*>(object.get());
    if (grid == nullptr) {
        state.SkipWithError("no grid");
        return;
    }
    grid->SetCellCount(kCells);
    grid->InitAll();
    int y = 0;
    long frames = 0;
    long touched = 0;
    for (auto _ : state) {
        if (y <= -(kCells * static_cast<int>(kCellHeight) - 400)) {
            grid->MouseDown(0, 0);
            grid->MouseDrag(0, 1000000);
            y = 0;
        }
        grid->MouseDown(0, 0);
        grid->MouseDrag(0, -1);
        --y;
        grid->Update(0.016f);
        graphics.device.clearRecord();
        grid->Render(graphics.get());
        touched += grid->GetLastVisitedCells();
        ++frames;
    }
    state.counters["cells_touched_per_frame"] = static_cast<double>(touched) / static_cast<double>(frames);
}
BENCHMARK(BM_GridTableScrollOnePixelPerFrame);

void BM_ReferencePlainContainerScroll(benchmark::State& state)
{
    testsupport::RecordingGraphics graphics;
    long touched = 0;
    OpalAnimation::DisplayObject viewport;
    viewport.SetWidth(200.0f);
    viewport.SetHeight(400.0f);
    viewport.SetClipChildren(true);
    auto* layer = new OpalAnimation::DisplayObject();
    for (int i = 0; i < kCells; ++i) {
        auto row = std::make_unique<CountingRow>();
        row->SetWidth(200.0f);
        row->SetHeight(kCellHeight);
        row->SetY(static_cast<float>(i) * kCellHeight);
        row->touched = &touched;
        layer->AddChild(std::move(row));
    }
    viewport.AddChild(layer, true);
    float y = 0.0f;
    long frames = 0;
    touched = 0;
    for (auto _ : state) {
        y = y <= -(kCells * kCellHeight - 400.0f) ? 0.0f : y - 1.0f;
        layer->SetY(y);
        viewport.Update(0.016f);
        graphics.device.clearRecord();
        viewport.Render(graphics.get());
        ++frames;
    }
    state.counters["cells_touched_per_frame"] = static_cast<double>(touched) / static_cast<double>(frames);
}
BENCHMARK(BM_ReferencePlainContainerScroll);

// Glint, bubbles and dust, warmed up for ten seconds of frames first.
void BM_GlintBubblesDustFrame(benchmark::State& state)
{
    testsupport::RecordingGraphics graphics;
    testsupport::TestObjectLibrary library;
    OpalAnimation::DisplayObject root;
    root.SetWidth(1024.0f);
    root.SetHeight(768.0f);
    const char* const documents[] = {
        "<GlintSprite glint_time='1' glint_loop_delay='0.5' glint_blend_max='1' glint_start_offset='-50,0' "
        "glint_end_offset='150,0' size='128,128'/>",
        "<BubbleEmitter bubble_emission='40' bubble_age='2' size='200,300'/>",
        "<FlyingDust size='400,300'/>",
    };
    for (const char* xml : documents)
        if (std::unique_ptr<OpalAnimation::DisplayObject> object = ReadObject(xml, &library))
            root.AddChild(std::move(object));
    root.InitAll();
    for (int i = 0; i < 600; ++i)
        root.Update(1.0f / 60.0f);
    long frames = 0;
    long inUpdate = 0;
    long inDraw = 0;
    for (auto _ : state) {
        const long start = AllocationCount();
        root.Update(1.0f / 60.0f);
        const long updated = AllocationCount();
        graphics.device.clearRecord();
        root.Render(graphics.get());
        inUpdate += updated - start;
        inDraw += AllocationCount() - updated;
        ++frames;
    }
    // The recording device keeps a record of every draw it receives: the
    // drawing count includes its own allocations.
    state.counters["allocations_per_frame"] = static_cast<double>(inUpdate) / static_cast<double>(frames ? frames : 1);
    state.counters["draw_allocations_per_frame"] =
        static_cast<double>(inDraw) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_GlintBubblesDustFrame);

}  // namespace

BENCHMARK_MAIN();
