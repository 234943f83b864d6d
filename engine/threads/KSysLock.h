#pragma once

#include <mutex>

// A re-entrant lock: the thread that holds it may lock it again and must
// unlock it as often. (There is no spin phase on this platform: the kernel's
// futex-based mutex already spins briefly before it blocks.) It is entered
// only through a guard that locks when made - KSysLockGuard, or
// std::lock_guard<KSysLock> - : lock and unlock are private, so a
// hand-paired pair (or the old "lock, then make a guard" idiom, which would
// now enter twice and leave once) does not compile.
class KSysLock {
public:
    KSysLock() = default;
    KSysLock(const KSysLock&) = delete;
    KSysLock& operator=(const KSysLock&) = delete;

private:
    friend class KSysLockGuard;
    friend class std::lock_guard<KSysLock>;
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }

    std::recursive_mutex m_mutex;
};

// Enters a lock when made and leaves it when the guard goes out of scope, on
// every exit path, exceptions included: `KSysLockGuard guard(&lock);`. A
// null lock pointer makes a guard that does nothing.
class KSysLockGuard {
public:
    explicit KSysLockGuard(KSysLock* lock) : m_lock(lock)
    {
        if (m_lock)
            m_lock->lock();
    }
    ~KSysLockGuard()
    {
        if (m_lock)
            m_lock->unlock();
    }
    KSysLockGuard(const KSysLockGuard&) = delete;
    KSysLockGuard& operator=(const KSysLockGuard&) = delete;

private:
    KSysLock* m_lock;
};
