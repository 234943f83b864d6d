// Running property mutators, per logic step:
// - BM_PropertyMutators: 10,000 objects, each with one running "mutProperty"
//   on alpha, stepped through their managers (the mutator way);
// - BM_DirectEasedWrites: the same objects, the same eased values written
//   straight with SetAlpha (the reference). Goal: at most 2x per mutator.
// - allocs_per_step: heap allocations per step of the mutator way after
//   warm-up (goal zero). Counted by replacing the global operator new; the
//   counter is left out of sanitizer builds, which own operator new.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/MutateProperty.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/tweener/EasingFuncWrapper.h"
#include "bench/support/AllocationCount.h"

namespace {

using OpalAnimation::DisplayObject;
constexpr int kObjects = 10000;
constexpr float kStep = 0.01f;
// Long enough that no mutator finishes during a run.
constexpr float kSeconds = 1.0e6f;

std::vector<std::unique_ptr<DisplayObject>> MakeObjects()
{
    std::vector<std::unique_ptr<DisplayObject>> objects;
    objects.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(std::make_unique<DisplayObject>());
    return objects;
}

void BM_PropertyMutators(benchmark::State& state)
{
    OpalAnimation::RegisterAnimationMutators();
    auto objects = MakeObjects();
    for (auto& o : objects)
        o->AddMutator(std::make_unique<OpalAnimation::MutateProperty>("alpha", "0", "1000000", OpalTweener::SINE,
                                                                      OpalTweener::EASE_IN_OUT, "relative"),
                      false);
    std::vector<OpalAnimation::MutatorManager*> managers;
    for (auto& o : objects)
        managers.push_back(o->GetMutatorManager());
    for (int k = 0; k < 5; ++k)
        for (auto* m : managers)
            m->Update(kStep);
    const long before = AllocationCount();
    for (auto _ : state)
        for (auto* m : managers)
            m->Update(kStep);
    state.counters["allocs_per_step"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["ns_per_mutator"] = benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PropertyMutators)->Unit(benchmark::kMicrosecond);

void BM_DirectEasedWrites(benchmark::State& state)
{
    auto objects = MakeObjects();
    const OpalTweener::EasingFuncWrapper curve(OpalTweener::SINE, OpalTweener::EASE_IN_OUT);
    std::vector<float> elapsed(kObjects, 0.0f);
    for (auto _ : state)
        for (int i = 0; i < kObjects; ++i) {
            elapsed[i] = std::min(elapsed[i] + kStep, kSeconds);
            objects[i]->SetAlpha(1.0f + (0.0f - 1.0f) * curve.Ease(elapsed[i], 0.0f, 1.0f, kSeconds));
        }
    state.counters["ns_per_mutator"] = benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectEasedWrites)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
