#include "engine/threads/KSysEvent.h"

#include <chrono>

KSysEvent::~KSysEvent()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_set = true;
    m_signalled.notify_all();
    m_waitersLeft.wait(lock, [this] { return m_waiters == 0; });
}

void KSysEvent::set()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = true;
    m_signalled.notify_all();
}

void KSysEvent::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool KSysEvent::wait(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_set || milliseconds == 0)
        return m_set;

    ++m_waiters;
    if (milliseconds < 0) {
        m_signalled.wait(lock, [this] { return m_set; });
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        m_signalled.wait_until(lock, deadline, [this] { return m_set; });
    }
    const bool signalled = m_set;
    // The last waiter to leave lets a pending destructor go on; it does so
    // while still holding the mutex, so the destructor cannot finish first.
    if (--m_waiters == 0)
        m_waitersLeft.notify_all();
    return signalled;
}

int KSysEvent::getWaiterCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiters;
}
