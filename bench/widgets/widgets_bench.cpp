// Costs of pointer input through the widget manager:
// - GetWidgetAt per mouse move on 200 overlapping widgets, against a brute
//   force scan of the same widgets' screen rectangles from the top (goal:
//   ratio <= 2);
// - heap allocations per pointer event (moves, presses, drags, releases)
//   after warm-up (goal zero).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "tests/support/opal/TestEventRegistry.h"

namespace {

// The vectors widgets and rects run in parallel: index k describes the same widget in both, and
// the brute force scan relies on this to turn a rectangle into a widget.
struct Scene {
    std::unique_ptr<Opal::WidgetManager> manager;
    std::vector<Opal::Widget*> widgets;
    std::vector<Opal::RectF> rects;
    std::vector<std::pair<int, int>> points;
};

// 200 widgets of 300 x 200 scattered over 1024 x 768, so that most points
// lie on several of them; 1024 pointer positions.
Scene BuildScene()
{
    Scene s;
    s.manager = std::make_unique<Opal::WidgetManager>();
    s.manager->width = 1024;
    s.manager->height = 768;
    // The fixed seed gives each benchmark the same widgets and points, so their times can be
    // compared. Changing the order of the draws changes the scene.
    std::mt19937 random(7);
    // The upper limits are 1024 - 300 = 724 and 768 - 200 = 568, which keeps each widget wholly
    // inside the manager's area.
    std::uniform_int_distribution<int> px(0, 724);
    std::uniform_int_distribution<int> py(0, 568);
    for (int i = 0; i < 200; ++i) {
        auto* w = new Opal::Widget();
        const float x = static_cast<float>(px(random));
        const float y = static_cast<float>(py(random));
        w->SetX(x);
        w->SetY(y);
        w->width = 300;
        w->height = 200;
        s.manager->AddChild(w, true);
        s.widgets.push_back(w);
        s.rects.emplace_back(x, y, 300.0f, 200.0f);
    }
    std::uniform_int_distribution<int> mx(0, 1023);
    std::uniform_int_distribution<int> my(0, 767);
    for (int i = 0; i < 1024; ++i)
        s.points.emplace_back(mx(random), my(random));
    return s;
}

void BM_GetWidgetAtPerMove(benchmark::State& state)
{
    // Declared before the scene, the registry is destroyed after it.
    testsupport::TestEventRegistry registry;
    Scene s = BuildScene();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index, so 1024 becomes 0 again. It works only while the number of
        // points is 1024, a power of two.
        const auto& p = s.points[i++ & 1023];
        bool found = false;
        int lx = 0;
        int ly = 0;
        benchmark::DoNotOptimize(s.manager->GetWidgetAt(p.first, p.second, 7, found, &lx, &ly));
    }
}
BENCHMARK(BM_GetWidgetAtPerMove);

void BM_BruteForceRectScanPerMove(benchmark::State& state)
{
    testsupport::TestEventRegistry registry;
    Scene s = BuildScene();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& p = s.points[i++ & 1023];
        const float x = static_cast<float>(p.first);
        const float y = static_cast<float>(p.second);
        Opal::Widget* hit = nullptr;
        // Testing before decrementing visits 199 down to 0 and ends there, although k is unsigned.
        // Later widgets come first, and the first hit ends the scan.
        for (std::size_t k = s.rects.size(); k-- > 0;) {
            const Opal::RectF& r = s.rects[k];
            // Left and top edges belong to the rectangle, right and bottom do not: a widget at x =
            // 100 covers 100 to 399.
            if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) {
                hit = s.widgets[k];
                break;
            }
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_BruteForceRectScanPerMove);

void BM_AllocationsPerEvent(benchmark::State& state)
{
    testsupport::TestEventRegistry registry;
    Scene s = BuildScene();
    Opal::EventListener& events = s.manager->Events();
    // One call sends five events, and the divisor 5.0 below must change with that number. Each
    // press is released at the dragged position, so no button stays down for the next round.
    const auto script = [&](std::size_t k) {
        const auto& p = s.points[k & 1023];
        events.MouseMove(p.first, p.second);
        events.MouseDown(p.first, p.second, 1);
        events.MouseMove(p.first + 3, p.second + 2);
        events.MouseUp(p.first + 3, p.second + 2, 1);
        events.MouseWheel(1);
    };
    // The warm-up plays each position once, so buffers that grow on first use have done so before
    // the count is taken. The measured loop then starts again from the first point.
    for (std::size_t k = 0; k < 1024; ++k)
        script(k);
    const long before = AllocationCount();
    std::size_t k = 0;
    for (auto _ : state)
        script(k++);
    // This is an average: 5 allocations over 1000 iterations would show as 0.001.
    state.counters["allocs_per_event"] =
        static_cast<double>(AllocationCount() - before) / (5.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AllocationsPerEvent);

}  // namespace

BENCHMARK_MAIN();
