/*
 * Keeps one thread alive that alternates between running the work body and sleeping on the wake
 * event. A pending flag, changed together with the two events under the state lock, carries each
 * request from wake or stop to the loop. Stopping travels the same path as work, so a sleeping
 * thread notices it at once, while a running body is finished first.
 */
#include "engine/threads/KSysWorkerThread.h"

#include "engine/system/KLog.h"

KSysWorkerThread::KSysWorkerThread(const KString& name) : m_name(name) {}

KSysWorkerThread::~KSysWorkerThread()
{
    stopAndWaitForEnd();
}

void KSysWorkerThread::stopAndWaitForEnd()
{
    stop(true);
    if (m_thread) {
        m_thread->waitForEnd();
        m_thread.reset();
    }
}

bool KSysWorkerThread::start(const char*)
{
    if (m_started.load() || m_thread)
        return false;  // a worker is never restarted
    m_loopMode = true;
    m_thread = std::make_unique<KSysThread>();
    m_started.store(true);
    if (!m_thread->start(&KSysWorkerThread::threadEntry, this, 0)) {
        KLog::print("KSysWorkerThread::start: cannot start thread %s", m_name.c_str());
        m_started.store(false);
        m_thread.reset();
        return false;
    }
    // The idle event is first set when the new thread finds no pending work.
    m_idleEvent.wait(-1);
    return true;
}

void KSysWorkerThread::threadEntry(void* self, std::uint32_t)
{
    static_cast<KSysWorkerThread*>(self)->threadMain();
}

void KSysWorkerThread::threadMain()
{
    KSysThread::setCurrentName(m_name.c_str());
    try {
        if (m_loopMode) {
            for (;;) {
                if (takePendingWork()) {
                    // Tested after the wake-up is taken, so work that was still pending when stop
                    // was called is not run.
                    if (m_stopRequested.load())
                        break;
                    run();
                } else {
                    m_wakeEvent.wait(-1);
                }
            }
            m_idleEvent.set();
        } else {
            run();
        }
    } catch (...) {
        KLog::print("Fatal error in _thread %s", m_name.c_str());
        throw;  // leaves the thread function: the process ends
    }
    m_started.store(false);
    m_idleEvent.set();
}

bool KSysWorkerThread::takePendingWork()
{
    // Testing the flag and changing the events under one lock keeps a concurrent wake from being
    // lost: it lands wholly before this step or wholly after it.
    KSysLockGuard guard(&m_stateLock);
    if (!m_workPending) {
        m_idleEvent.set();
        return false;
    }
    m_workPending = false;
    m_wakeEvent.reset();
    return true;
}

void KSysWorkerThread::wake()
{
    KSysLockGuard guard(&m_stateLock);
    m_workPending = true;
    m_idleEvent.reset();
    m_wakeEvent.set();
}

void KSysWorkerThread::stop(bool wait)
{
    if (!m_started.load())
        return;
    if (m_loopMode) {
        KSysLockGuard guard(&m_stateLock);
        m_workPending = true;
        m_idleEvent.reset();
        m_stopRequested.store(true);
        m_wakeEvent.set();
    } else {
        m_stopRequested.store(true);
    }
    if (!wait)
        return;
    // At most 100 waits of 100 ms, about 10 s.
    for (int attempt = 0; attempt < 100 && m_started.load(); ++attempt) {
        if (m_idleEvent.wait(100))
            break;
    }
}

bool KSysWorkerThread::isIdle()
{
    return m_loopMode && m_idleEvent.wait(0);
}

void KSysWorkerThread::waitIdle()
{
    if (m_started.load())
        m_idleEvent.wait(-1);
}
