#pragma once

// What a loader shares with the task chains it posts: which of its items
// are in flight and which of them a worker may still be running. A chain
// reaches its loader only through this record, so a loader that is gone is
// never touched. Internal to the loader.

#include <condition_variable>
#include <mutex>
#include <set>

#include "sources/opal/Threads/Loader.h"

namespace OpalThreads {

struct Loader::Link {
    std::mutex lock;
    std::condition_variable idle;
    Loader* loader = nullptr;
    // Dispatched and not yet back in the loader's completed list.
    std::set<IWorkItem*> inFlight;
    // Dispatched and not yet through the background half.
    std::set<IWorkItem*> executing;
};

}  // namespace OpalThreads
