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
        delete m_thread;
        m_thread = nullptr;
    }
}

bool KSysWorkerThread::start(const char*)
{
    if (m_started.load() || m_thread)
        return false;  // a worker is never restarted
    m_loopMode = true;
    m_thread = new KSysThread;
    m_started.store(true);
    if (!m_thread->start(&KSysWorkerThread::threadEntry, this, 0)) {
        KLog::print("KSysWorkerThread::start: cannot start thread %s", m_name.c_str());
        m_started.store(false);
        delete m_thread;
        m_thread = nullptr;
        return false;
    }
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
                m_stateLock.lock();
                if (m_workPending) {
                    m_workPending = false;
                    m_wakeEvent.reset();
                    m_stateLock.unlock();
                    if (m_stopRequested.load())
                        break;
                    run();
                } else {
                    m_idleEvent.set();
                    m_stateLock.unlock();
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

void KSysWorkerThread::wake()
{
    m_stateLock.lock();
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
        m_stateLock.lock();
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
