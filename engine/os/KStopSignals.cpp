#include "engine/os/KStopSignals.h"

#include <signal.h>

#include <atomic>
#include <cstring>

#include "engine/system/KLog.h"
#include "platform/window/KMessageBoxCopy.h"

namespace {

// Written by the handler: a lock-free atomic is safe to touch there.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

std::atomic<bool> g_installed{false};

// A message box shown now waits for a person who may not come: it ends, and
// so does every later one.
extern "C" void noteStopSignal(int number)
{
    int none = 0;
    (void)g_signal.compare_exchange_strong(none, number);
    KPlatform::stopMessageBoxes();
}

}  // namespace

namespace KStopSignals {

bool install()
{
    if (g_installed.exchange(true))
        return true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and waits go on; the main loop sees the flag.
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (int number : {SIGTERM, SIGINT}) {
        if (sigaction(number, &action, nullptr) != 0) {
            KLog::print("System: the handler for signal %d could not be installed (%s)", number, std::strerror(errno));
            all = false;
        }
    }
    return all;
}

bool requested()
{
    return g_signal.load() != 0;
}

int signalNumber()
{
    return g_signal.load();
}

void reset()
{
    g_signal.store(0);
    KPlatform::allowMessageBoxes();
}

}  // namespace KStopSignals
