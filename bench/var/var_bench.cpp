// JSON parsing against RapidJSON on the same generated text, and formula
// evaluation against the same expression in Lua 5.2, single-threaded and with
// four threads evaluating at once. Each benchmark reports ours/reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>
#include <rapidjson/document.h>

#include "bench/support/ThreadCpuClock.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/var/JSONWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both durations have the same type, so their units cancel when the tick counts are divided: 30 ms
// against 20 ms gives 1.5, and a value below 1 means ours was faster. A reference that measured
// nothing gives 0 instead of a division by zero.
template <class Duration>
double Ratio(Duration ours, Duration reference)
{
    return reference.count() > 0 ? static_cast<double>(ours.count()) / static_cast<double>(reference.count()) : 0.0;
}

// About 2 MB of records like a store catalogue: objects, arrays, numbers,
// strings and booleans.
std::string MakeJson()
{
    std::string text = "{\"items\": [";
    for (int i = 0; i < 12000; ++i) {
        if (i)
            text += ",";
        // Record 1, for example, has price 1.99, owned true and count 7919. The largest count,
        // 11999 * 7919 = 95020081, still fits an int.
        text += "{\"id\": " + std::to_string(i) + ", \"name\": \"item number " + std::to_string(i) +
                "\", \"price\": " + std::to_string(i % 100) +
                ".99, \"tags\": [\"a\", \"b\", \"c\"], "
                "\"owned\": " +
                (i % 2 ? "true" : "false") + ", \"count\": " + std::to_string(i * 7919) + "}";
    }
    text += "]}";
    return text;
}

void BM_JSONParse_Ratio(benchmark::State& state)
{
    const std::string text = MakeJson();
    // One untimed pass of each first: the heap's first growth (page faults)
    // is a cost of the process, not of either parser.
    {
        // The inner scope frees both results before the first timed pass starts.
        Opal::OpalVar v = Opal::JSONTextToOpalVar(text.data(), text.size());
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
    }
    Clock::duration oursTime{}, refTime{};
    ThreadCpuClock::duration oursCpu{}, refCpu{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto c0 = ThreadCpuClock::now();
        // The two parsers run back to back in each iteration, and t1 and c1 serve as the end of
        // our span and the start of the reference's. Both results live until the end of the loop
        // body, after t2 and c2 are read, so the cost of destroying them is in neither span.
        Opal::OpalVar v = Opal::JSONTextToOpalVar(text.data(), text.size());
        benchmark::DoNotOptimize(v);
        auto t1 = Clock::now();
        auto c1 = ThreadCpuClock::now();
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(d);
        auto t2 = Clock::now();
        auto c2 = ThreadCpuClock::now();
        oursTime += t1 - t0;
        refTime += t2 - t1;
        oursCpu += c1 - c0;
        refCpu += c2 - c1;
    }
    // The factor 2 counts the text once for each parser, so the reported throughput covers both
    // together; only the ratios compare them.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
    state.counters["ours/rapidjson"] = Ratio(oursTime, refTime);
    state.counters["cpu:ours/rapidjson"] = Ratio(oursCpu, refCpu);
}
BENCHMARK(BM_JSONParse_Ratio)->Unit(benchmark::kMillisecond)->Iterations(50);

constexpr int kEvaluations = 200000;
const char* const kFormula = "x=center-width_half";

Clock::duration RunOurs()
{
    ScriptBox box;
    box.SetVariable("center", 512.0f);
    box.SetVariable("width_half", 64.0f);
    // The clock starts after the variables are set. The formula goes in as text on each call, so
    // whatever Evaluate does with that text is part of the measured time.
    const auto t0 = Clock::now();
    float sum = 0.0f;
    for (int i = 0; i < kEvaluations; ++i)
        sum += box.Evaluate(kFormula);
    // Summing the results and handing over the sum keeps the compiler from dropping the loop.
    benchmark::DoNotOptimize(sum);
    return Clock::now() - t0;
}

Clock::duration RunLua()
{
    lua_State* L = luaL_newstate();
    lua_pushnumber(L, 512.0);
    lua_setglobal(L, "center");
    lua_pushnumber(L, 64.0);
    lua_setglobal(L, "width_half");
    // The chunk is compiled once, before the clock starts, and kept in the registry. Unlike
    // kFormula it also returns x, which gives the loop a number to read: 512 - 64 = 448.
    luaL_loadstring(L, "x=center-width_half return x");
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    const auto t0 = Clock::now();
    double sum = 0.0;
    for (int i = 0; i < kEvaluations; ++i) {
        // The call consumes the pushed function and leaves one result, which the pop removes, so
        // the stack has the same height after each round.
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_pcall(L, 0, 1, 0);
        sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    benchmark::DoNotOptimize(sum);
    const auto elapsed = Clock::now() - t0;
    lua_close(L);
    return elapsed;
}

// Runs `work` on `threads` threads at once; the time until all are done.
template <class Work>
Clock::duration Together(int threads, Work work)
{
    const auto t0 = Clock::now();
    std::vector<std::thread> pool;
    // Each thread runs its own copy of the benchmark body, with its own ScriptBox or lua_State.
    // The lambda holds work by reference, which is valid because the joins below finish before
    // this function returns.
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&work] { work(); });
    for (auto& t : pool)
        t.join();
    return Clock::now() - t0;
}

void BM_Formula_Ratio(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    Clock::duration oursTime{}, refTime{};
    for (auto _ : state) {
        // One thread uses the time of the evaluation loop alone, as the function returns it. With
        // more threads that value is discarded and Together's time is used, which also covers
        // thread start, set-up and join.
        oursTime += threads == 1 ? RunOurs() : Together(threads, RunOurs);
        refTime += threads == 1 ? RunLua() : Together(threads, RunLua);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations * threads * 2);
    state.counters["ours/lua"] = Ratio(oursTime, refTime);
}
// Real time is needed because the main thread mostly waits in join, so its own CPU time would miss
// the work of the pool.
BENCHMARK(BM_Formula_Ratio)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
