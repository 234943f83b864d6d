/*
 * Gates registration with one atomic flag: Admit counts each attempt and checks the flag, and End
 * clears it.
 */
#include "engine/system/RegistrationPhase.h"

#include <atomic>

#include "engine/system/KLog.h"

namespace RegistrationPhase {

namespace {

// Constant-initialised, so it is valid before any dynamic initialiser runs.
std::atomic<bool> g_open{true};
std::atomic<int> g_attempts{0};

}  // namespace

bool IsOpen()
{
    // Pairs with the release store in End: a thread that reads false also sees what was written
    // before the phase closed.
    return g_open.load(std::memory_order_acquire);
}

void End()
{
    g_open.store(false, std::memory_order_release);
}

bool Admit(const char* registry, const char* name)
{
    // Relaxed order suffices, as the counter publishes no other data.
    g_attempts.fetch_add(1, std::memory_order_relaxed);
    if (IsOpen())
        return true;
    KLog::print("%s registry: \"%s\" registered after start-up, refused", registry, name != nullptr ? name : "");
    return false;
}

int AttemptCount()
{
    return g_attempts.load(std::memory_order_relaxed);
}

void ReopenForTesting()
{
    g_open.store(true, std::memory_order_release);
}

}  // namespace RegistrationPhase
