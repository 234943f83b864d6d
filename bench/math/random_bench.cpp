// Our MT19937 against the standard library's engine on the same seed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>

#include "engine/math/Random.h"

namespace {

// Draws per timed iteration, 65,536, enough to make the loop and clock overhead small beside them.
constexpr int kDraws = 1 << 16;

void BM_MersenneTwister_Ours(benchmark::State& state)
{
    // Seeded once outside the timed loop, so seeding costs nothing here and each iteration
    // continues the sequence.
    Opal::MersenneTwister g(4357);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kDraws; ++i)
            sum += g.Next();
        // Without this use of the sum the compiler could drop the draws; its unsigned wraparound
        // is harmless.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MersenneTwister_Ours);

void BM_MersenneTwister_Std(benchmark::State& state)
{
    std::mt19937 g(4357);
    for (auto _ : state) {
        uint32_t sum = 0;
        // The engine yields 32 bits and the mask clears the top one, 0xFFFFFFFF becoming
        // 0x7FFFFFFF; its cost counts in the reference's time.
        for (int i = 0; i < kDraws; ++i)
            sum += g() & 0x7FFFFFFFu;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MersenneTwister_Std);

// Both in one run, alternating blocks; the counter "ours/std" is the time ratio.
void BM_MersenneTwister_Ratio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Opal::MersenneTwister ours(4357);
    std::mt19937 ref(4357);
    Clock::duration oursTime{}, refTime{};
    for (auto _ : state) {
        uint32_t sum = 0;
        auto t0 = Clock::now();
        for (int i = 0; i < kDraws; ++i)
            sum += ours.Next();
        // Ends our block and starts the reference's.
        auto t1 = Clock::now();
        for (int i = 0; i < kDraws; ++i)
            sum += ref() & 0x7FFFFFFFu;
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(sum);
        oursTime += t1 - t0;
        refTime += t2 - t1;
    }
    // Both totals share one tick unit, so it cancels: 30 ms against 20 ms gives 1.5, and below 1
    // ours is faster.
    state.counters["ours/std"] =
        refTime.count() > 0 ? static_cast<double>(oursTime.count()) / static_cast<double>(refTime.count()) : 0.0;
}
BENCHMARK(BM_MersenneTwister_Ratio);

}  // namespace

BENCHMARK_MAIN();
