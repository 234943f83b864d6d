// Costs of the island carousel per frame:
// - a looping carousel of 9 items (5 shown) that keeps scrolling (each time
//   it comes to rest it seeks the item three slots on), against moving the
//   same 9 items directly by precomputed straight lines of x, scale and
//   alpha under a plain container, both through the tree's Update (goal:
//   ratio <= 2);
// - heap allocations per scrolling frame after warm-up (goal zero).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "game/carousel/CarouselPanel.h"
#include "sources/opal/document/DOM.h"

namespace {

constexpr int kItems = 9;
constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<CarouselPanel> MakeCarousel()
{
    auto panel = std::make_unique<CarouselPanel>();
    // Five shown slots, as the menu's layout has.
    const std::string xml = "<CarouselPanel width='1024' height='300' items_shown='5'/>";
    std::unique_ptr<Opal::DOMDoc> doc(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML));
    panel->ParseDOM(doc->GetRoot().ChildrenBegin(), nullptr);
    for (int i = 0; i < kItems; ++i) {
        auto* item = new CarouselItem();
        item->SetWidth(220.0f);
        item->SetHeight(200.0f);
        panel->AddChild(item, true);
    }
    panel->InitAll();
    return panel;
}

// One frame of a carousel that never stops scrolling.
void ScrollFrame(CarouselPanel& panel, int& next)
{
    if (panel.GetMotion() == kMotionRest) {
        next = (next + 3) % kItems;
        panel.ScrollToItem(next, true);
    }
    panel.Update(kFrame);
}

void BM_CarouselScrollingFrame(benchmark::State& state)
{
    std::unique_ptr<CarouselPanel> panel = MakeCarousel();
    int next = 1;
    for (auto _ : state)
        ScrollFrame(*panel, next);
}
BENCHMARK(BM_CarouselScrollingFrame);

void BM_MovingTheSameItemsDirectly(benchmark::State& state)
{
    OpalAnimation::DisplayObject container;
    std::vector<CarouselItem*> items;
    for (int i = 0; i < kItems; ++i) {
        auto* item = new CarouselItem();
        item->SetWidth(220.0f);
        item->SetHeight(200.0f);
        container.AddChild(item, true);
        items.push_back(item);
    }
    // Straight lines between slot-like values, one step per second.
    float t = 0.0f;
    for (auto _ : state) {
        t += kFrame;
        const float step = t - std::floor(t);
        for (int i = 0; i < kItems; ++i) {
            const float slot = static_cast<float>(i) + step;
            CarouselItem* item = items[static_cast<std::size_t>(i)];
            item->SetX(slot * 200.0f - 110.0f);
            const float scale = 1.0f - 0.1f * std::fabs(slot - 4.0f);
            item->SetScaleX(scale);
            item->SetScaleY(scale);
            item->SetAlpha(scale);
        }
        container.Update(kFrame);
    }
    container.RemoveAllChildren(true);
}
BENCHMARK(BM_MovingTheSameItemsDirectly);

void BM_AllocationsPerScrollingFrame(benchmark::State& state)
{
    std::unique_ptr<CarouselPanel> panel = MakeCarousel();
    int next = 1;
    for (int i = 0; i < 2000; ++i)
        ScrollFrame(*panel, next);
    const long before = AllocationCount();
    for (auto _ : state)
        ScrollFrame(*panel, next);
    state.counters["allocs_per_frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AllocationsPerScrollingFrame);

}  // namespace

BENCHMARK_MAIN();
