#include "engine/system/RegistrationPhase.h"

#include <atomic>

#include "engine/system/KLog.h"

namespace RegistrationPhase {

namespace {

// Constant-initialised, so it is valid before any dynamic initialiser runs.
std::atomic<bool> g_open{true};

}  // namespace

bool IsOpen()
{
    return g_open.load(std::memory_order_acquire);
}

void End()
{
    g_open.store(false, std::memory_order_release);
}

bool Admit(const char* registry, const char* name)
{
    if (IsOpen())
        return true;
    KLog::print("%s registry: \"%s\" registered after start-up, refused", registry, name != nullptr ? name : "");
    return false;
}

void ReopenForTesting()
{
    g_open.store(true, std::memory_order_release);
}

}  // namespace RegistrationPhase
