// Analytics events through the core's worker into the JSON record, against
// writing the same JSON with the writer directly.
//
// BM_JsonRecordThroughWorker_Ratio: each round logs 10,000 events (two
// parameters each) through KAnalytics and waits until the worker has
// written them into a JSONAnalytics record; the reference writes the same
// 10,000 event objects with an Opal::JSONWriter. Goal: ours within 2x.
// BM_LogEvent_CallerCost: what one KAnalytics::logEvent costs the logic
// thread while the worker writes the record. Goal: under 2 microseconds.
// Both report the minimum, median and maximum over the rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/analytics/KAnalytics.h"
#include "services/analytics/JSONAnalytics.h"
#include "services/analytics/KAnalyticsCore.h"
#include "sources/opal/var/JSONWriter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEvents = 10000;

const KAnalyticsParams kParams{{"level", "i:12"}, {"coins_total", "i:300"}};

// The same document JSONAnalytics builds, written directly.
void WriteDirectly()
{
    Opal::JSONWriter writer;
    writer.StartObject();
    writer.WriteString("app_name");
    writer.WriteString("Veltra");
    writer.WriteString("session_id");
    writer.WriteString("5f3a0c1");
    writer.WriteString("device_info");
    writer.StartObject();
    writer.EndObject();
    for (int i = 0; i < kEvents; ++i) {
        writer.WriteString("event");
        writer.StartObject();
        writer.WriteString("id");
        writer.WriteString("LevelEnter");
        writer.WriteString("count");
        writer.WriteInt(1);
        writer.WriteString("segmentations");
        writer.StartObject();
        writer.WriteString("coins_total");
        writer.WriteString(JSONAnalytics::StripKind("i:300"));
        writer.WriteString("level");
        writer.WriteString(JSONAnalytics::StripKind("i:12"));
        writer.EndObject();
        writer.EndObject();
    }
    writer.EndObject();
    benchmark::DoNotOptimize(writer.GetText().size());
}

// Seconds of each round, per round.
struct Rounds {
    std::vector<double> values;
    void Report(benchmark::State& state, const char* prefix, double scale)
    {
        if (values.empty())
            return;
        std::sort(values.begin(), values.end());
        state.counters[std::string(prefix) + "_min"] = values.front() * scale;
        state.counters[std::string(prefix) + "_median"] = values[values.size() / 2] * scale;
        state.counters[std::string(prefix) + "_max"] = values.back() * scale;
    }
};

class RunningCore {
public:
    RunningCore()
    {
        KAnalytics::shutdown();
        KAnalyticsCore::Install();
        KAnalytics::init("veltra", 0, nullptr);
    }
    ~RunningCore()
    {
        KAnalytics::shutdown();
        KAnalytics::setManagerFactory(nullptr);
    }
};

void BM_JsonRecordThroughWorker_Ratio(benchmark::State& state)
{
    RunningCore core;
    Rounds ratios;
    for (auto _ : state) {
        auto t0 = Clock::now();
        WriteDirectly();
        const auto reference = Clock::now() - t0;

        JSONAnalytics record("Veltra", 0x5f3a0c1u, {});
        t0 = Clock::now();
        for (int i = 0; i < kEvents; ++i)
            KAnalytics::logEvent("LevelEnter", 1, 0.0, kParams);
        KAnalyticsCore::Flush();
        const auto ours = Clock::now() - t0;
        ratios.values.push_back(std::chrono::duration<double>(ours) / std::chrono::duration<double>(reference));
    }
    ratios.Report(state, "ratio", 1.0);
}
BENCHMARK(BM_JsonRecordThroughWorker_Ratio)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_LogEvent_CallerCost(benchmark::State& state)
{
    RunningCore core;
    JSONAnalytics record("Veltra", 0x5f3a0c1u, {});
    Rounds perEvent;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kEvents; ++i)
            KAnalytics::logEvent("LevelEnter", 1, 0.0, kParams);
        const auto spent = Clock::now() - t0;
        perEvent.values.push_back(std::chrono::duration<double>(spent).count() / kEvents);
        state.PauseTiming();
        KAnalyticsCore::Flush();
        state.ResumeTiming();
    }
    perEvent.Report(state, "us_per_event", 1e6);
}
BENCHMARK(BM_LogEvent_CallerCost)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
