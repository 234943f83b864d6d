#pragma once

#include <condition_variable>
#include <mutex>

// A manual-reset event: once set it stays signalled, releasing every waiter,
// until it is reset. Created non-signalled.
//
// Destroying an event that other threads wait on is safe: the destructor sets
// it, wakes the waiters and returns only after every one of them has left
// `wait`, so none of them touches the event's memory afterwards.
class KSysEvent {
public:
    KSysEvent() = default;
    ~KSysEvent();
    KSysEvent(const KSysEvent&) = delete;
    KSysEvent& operator=(const KSysEvent&) = delete;

    void set();
    void reset();
    // True when the event is signalled within `milliseconds`: 0 tests without
    // waiting, any negative value waits without limit.
    bool wait(int milliseconds);
    // Threads inside `wait` right now.
    int getWaiterCount();

private:
    std::mutex m_mutex;
    std::condition_variable m_signalled;
    std::condition_variable m_waitersLeft;
    bool m_set = false;
    int m_waiters = 0;
};
