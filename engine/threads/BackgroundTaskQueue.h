#pragma once

#include <vector>

#include "engine/threads/KSharedRef.h"
#include "engine/threads/KSysWorkerThread.h"
#include "engine/threads/RunnableTaskQueue.h"

class BackgroundTaskQueue;

// A worker that drains the background queue each time it is woken. Tasks it
// takes after a stop was requested are cancelled instead of run.
class BackgroundTaskWorkerThread : public KSysWorkerThread {
public:
    explicit BackgroundTaskWorkerThread(BackgroundTaskQueue* queue = nullptr);
    ~BackgroundTaskWorkerThread() override;

    void SetQueue(BackgroundTaskQueue* queue) { m_queue = queue; }
    // True on the thread of any background task worker.
    static bool IsWorkerThread();

protected:
    void run() override;

private:
    BackgroundTaskQueue* m_queue;
};

// The queue drained by a pool of background workers. Every push wakes every
// worker; those that find the queue empty go back to sleep.
class BackgroundTaskQueue : public ConcurrentRunnableTaskQueue {
public:
    ~BackgroundTaskQueue() override;

    // Workers for a processor count: the count less two when that difference
    // is more than two, else two (1-4 processors: 2; 5: 3; 8: 6).
    static int WorkerCountFor(int cpuCount);

    // Accepts tasks and starts the workers (one per WorkerCountFor of the
    // processor count, or `workerCount` when positive). Running workers are
    // kept; workers that were told to stop are replaced.
    void Start(int workerCount = 0);
    // Stops accepting, asks every worker to stop (without waiting) and
    // cancels every queued task.
    void Stop();
    // Releases the workers; each one stops, waiting, and its thread is joined.
    void Finish();

    // Asks the workers to stop, then cancels every queued task.
    void CancelAll() override;
    // Appends, then wakes every worker.
    void Push(Opal::RunnableTaskBase* task) override;

    int GetWorkerCount();

private:
    void StopWorkers();

    std::vector<KSharedRef<BackgroundTaskWorkerThread>> m_workers;
};
