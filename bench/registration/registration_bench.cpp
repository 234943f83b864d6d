// Start-up cost of the class registrations. This program is linked as the
// game is (every component whole), so its static initialisers made the same
// registrations as the game's: RegistrationPhase::AttemptCount of them (one
// per unit that includes a class's header), into four registries.
//
// BM_FillAllRegistries replays that start-up: per iteration, four fresh maps
// of the registries' own types are filled by the registries' rules, each
// distinct entry inserted once (a copy of its name) and every other attempt
// a repeat of an existing name (a search and a class comparison), in the
// order of the names. Counter "ms_per_fill": one whole fill. The goal: all
// registries filled in < 5 ms.
// BM_LookupByName: one creation-free lookup per registered name, the cost
// documents pay per element (reference for the fill).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/system/RegistrationPhase.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"
#include "sources/opal/library/LibraryObjectRegistry.h"

namespace {

// The registry rule: a same-class repeat keeps the entry, another class
// replaces it (priorities are all 0 at start-up).
template <class Map, class Creator>
void Register(Map& map, const std::string& name, const Creator* creator)
{
    auto found = map.find(name);
    if (found == map.end()) {
        map.emplace(name, creator);
        return;
    }
    if (typeid(*found->second) != typeid(*creator))
        found->second = creator;
}

struct Entries {
    std::vector<std::pair<std::string, const OpalAnimation::CDisplayObjectCreator*>> displayObjects;
    std::vector<std::pair<std::string, const OpalAnimation::CMutatorCreator*>> mutators;
    std::vector<std::pair<std::string, const Transitions::ITransitionCreator*>> transitions;
    std::size_t Count() const { return displayObjects.size() + mutators.size() + transitions.size(); }
};

const Entries& Registered()
{
    static const Entries entries = [] {
        Entries e;
        for (const auto& [name, creator] : OpalAnimation::GetDisplayObjectCreators())
            e.displayObjects.emplace_back(name, creator);
        for (const auto& [name, creator] : OpalAnimation::GetMutatorCreators())
            e.mutators.emplace_back(name, creator);
        for (const auto& [name, creator] : Transitions::GetTransitionCreators())
            e.transitions.emplace_back(name, creator);
        return e;
    }();
    return entries;
}

void BM_FillAllRegistries(benchmark::State& state)
{
    const Entries& entries = Registered();
    const int attempts = RegistrationPhase::AttemptCount();
    const int distinct = static_cast<int>(entries.Count() + Opal::ListLibraryObjectNames().size());
    const int rounds = distinct > 0 ? (attempts + distinct - 1) / distinct : 1;
    for (auto _ : state) {
        OpalAnimation::DisplayObjectCreatorMap displayObjects;
        OpalAnimation::MutatorCreatorMap mutators;
        Transitions::TransitionCreatorMap transitions;
        std::map<std::string, const void*> libraryObjects;
        for (int round = 0; round < rounds; ++round) {
            for (const auto& [name, creator] : entries.displayObjects)
                Register(displayObjects, name, creator);
            for (const auto& [name, creator] : entries.mutators)
                Register(mutators, name, creator);
            for (const auto& [name, creator] : entries.transitions)
                Register(transitions, name, creator);
            for (const KString& name : Opal::ListLibraryObjectNames())
                libraryObjects.emplace(name, nullptr);
        }
        benchmark::DoNotOptimize(displayObjects.size() + mutators.size() + transitions.size() + libraryObjects.size());
    }
    state.counters["attempts"] = attempts;
    state.counters["names"] = distinct;
    state.counters["ms_per_fill"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillAllRegistries)->Unit(benchmark::kMicrosecond);

void BM_LookupByName(benchmark::State& state)
{
    const Entries& entries = Registered();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& entry : entries.displayObjects)
            found += OpalAnimation::GetDisplayObjectCreators().count(entry.first);
        for (const auto& entry : entries.mutators)
            found += OpalAnimation::GetMutatorCreators().count(entry.first);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LookupByName)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
