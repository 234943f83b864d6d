/*
 * Holds the replaceable clock as an atomic function pointer, where null stands for the engine
 * clock.
 */
#include "sources/opal/shell/ShellClock.h"

#include <atomic>

#include "engine/os/KSysClock.h"

namespace Opal {

namespace {
std::atomic<uint32_t (*)()> g_clock{nullptr};
}

uint32_t ShellMilliseconds()
{
    // Loaded once, so the null test and the call use the same pointer even if another thread swaps
    // the clock between them.
    uint32_t (*clock)() = g_clock.load(std::memory_order_acquire);
    return clock != nullptr ? clock() : KSysClock::getTime();
}

void SetShellClock(uint32_t (*clock)())
{
    g_clock.store(clock, std::memory_order_release);
}

}  // namespace Opal
