// 100,000 small tasks through the background task queue, against a plain
// std::thread pool (mutex, condition variable, deque of std::function) with
// the same number of workers doing the same work. Reports wall-clock
// throughput and the whole process's CPU time per batch, then the ratios.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "engine/threads/BackgroundTaskQueue.h"
#include "engine/threads/KSysEvent.h"
#include "engine/threads/RunnableTask.h"
#include "engine/threads/TaskQueues.h"

namespace {

constexpr int kTasks = 100000;

double processCpuSeconds()
{
    // This clock adds up the CPU time of all the process's threads, so the workers' share is
    // counted along with the posting thread's.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int workerCount()
{
    // hardware_concurrency may answer 0 when the count is unknown; that is taken as one core.
    const unsigned n = std::thread::hardware_concurrency();
    return BackgroundTaskQueue::WorkerCountFor(n == 0 ? 1 : static_cast<int>(n));
}

// The work of one task: a few hundred steps of an integer hash.
void work(std::atomic<std::uint64_t>& sink)
{
    std::uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 200; ++i)
        h = (h ^ static_cast<std::uint64_t>(i)) * 1099511628211ull;
    // Adding a bit of the result to a shared counter keeps the compiler from dropping the loop.
    // Relaxed order is enough here, since finishOne does the ordering between tasks.
    sink.fetch_add(h & 1, std::memory_order_relaxed);
}

// The shared state of one round of kTasks tasks. The count starts at the full number before
// anything is posted, so it cannot reach zero while tasks are still being handed out.
struct Batch {
    std::atomic<int> remaining{kTasks};
    std::atomic<std::uint64_t> sink{0};
    KSysEvent done;
    void finishOne()
    {
        // fetch_sub returns the value before the subtraction, so just one task, the one that takes
        // the count from 1 to 0, sets the event.
        if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
            done.set();
    }
};

class PlainPool {
public:
    explicit PlainPool(int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { loop(); });
    }
    ~PlainPool()
    {
        {
            // The flag changes under the mutex so that a worker cannot test it, find it false and
            // then miss the notification before it falls asleep.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (auto& t : m_threads)
            t.join();
    }
    void post(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        // One job needs one worker. Notifying after the lock is released spares the woken thread
        // from blocking on a mutex still held here.
        m_wake.notify_one();
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // The condition is tested before sleeping and after each wake-up, which covers
                // spurious wake-ups and jobs posted while no worker was waiting.
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                // An empty queue here means m_stop is set. With m_stop set and jobs left, the
                // worker goes on, so the destructor's joins return only after the queue has been
                // drained.
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Runs with the mutex released; otherwise the workers would take turns and the pool
            // would do one job at a time.
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

// Both benchmarks share this loop, so they differ only in `post`. Each call of `post` must lead to
// one finishOne on the batch it is given; with fewer, the event would never be set. The tasks hold
// a reference to the batch, which lives on this stack.
template <typename Post>
void runBatches(benchmark::State& state, Post post)
{
    double cpu = 0;
    for (auto _ : state) {
        Batch batch;
        // Taken before the first post, so the CPU figure includes handing the tasks over as well
        // as running them.
        const double cpuStart = processCpuSeconds();
        for (int i = 0; i < kTasks; ++i)
            post(batch);
        batch.done.wait(-1);
        cpu += processCpuSeconds() - cpuStart;
        benchmark::DoNotOptimize(batch.sink.load());
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
    // The mean per batch: 0.5 s of CPU over 10 batches is reported as 50 ms.
    state.counters["process_cpu_ms"] = benchmark::Counter(cpu * 1000.0 / static_cast<double>(state.iterations()));
}

void BM_BackgroundTaskQueue(benchmark::State& state)
{
    // Starting and finishing the queues stays outside the measured loop, as the pool's
    // construction does in the other benchmark.
    KSystem::startTaskQueues();
    runBatches(state, [](Batch& batch) {
        KSystem::postBackgroundTask(Opal::MakeTask([&batch] {
            work(batch.sink);
            batch.finishOne();
        }));
    });
    KSystem::finishTaskQueues();
}

void BM_PlainThreadPool(benchmark::State& state)
{
    PlainPool pool(workerCount());
    runBatches(state, [&pool](Batch& batch) {
        pool.post([&batch] {
            work(batch.sink);
            batch.finishOne();
        });
    });
}

// The work runs on other threads, so wall-clock time decides the number of iterations and the
// throughput; the main thread's CPU time would miss most of it.
BENCHMARK(BM_BackgroundTaskQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PlainThreadPool)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Prints as usual, then the ratios of ours to the reference.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregate rows such as mean or median are left out, as their names begin with the
            // same prefix and could be picked up by findPrefix.
            if (run.run_type != Run::RT_Iteration)
                continue;
            auto cpu = run.counters.find("process_cpu_ms");
            // Repetitions share one name, so the last one is kept.
            m_results[run.benchmark_name()] = {run.GetAdjustedRealTime(),
                                               cpu == run.counters.end() ? 0.0 : cpu->second.value};
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto ours = findPrefix("BM_BackgroundTaskQueue");
        auto reference = findPrefix("BM_PlainThreadPool");
        // With a filter that leaves out either benchmark there is nothing to divide, and no ratio
        // is printed.
        if (ours == m_results.end() || reference == m_results.end())
            return;
        std::printf("ratio background queue / plain pool (%d workers, %d tasks): wall %.2f, process CPU %.2f\n",
                    workerCount(), kTasks, ours->second.first / reference->second.first,
                    reference->second.second > 0 ? ours->second.second / reference->second.second : 0.0);
    }

private:
    using Results = std::map<std::string, std::pair<double, double>>;
    Results::const_iterator findPrefix(const std::string& prefix) const
    {
        // The library appends settings such as real_time to the names, so an exact lookup would
        // fail. In the sorted map the first key not below the prefix is the match, if there is
        // one.
        auto it = m_results.lower_bound(prefix);
        return it != m_results.end() && it->first.compare(0, prefix.size(), prefix) == 0 ? it : m_results.end();
    }

    Results m_results;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
