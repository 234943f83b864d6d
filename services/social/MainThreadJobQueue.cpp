/*
 * Holds jobs in one locked queue, first in, first out. Post appends from any thread and Pump takes
 * them off one by one on the main thread; the lock covers only the queue itself, never a running
 * job.
 */
#include "services/social/MainThreadJobQueue.h"

#include <deque>
#include <mutex>

#include "engine/system/VeltraAssert.h"
#include "engine/threads/KSysLock.h"
#include "engine/threads/TaskQueues.h"

namespace {

struct Queue {
    KSysLock lock;
    std::deque<MainThreadJobQueue::Job> jobs;
};

// Made on first use, so a job posted during static construction finds it.
Queue& TheQueue()
{
    static Queue queue;
    return queue;
}

}  // namespace

void MainThreadJobQueue::Post(Job job)
{
    // Calling an empty std::function throws, so such a job is kept out of the queue.
    if (!job)
        return;
    Queue& queue = TheQueue();
    std::lock_guard<KSysLock> guard(queue.lock);
    queue.jobs.push_back(std::move(job));
}

void MainThreadJobQueue::Pump()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "posted social jobs run on the main thread only");
    Queue& queue = TheQueue();
    for (;;) {
        // Lives outside the lock's scope, so the job runs and is destroyed unlocked and may itself
        // call Post. A job that always posts another keeps Pump from returning.
        Job job;
        {
            std::lock_guard<KSysLock> guard(queue.lock);
            if (queue.jobs.empty())
                return;
            job = std::move(queue.jobs.front());
            queue.jobs.pop_front();
        }
        job();
    }
}

// A momentary figure that leaves out the job now running, which Pump has already removed.
int MainThreadJobQueue::GetCount()
{
    Queue& queue = TheQueue();
    std::lock_guard<KSysLock> guard(queue.lock);
    return static_cast<int>(queue.jobs.size());
}

void MainThreadJobQueue::Clear()
{
    Queue& queue = TheQueue();
    // Swapped out under the lock but destroyed after it is released, so destructors of captured
    // values do not run while it is held.
    std::deque<Job> dropped;
    {
        std::lock_guard<KSysLock> guard(queue.lock);
        dropped.swap(queue.jobs);
    }
}
