// Start-up report and set-up, and the clean-up at the end of the run.

#include "engine/os/KSystem.h"
#include "engine/files/KResource.h"
#include "engine/system/KLog.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

std::atomic<bool> g_initialized{false};

const char* sizeClassName(int sizeClass)
{
    switch (sizeClass) {
    case 1: return "Phone";
    case 2: return "Tablet";
    case 3: return "Desktop";
    default: return "Unknown";
    }
}

extern "C" void endAtOnce(int signal)
{
    _exit(128 + signal);
}

// The exit guard: runs from the runtime's exit list. After a normal shutdown
// the flag is clear and it does nothing; otherwise the program ended without
// its shutdown and the archives are still mounted, so it cleans up. Quitting
// by a signal while it runs must not wait for that clean-up (the window's
// quit request would go to a loop that has ended), so a signal during it ends
// the process at once.
void exitGuard()
{
    if (!KSystem::isInitialized())
        return;
    KSystem::endProcessOnSignal();
    KSystem::cleanup();
}

}  // namespace

namespace KSystem {

void initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        KLog::print("System: running on %s", getOsSummaryText().c_str());
        initTimer();
        KString gameFolder = getGameFolder();
        if (!gameFolder.empty() && chdir(gameFolder.c_str()) != 0)
            KLog::print("System: cannot enter game path %s", gameFolder.c_str());
        KLog::print("System: game path is %s", gameFolder.c_str());
        KLog::print("System: username is %s", getUserName().c_str());
        KLog::print("Device size class: %s", sizeClassName(getDeviceSizeClass()));
        KResource::initialize();
        tuneHeap();
        g_initialized = true;
        // Registered after KResource::initialize built the archive lists, so
        // it runs while they still exist.
        std::atexit(exitGuard);
    });
}

void tuneHeap()
{
    // Blocks below 32 MB (the largest threshold the allocator takes) come
    // from the heap rather than their own mappings, and up to 128 MB of free
    // memory at the top of a heap stays with us.
    // All threads share one heap: with a heap of their own (or a second one
    // shared), what a loader worker decoded and the main thread freed after
    // the upload stays in the worker's heap, where the main thread does not
    // reuse it (one heap lowered the peak at the main menu by about 3.5 MiB
    // against two, bench_memory).
    constexpr int kMmapThreshold = 32 << 20;
    constexpr int kTrimThreshold = 128 << 20;
    constexpr int kHeaps = 1;
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_ARENA_MAX, kHeaps);
}

void cleanup()
{
    if (!g_initialized.exchange(false))
        return;
    KResource::cleanup();
    KLog::print("System: cleaned up");
}

void shutdown()
{
    cleanup();
}

bool isInitialized()
{
    return g_initialized;
}

void endProcessOnSignal()
{
    struct sigaction action {};
    action.sa_handler = endAtOnce;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
}

}  // namespace KSystem
