#pragma once

// The social layer's hop to the main thread: jobs posted from any thread run
// on the thread that pumps the queue (the social helper pumps it once per
// frame). A job posted while the pump runs, also by a job, runs in the same
// pump. Jobs that call an object hold a weak reference to it (see
// SocialObserver.h) and do nothing once it is gone.

#include <functional>

class MainThreadJobQueue {
public:
    using Job = std::function<void()>;

    // Any thread. An empty job is ignored.
    static void Post(Job job);
    // The pumping thread only; runs jobs (outside the lock) until none is left.
    static void Pump();
    // Jobs waiting (any thread).
    static int GetCount();
    // Drops every waiting job (tests, shutdown).
    static void Clear();
};
