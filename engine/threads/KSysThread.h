#pragma once

#include <cstdint>
#include <memory>
#include <thread>

// A bare operating-system thread that runs one function with two arguments.
// Priorities map to nice values (-1 lowest = 19, 0 normal = 0, 1 highest =
// -20; raising needs the privilege to do so, and a refusal is logged). A
// thread may also be put in the idle class, where it runs only while no other
// thread wants the processor; waiting for its end lifts it back to the normal
// class first, since under full load it might otherwise never get to end.
class KSysThread {
public:
    using Entry = void (*)(void* argument, std::uint32_t value);

    KSysThread();
    // Waits for a running thread to end (a thread that deletes its own record
    // is let go instead: its state outlives the record).
    ~KSysThread();
    KSysThread(const KSysThread&) = delete;
    KSysThread& operator=(const KSysThread&) = delete;

    // Creates the thread running entry(argument, value). False (with a log
    // line) when the thread cannot be created or this record already has one.
    bool start(Entry entry, void* argument, std::uint32_t value);
    // -1 lowest, 0 normal, 1 highest; other values and a record without a
    // thread do nothing. May be called before the thread has begun running.
    void setPriority(int priority);
    // Puts the thread in the idle class; nothing for a record without a
    // thread. May be called before the thread has begun running.
    void setIdleClass();
    // Waits without limit until the thread has ended; nothing when there is no
    // thread (or when called from the thread itself, which cannot wait for
    // its own end). A thread in the idle class is lifted to the normal class
    // before the wait (lifting needs RLIMIT_NICE to allow the thread's nice
    // value, or the privilege; a refusal is logged and the wait goes on).
    void waitForEnd();
    bool isFinished() const;
    bool hasThread() const;

    // Names the calling thread (cut to the system's 15 bytes, on a UTF-8
    // character boundary).
    static void setCurrentName(const char* name);

private:
    struct State;
    static void trampoline(std::shared_ptr<State> state);

    // Shared with the running thread, so the thread never touches a record
    // that was deleted under it.
    std::shared_ptr<State> m_state;
};

namespace KSystem {
// Suspends the calling thread for the given milliseconds (nothing for <= 0).
void sleep(int milliseconds);
}  // namespace KSystem
