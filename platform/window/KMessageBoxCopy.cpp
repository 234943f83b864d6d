#include "platform/window/KMessageBoxCopy.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace KPlatform {

namespace {

// What the program and the copy of its box both see: a page that fork()
// shares instead of copying. The copy writes its process id; the program
// writes the stop, which a copy made after it reads.
struct Shared {
    std::atomic<pid_t> copy{0};        // the copy that shows a box now; 0 when none
    std::atomic<bool> stopped{false};  // no box is shown any more
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler and two processes use the shared values");

// Set for the thread inside beginShowingMessageBox .. endShowingMessageBox;
// the copy is a copy of that thread, so it is set there too.
thread_local bool t_showing = false;

// Runs in every copy of the process that fork() makes (pthread_atfork).
void InTheCopy();

// Made before main, so that a stop signal at any time finds it. Without
// it (the system refused the page) boxes show as they would without this.
Shared* MakeShared()
{
    void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return nullptr;
    if (pthread_atfork(nullptr, nullptr, &InTheCopy) != 0) {
        munmap(page, sizeof(Shared));
        return nullptr;
    }
    return new (page) Shared;  // kept for the life of the process
}

Shared* const g_shared = MakeShared();

void InTheCopy()
{
    if (!t_showing || g_shared == nullptr)
        return;
    struct sigaction byDefault;
    std::memset(&byDefault, 0, sizeof byDefault);
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGTERM, &byDefault, nullptr);
    sigaction(SIGINT, &byDefault, nullptr);
    // Written before the stop is read, while the program writes the stop
    // before it reads the copy: a stop that comes while the copy starts is
    // seen by one of the two.
    g_shared->copy.store(getpid());
    if (g_shared->stopped.load())
        _exit(1);
}

}  // namespace

bool beginShowingMessageBox()
{
    if (messageBoxesStopped())
        return false;
    t_showing = true;
    return true;
}

void endShowingMessageBox()
{
    t_showing = false;
    if (g_shared != nullptr)
        g_shared->copy.store(0);
}

void stopMessageBoxes()
{
    if (g_shared == nullptr)
        return;
    const int savedErrno = errno;
    g_shared->stopped.store(true);
    if (const pid_t copy = g_shared->copy.load(); copy > 0)
        kill(copy, SIGTERM);
    errno = savedErrno;
}

bool messageBoxesStopped()
{
    return g_shared != nullptr && g_shared->stopped.load();
}

void allowMessageBoxes()
{
    if (g_shared != nullptr)
        g_shared->stopped.store(false);
}

}  // namespace KPlatform
