/*
 * Holds the loaders' shared state in separate lock-free atomics: a shutdown flag, a finishing
 * budget that adapts to each pass's measured time, and a replaceable clock.
 */
#include "sources/opal/Threads/LoaderGlobals.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace OpalThreads {

namespace {

std::atomic<bool> g_shuttingDown{false};
std::atomic<int> g_budget{kFinishBudgetStart};
std::atomic<uint32_t (*)()> g_clock{nullptr};

uint32_t MonotonicMilliseconds()
{
    using namespace std::chrono;
    // The cast wraps about every 49.7 days; unsigned subtraction of two readings still gives the
    // right elapsed time across one wrap.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

bool IsAppShuttingDown()
{
    // Pairs with the release store below: a thread that sees the flag raised also sees what was
    // written before raising it.
    return g_shuttingDown.load(std::memory_order_acquire);
}

void SetAppShuttingDown(bool shuttingDown)
{
    g_shuttingDown.store(shuttingDown, std::memory_order_release);
}

int GetFinishBudget()
{
    return g_budget.load(std::memory_order_relaxed);
}

void AdjustFinishBudget(int budget, int finished, uint32_t elapsedMs)
{
    if (finished <= 0)
        return;
    // Slowness wins over a full pass. With 8 allowed, 8 finished in 2 ms gives 16, 5 in 2 ms keeps
    // 8, and 8 in 3 ms gives 1.
    if (elapsedMs >= kFinishSlowMilliseconds)
        g_budget.store(1, std::memory_order_relaxed);
    else if (finished >= budget)
        g_budget.store(std::clamp(budget * 2, 1, kFinishBudgetMax), std::memory_order_relaxed);
}

void ResetFinishBudget()
{
    g_budget.store(kFinishBudgetStart, std::memory_order_relaxed);
}

void SetFinishClock(uint32_t (*clock)())
{
    g_clock.store(clock);
}

uint32_t ReadFinishClock()
{
    uint32_t (*clock)() = g_clock.load();
    return clock != nullptr ? clock() : MonotonicMilliseconds();
}

}  // namespace OpalThreads
