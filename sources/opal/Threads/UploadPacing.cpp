#include "sources/opal/Threads/UploadPacing.h"

#include <atomic>

namespace OpalThreads {

namespace {

// Atomics although one thread uses them: the game thread and the main
// thread take turns running frames.
std::atomic<bool> g_paced{false};
std::atomic<int64_t> g_usedThisFrame{0};

}  // namespace

int64_t UploadWeight(int64_t pixels)
{
    return pixels > 0 ? pixels + kUploadWeightPerPicture : 0;
}

void BeginUploadFrame()
{
    g_usedThisFrame.store(0, std::memory_order_relaxed);
    g_paced.store(true, std::memory_order_release);
}

void EndUploadFrame()
{
    g_paced.store(false, std::memory_order_release);
    g_usedThisFrame.store(0, std::memory_order_relaxed);
}

bool TakeUploadAllowance(int64_t weight)
{
    if (weight <= 0 || !g_paced.load(std::memory_order_acquire))
        return true;
    const int64_t used = g_usedThisFrame.load(std::memory_order_relaxed);
    if (used > 0 && used + weight > kUploadWeightPerFrame)
        return false;
    g_usedThisFrame.store(used + weight, std::memory_order_relaxed);
    return true;
}

}  // namespace OpalThreads
