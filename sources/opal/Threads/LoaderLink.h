#pragma once

// What a loader shares with the task chains it posts: which of its items
// are in flight, which of them a worker may still be running, and the items
// whose chains came back (run or dropped by a queue) for the loader's next
// pass to collect. A chain never calls its loader: it only leaves its item
// here, so a loader that is gone is never touched, and this record's lock is
// always the innermost one. Internal to the loader.

#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "sources/opal/Threads/Loader.h"

namespace OpalThreads {

struct Loader::Link {
    std::mutex lock;
    std::condition_variable idle;
    // Dispatched and not yet handed back.
    std::set<IWorkItem*> inFlight;
    // Dispatched and not yet through the background half.
    std::set<IWorkItem*> executing;
    // Handed back after running, and after being dropped unrun.
    std::vector<IWorkItem*> returned;
    std::vector<IWorkItem*> dropped;
};

}  // namespace OpalThreads
