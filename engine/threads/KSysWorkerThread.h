#pragma once

#include <atomic>
#include <memory>

#include "engine/system/KString.h"
#include "engine/threads/KSysEvent.h"
#include "engine/threads/KSysLock.h"
#include "engine/threads/KSysThread.h"

// The engine's long-lived worker: a named thread that sleeps until woken,
// runs its work body (`run`) once per wake-up, reports when it is idle, and
// stops on request. Wake-ups coalesce: any number of wakes while `run`
// executes cause exactly one more run.
//
// A subclass whose `run` uses the subclass's own members must call
// `stopAndWaitForEnd` in its destructor: by the time this base destructor
// runs, the subclass part is already gone.
class KSysWorkerThread {
public:
    explicit KSysWorkerThread(const KString& name);
    virtual ~KSysWorkerThread();
    KSysWorkerThread(const KSysWorkerThread&) = delete;
    KSysWorkerThread& operator=(const KSysWorkerThread&) = delete;

    // Starts the thread once, in loop mode, and returns after it has reached
    // its first wait. False when already started or when the thread cannot be
    // created. The label is not used.
    bool start(const char* label = nullptr);
    void wake();
    // Asks the thread to stop; with `wait`, waits for it to go idle up to 100
    // times 100 ms. A body that has not finished by then is left running.
    void stop(bool wait);
    // `stop(true)`, then waits without limit for the thread to end.
    void stopAndWaitForEnd();

    bool isIdle();
    bool isStarted() const { return m_started.load(); }
    bool isStopRequested() const { return m_stopRequested.load(); }
    void waitIdle();
    const KString& getName() const { return m_name; }
    // The thread record (null before `start`), e.g. to set its priority.
    KSysThread* getThread() const { return m_thread.get(); }

protected:
    // The work body: the worker's own thread calls it once per wake-up.
    virtual void run() = 0;

    // Guards data a subclass shares with other threads; nothing here takes it.
    KSysLock m_secondLock;

private:
    static void threadEntry(void* self, std::uint32_t);
    void threadMain();
    // Under the state lock: takes the pending wake-up, or reports idle and
    // returns false when there is none.
    bool takePendingWork();

    KString m_name;
    std::unique_ptr<KSysThread> m_thread;
    bool m_loopMode = true;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stopRequested{false};
    bool m_workPending = false;  // under m_stateLock
    KSysEvent m_idleEvent;
    KSysEvent m_wakeEvent;
    KSysLock m_stateLock;
};
