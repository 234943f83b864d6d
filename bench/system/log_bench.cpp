// 100k log lines through KLog::print against fprintf + fflush of the same
// time-stamped lines to a plain FILE.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "engine/system/KLog.h"

namespace {

constexpr int kLines = 100000;

std::string tempFile(const char* name)
{
    // The process id in the name keeps two runs going at once from writing to each other's files.
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/veltra_bench_" + std::to_string(getpid()) + "_" + name;
}

void logLines()
{
    for (int i = 0; i < kLines; ++i)
        KLog::print("loaded resource %d of %d: %s", i, kLines, "textures/board/tile.png");
}

void referenceLines(std::FILE* f)
{
    for (int i = 0; i < kLines; ++i) {
        // The clock is read and converted for each line, so the reference pays for its time stamp
        // 100000 times per pass instead of once.
        std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        char text[2048];
        std::snprintf(text, sizeof(text), "loaded resource %d of %d: %s", i, kLines, "textures/board/tile.png");
        std::fprintf(f, "%02d:%02d:%02d: %s\n", t.tm_hour, t.tm_min, t.tm_sec, text);
        // Flushing after each line hands it to the system at once; without it stdio would gather
        // many lines into one write and the reference would look far cheaper.
        std::fflush(f);
    }
}

void BM_Log100k_Ratio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string logPath = tempFile("klog.txt"), refPath = tempFile("ref.txt");
    // Both files are opened before the loop and closed after it, so the ratio holds only the cost
    // of writing lines. They are not emptied between passes.
    KLog::open(logPath.c_str(), "bench", "1", false);
    std::FILE* ref = std::fopen(refPath.c_str(), "wb");
    Clock::duration oursTime{}, refTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        logLines();
        auto t1 = Clock::now();
        referenceLines(ref);
        auto t2 = Clock::now();
        oursTime += t1 - t0;
        refTime += t2 - t1;
    }
    KLog::close();
    std::fclose(ref);
    std::remove(logPath.c_str());
    std::remove(refPath.c_str());
    // Each pass writes kLines lines twice, once per side: 3 passes give 600000 items.
    state.SetItemsProcessed(state.iterations() * kLines * 2);
    // Below 1 means KLog took less time than the reference.
    state.counters["ours/fprintf"] =
        refTime.count() > 0 ? static_cast<double>(oursTime.count()) / static_cast<double>(refTime.count()) : 0.0;
}
BENCHMARK(BM_Log100k_Ratio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
