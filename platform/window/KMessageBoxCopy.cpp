#include "platform/window/KMessageBoxCopy.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace KPlatform {

namespace {

// The copy that shows a box now, in one word so that a stop handler reads
// the process id and the program's pidfd of it together: the id in the low
// half, the pidfd + 1 in the high half (0: none taken). 0 when no copy.
using CopyWord = std::uint64_t;

constexpr CopyWord Word(pid_t pid, int pidfd)
{
    return static_cast<CopyWord>(static_cast<std::uint32_t>(pid)) |
           (static_cast<CopyWord>(static_cast<std::uint32_t>(pidfd + 1)) << 32);
}
constexpr pid_t PidOf(CopyWord word)
{
    return static_cast<pid_t>(word & 0xffffffffu);
}
constexpr int PidfdOf(CopyWord word)
{
    return static_cast<int>(word >> 32) - 1;
}

// What the program and the copy of its box both see: a page that fork()
// shares instead of copying. The copy writes its process id; the program
// adds its pidfd of the copy and writes the stop, which a copy made after
// it reads.
struct Shared {
    std::atomic<CopyWord> copy{0};
    std::atomic<bool> stopped{false};  // no box is shown any more
};
static_assert(std::atomic<CopyWord>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler and two processes use the shared values");

// How long the program waits, inside fork(), for the copy to write its id.
// The copy writes it in its first steps; past this the program goes on
// without a pidfd, and a stop reaches the copy by its id as before.
constexpr std::int64_t kCopyIdWaitNs = 1000000000;

std::int64_t MonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Set for the thread inside beginShowingMessageBox .. endShowingMessageBox;
// the copy is a copy of that thread, so it is set there too.
thread_local bool t_showing = false;
// The program's process id, noted by the showing thread just before it
// forks: the copy's parent while the program lives.
thread_local pid_t t_program = 0;

// Stop handlers between reading the copy's word and signalling through its
// pidfd; the pidfd is closed only when none is.
std::atomic<int> g_signalling{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler uses the count");

// Run by pthread_atfork around every fork() of the process.
void BeforeTheCopy();
void InTheProgramAfterTheCopy();
void InTheCopy();

// Made before main, so that a stop signal at any time finds it. Without
// it (the system refused the page) boxes show as they would without this.
Shared* MakeShared()
{
    void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return nullptr;
    if (pthread_atfork(&BeforeTheCopy, &InTheProgramAfterTheCopy, &InTheCopy) != 0) {
        munmap(page, sizeof(Shared));
        return nullptr;
    }
    return new (page) Shared;  // kept for the life of the process
}

Shared* const g_shared = MakeShared();

// Forgets the copy and closes the program's pidfd of it once no stop
// handler can still be signalling through it. A handler never waits, so
// the wait ends also when one interrupts this thread.
void ForgetTheCopy()
{
    const int pidfd = PidfdOf(g_shared->copy.exchange(0));
    if (pidfd < 0)
        return;
    while (g_signalling.load() != 0)
        sched_yield();
    close(pidfd);
}

void BeforeTheCopy()
{
    if (!t_showing || g_shared == nullptr)
        return;
    ForgetTheCopy();  // a copy made earlier in the same box, if any
    t_program = getpid();
}

// Takes a pidfd of the copy, so that a stop can never signal a process that
// got the copy's id after the window system's library reaped the copy. This
// runs on the forking thread before fork() returns to the library, so the
// copy cannot have been reaped yet: its id still names it. (When fork()
// failed, no copy writes an id and the wait runs out.)
void InTheProgramAfterTheCopy()
{
    if (!t_showing || g_shared == nullptr)
        return;
    const std::int64_t until = MonotonicNs() + kCopyIdWaitNs;
    CopyWord word = 0;
    while ((word = g_shared->copy.load()) == 0) {
        if (MonotonicNs() >= until)
            return;
        const timespec pause = {0, 20000};
        nanosleep(&pause, nullptr);
    }
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, PidOf(word), 0));
    if (pidfd < 0)
        return;  // no pidfds on this system: a stop signals the id
    if (!g_shared->copy.compare_exchange_strong(word, Word(PidOf(word), pidfd)))
        close(pidfd);
}

void InTheCopy()
{
    if (!t_showing || g_shared == nullptr)
        return;
    // The copy ends with the program, also when the program is killed or
    // crashes while the box is up: a copy left behind would keep the box up
    // with nobody to read its answer. A program that ended before the
    // signal was asked for has left the copy to another parent already.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != t_program)
        _exit(1);
    struct sigaction byDefault;
    std::memset(&byDefault, 0, sizeof byDefault);
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGTERM, &byDefault, nullptr);
    sigaction(SIGINT, &byDefault, nullptr);
    // Written before the stop is read, while the program writes the stop
    // before it reads the copy: a stop that comes while the copy starts is
    // seen by one of the two.
    g_shared->copy.store(Word(getpid(), -1));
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
        ForgetTheCopy();
}

// A handler reads the copy's word once. With a pidfd in it, the signal goes
// through the pidfd, which endShowingMessageBox closes only after the
// handler is done (g_signalling): a copy reaped meanwhile is not signalled,
// and no other process is. With only an id in it, either fork() has not yet
// returned to the library, so the copy cannot have been reaped, or the
// system gave no pidfd and the id is signalled as the only means left.
void stopMessageBoxes()
{
    if (g_shared == nullptr)
        return;
    const int savedErrno = errno;
    g_shared->stopped.store(true);
    g_signalling.fetch_add(1);
    const CopyWord word = g_shared->copy.load();
    if (const int pidfd = PidfdOf(word); pidfd >= 0)
        syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0);
    else if (const pid_t copy = PidOf(word); copy > 0)
        kill(copy, SIGTERM);
    g_signalling.fetch_sub(1);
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
