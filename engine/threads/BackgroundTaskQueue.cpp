/*
 * Runs posted tasks on a group of worker threads. Push stores a task and wakes the workers; each
 * pops tasks, executes them and deletes them. Stop refuses new tasks, tells the workers to stop
 * and cancels what is queued, while Finish gives up the worker references. m_lock guards the
 * worker list, and Start may follow a stop, with new workers.
 */
#include "engine/threads/BackgroundTaskQueue.h"

#include <thread>

namespace {
thread_local bool t_isBackgroundWorker = false;
}

BackgroundTaskWorkerThread::BackgroundTaskWorkerThread(BackgroundTaskQueue* queue)
    : KSysWorkerThread("BackgroundTaskWorkerThread"), m_queue(queue)
{}

BackgroundTaskWorkerThread::~BackgroundTaskWorkerThread()
{
    // Must happen here, not in the base destructor: run() uses m_queue, which is gone by then.
    stopAndWaitForEnd();
}

bool BackgroundTaskWorkerThread::IsWorkerThread()
{
    return t_isBackgroundWorker;
}

void BackgroundTaskWorkerThread::run()
{
    // Thread-local, so IsWorkerThread answers for the calling thread only.
    t_isBackgroundWorker = true;
    if (!m_queue || isStopRequested())
        return;
    while (Opal::RunnableTaskBase* task = m_queue->PopFront()) {
        if (isStopRequested()) {
            // Shutting down: tell the poster, as a queue that no longer
            // accepts tasks does.
            Opal::RunnableTaskQueue::Discard(task);
            continue;
        }
        task->Execute();
        delete task;
    }
}

BackgroundTaskQueue::~BackgroundTaskQueue()
{
    // Workers pop from this queue, so they must be let go before its members are destroyed.
    Stop();
    Finish();
}

int BackgroundTaskQueue::WorkerCountFor(int cpuCount)
{
    // Leaves two processors free but never goes below two workers: 8 gives 6, 3 gives 2.
    return cpuCount - 2 > 2 ? cpuCount - 2 : 2;
}

void BackgroundTaskQueue::Start(int workerCount)
{
    // Workers told to stop never run again: a queue started again after a
    // stop replaces them, or its tasks would wait forever.
    bool stale = false;
    {
        KSysLockGuard guard(&m_lock);
        for (auto& holder : m_workers)
            if (BackgroundTaskWorkerThread* worker = holder.get(); worker && worker->isStopRequested())
                stale = true;
    }
    // Called with the lock released, because Finish takes it and then lets go of the workers
    // outside it.
    if (stale)
        Finish();

    KSysLockGuard guard(&m_lock);
    m_accepting = true;
    if (!m_workers.empty())
        return;
    if (workerCount <= 0) {
        // May be 0 when the count is unknown; it is then treated as 1, giving two workers.
        const unsigned processors = std::thread::hardware_concurrency();
        workerCount = WorkerCountFor(processors == 0 ? 1 : static_cast<int>(processors));
    }
    m_workers.resize(static_cast<std::size_t>(workerCount));
    for (int i = 0; i < workerCount; ++i) {
        auto* worker = new BackgroundTaskWorkerThread(this);
        m_workers[static_cast<std::size_t>(i)].reset(worker);
        const char label[] = {'B', 'a', 'c', 'k', 'g', 'r', 'o', 'u', 'n', 'd', 'T',
                              'a', 's', 'k', 'W', 'o', 'r', 'k', 'e', 'r', '_', static_cast<char>('1' + i),
                              '\0'};
        worker->start(label);
    }
    // Tasks queued before the workers existed woke nobody.
    for (auto& holder : m_workers)
        holder->wake();
}

void BackgroundTaskQueue::StopWorkers()
{
    KSysLockGuard guard(&m_lock);
    for (auto& holder : m_workers)
        if (BackgroundTaskWorkerThread* worker = holder.get())
            worker->stop(false);
}

void BackgroundTaskQueue::Stop()
{
    SetAccepting(false);
    CancelAll();
}

void BackgroundTaskQueue::CancelAll()
{
    // Comes first, so a worker that still pops a task during the cancel discards it. Tasks pushed
    // afterwards need another Start.
    StopWorkers();
    ConcurrentRunnableTaskQueue::CancelAll();
}

void BackgroundTaskQueue::Finish()
{
    std::vector<KSharedRef<BackgroundTaskWorkerThread>> workers;
    {
        KSysLockGuard guard(&m_lock);
        workers.swap(m_workers);
    }
    // Released outside the queue's lock: a worker may be waiting for it.
    workers.clear();
}

void BackgroundTaskQueue::Push(Opal::RunnableTaskBase* task)
{
    if (!task)
        return;
    KSysLockGuard guard(&m_lock);
    ConcurrentRunnableTaskQueue::Push(task);
    for (auto& holder : m_workers)
        if (BackgroundTaskWorkerThread* worker = holder.get())
            worker->wake();
}

int BackgroundTaskQueue::GetWorkerCount()
{
    KSysLockGuard guard(&m_lock);
    return static_cast<int>(m_workers.size());
}
