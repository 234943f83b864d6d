// Cost of key-frame animation: 1,000 playing first-format clips of 10
// animated objects each (position and alpha tweened over a long scene), one
// logic step of every clip's animation (its OnUpdate: key-frame pair, tween,
// setters), against writing the same interpolated values straight into the
// same objects (goal: time ratio <= 3); and heap allocations per step after
// warm-up (goal zero). The tree walk every display object's Update pays
// whether animated or not is measured in bench_animation, so it is left out
// of both sides here. Times are the thread's CPU time. Heap
// allocations are counted by replacing the global operator new; the count is
// only meaningful in a build without sanitizers.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "bench/support/ThreadCpuClock.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/movie/MovieClip1.h"
#include "sources/opal/document/DOM.h"

namespace {

using OpalAnimation::DisplayObject;
using OpalAnimation::MovieClip1;

constexpr int kClips = 1000;
constexpr int kObjects = 10;
constexpr float kSceneLength = 1000.0f;
constexpr float kStep = 0.01f;

double Seconds(ThreadCpuClock::time_point a, ThreadCpuClock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Objects o0..o9 moving from (0, 0) to (1000, 500) and fading out over the
// scene's length.
std::string ClipDocument()
{
    std::string children;
    std::string from;
    std::string to;
    for (int i = 0; i < kObjects; ++i) {
        const std::string name = "o" + std::to_string(i);
        children += "<DisplayObject name='" + name + "'/>";
        from += "<Frame target='" + name + "' x='0' y='0' alpha='255'/>";
        to += "<Frame target='" + name + "' x='1000' y='500' alpha='0'/>";
    }
    return "<MovieClip>" + children + "<Scenes><Scene name='Idle'><KeyFrame time='0'>" + from +
           "</KeyFrame><KeyFrame time='" + std::to_string(kSceneLength) + "'>" + to +
           "</KeyFrame></Scene></Scenes></MovieClip>";
}

struct Clips {
    std::vector<std::unique_ptr<DisplayObject>> clips;
    std::vector<DisplayObject*> objects;
};

Clips MakeClips()
{
    const std::string xml = ClipDocument();
    Clips made;
    for (int c = 0; c < kClips; ++c) {
        std::unique_ptr<DisplayObject> clip = OpalAnimation::ReadDisplayObjectBytes(
            reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML, nullptr);
        for (int i = 0; i < kObjects; ++i)
            made.objects.push_back(clip->FindChild("o" + std::to_string(i)));
        made.clips.push_back(std::move(clip));
    }
    return made;
}

void BM_PlayingClipsVsDirectWrites(benchmark::State& state)
{
    Clips all = MakeClips();
    float sceneTime = 0.0f;
    for (int warm = 0; warm < 10; ++warm) {
        for (auto& clip : all.clips)
            clip->Update(kStep);
        sceneTime += kStep;
    }
    double ours = 0.0;
    double reference = 0.0;
    long allocations = 0;
    for (auto _ : state) {
        const long before = AllocationCount();
        const auto t0 = ThreadCpuClock::now();
        for (auto& clip : all.clips)
            clip->OnUpdate(kStep);
        const auto t1 = ThreadCpuClock::now();
        allocations += AllocationCount() - before;
        sceneTime += kStep;
        // The same values, eased linearly as the clips do, written directly.
        const float f = sceneTime / kSceneLength;
        for (DisplayObject* o : all.objects) {
            o->SetAlpha(1.0f - f);
            o->SetPosition(Opal::PointF(1000.0f * f, 500.0f * f), false);
        }
        benchmark::ClobberMemory();
        const auto t2 = ThreadCpuClock::now();
        ours += Seconds(t0, t1);
        reference += Seconds(t1, t2);
    }
    const double objects = static_cast<double>(state.iterations()) * static_cast<double>(all.objects.size());
    state.counters["time_ratio"] = ours / reference;
    state.counters["ns_per_object"] = ours * 1e9 / objects;
    state.counters["reference_ns_per_object"] = reference * 1e9 / objects;
    state.counters["allocations_per_step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlayingClipsVsDirectWrites)->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
