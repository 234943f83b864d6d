/*
 * Runs one function on an operating-system thread and lets other threads adjust its scheduling and
 * wait for its end. The record and the running thread share one State, whose mutex orders them:
 * requests made before the thread has published its id are stored and applied by trampoline, later
 * ones go straight to the system. waitForEnd takes the std::thread out of the State, after which
 * start may be used again.
 */
#include "engine/threads/KSysThread.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include "engine/system/KLog.h"

struct KSysThread::State {
    std::mutex mutex;
    std::thread thread;
    Entry entry = nullptr;
    void* argument = nullptr;
    std::uint32_t value = 0;
    pid_t tid = 0;            // 0 until the thread has begun running
    int pendingPriority = 0;  // applied by the thread when it begins
    bool hasPendingPriority = false;
    bool idleClass = false;  // asked for; applied once the thread has begun
    bool finished = false;
};

namespace {

void applyNice(pid_t tid, int priority)
{
    // Addressed by thread id, the nice value belongs to that one thread.
    const int nice = priority < 0 ? 19 : priority > 0 ? -20 : 0;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0)
        KLog::print("KSysThread::setPriority: nice value %d refused (%s); priority unchanged", nice,
                    std::strerror(errno));
}

// Addressed by thread id, the scheduling class belongs to that one thread. A
// thread that has just ended (no such thread) needs nothing.
void applyClass(pid_t tid, bool idle)
{
    sched_param param{};
    if (sched_setscheduler(tid, idle ? SCHED_IDLE : SCHED_OTHER, &param) != 0 && errno != ESRCH)
        KLog::print("KSysThread: the %s class refused (%s); class unchanged", idle ? "idle" : "normal",
                    std::strerror(errno));
}

}  // namespace

KSysThread::KSysThread() : m_state(std::make_shared<State>()) {}

KSysThread::~KSysThread()
{
    // Returns without joining when the thread is deleting its own record. The handle is then still
    // joinable, and destroying a joinable std::thread would end the process, hence the detach
    // below.
    waitForEnd();
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->thread.joinable())
        m_state->thread.detach();  // deleted by its own thread
}

bool KSysThread::start(Entry entry, void* argument, std::uint32_t value)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->thread.joinable()) {
        KLog::print("KSysThread::start: this thread record already runs a thread");
        return false;
    }
    m_state->entry = entry;
    m_state->argument = argument;
    m_state->value = value;
    m_state->tid = 0;
    m_state->finished = false;
    try {
        // The new thread gets its own share of the State and blocks in trampoline on the mutex
        // held here, so the handle is stored before the entry can run.
        m_state->thread = std::thread(&KSysThread::trampoline, m_state);
    } catch (const std::system_error& e) {
        KLog::print("KSysThread::start: cannot create a thread (%s)", e.what());
        return false;
    }
    return true;
}

void KSysThread::trampoline(std::shared_ptr<State> state)
{
    Entry entry;
    void* argument;
    std::uint32_t value;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->tid = gettid();
        if (state->hasPendingPriority)
            applyNice(state->tid, state->pendingPriority);
        state->hasPendingPriority = false;
        if (state->idleClass)
            applyClass(state->tid, true);
        entry = state->entry;
        argument = state->argument;
        value = state->value;
    }
    // Called without the mutex, so that setPriority, setIdleClass and waitForEnd can work on the
    // State while the entry runs.
    if (entry)
        entry(argument, value);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->finished = true;
}

void KSysThread::setPriority(int priority)
{
    if (priority < -1 || priority > 1)
        return;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->thread.joinable() || m_state->finished)
        return;
    // No id yet: trampoline picks the value up under this same mutex, so a request cannot fall
    // between the two. A later request replaces an earlier one.
    if (m_state->tid == 0) {
        m_state->pendingPriority = priority;
        m_state->hasPendingPriority = true;
        return;
    }
    applyNice(m_state->tid, priority);
}

void KSysThread::setIdleClass()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->thread.joinable() || m_state->finished)
        return;
    m_state->idleClass = true;
    if (m_state->tid != 0)
        applyClass(m_state->tid, true);
}

void KSysThread::waitForEnd()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_state->thread.joinable() || m_state->thread.get_id() == std::this_thread::get_id())
            return;
        // A thread that has not begun yet never enters the idle class.
        if (std::exchange(m_state->idleClass, false) && m_state->tid != 0 && !m_state->finished)
            applyClass(m_state->tid, false);
        // Moved out so that the join happens without the mutex; trampoline needs it to mark the
        // end, and joining under it would deadlock.
        thread = std::move(m_state->thread);
    }
    thread.join();
}

bool KSysThread::isFinished() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->finished;
}

bool KSysThread::hasThread() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->thread.joinable();
}

void KSysThread::setCurrentName(const char* name)
{
    if (!name)
        return;
    char cut[16];
    std::size_t length = std::strlen(name);
    // With 14 ASCII bytes and then a two-byte character, length is 16 and is cut to 15; name[15]
    // is a continuation byte, so it drops to 14, where the lead byte stops the loop and the whole
    // character is left out.
    if (length > 15) {
        length = 15;
        // Do not split a UTF-8 sequence: back up over continuation bytes.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(cut, name, length);
    cut[length] = '\0';
    pthread_setname_np(pthread_self(), cut);
}

void KSystem::sleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // 2500 ms becomes 2 s and 500000000 ns. An interrupted nanosleep writes back the time left, so
    // the retry sleeps only the remainder.
    timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {}
}
