#pragma once

// The read of a screen's content before the screen is entered, so that no
// frame stalls on it: a step (the layout read) on a background worker,
// then a follow-on on the main thread (which starts the screen library's
// background load, whose end completes the screen's preparation).
//
// The step builds a tree no update reaches (it runs inside a
// PrivateTreeScope). An entry that comes before the follow-on takes the
// load over: it waits for a step that is running, or keeps a queued one
// from running, and learns whether the step ran. Stop (and the destructor)
// cut the screen off: a step that is running ends first, and neither a
// queued step nor the follow-on touch the screen afterwards.
//
// Start, TakeOver and Stop belong to the update thread.

#include <functional>
#include <memory>

class ScreenContentLoad {
public:
    ScreenContentLoad() = default;
    ScreenContentLoad(const ScreenContentLoad&) = delete;
    ScreenContentLoad& operator=(const ScreenContentLoad&) = delete;
    // Stop.
    ~ScreenContentLoad();

    // Posts `step` to a background worker and `then` after it to the main
    // thread. False when no worker takes it (no task queues, as in a tool
    // or a test, or queues that stopped): nothing runs, and the caller
    // loads at once.
    [[nodiscard]] bool Start(std::function<void()> step, std::function<void()> then);
    // Waits for a step that runs and keeps a queued step and the follow-on
    // from running. True when the step has run (its work is there to use);
    // false when it never started (or nothing was started).
    bool TakeOver();
    // Waits for a step that runs; afterwards nothing of the load runs.
    void Stop();
    // Started, and neither taken over, stopped nor followed on yet.
    bool IsPending() const { return m_ticket != nullptr; }

private:
    struct Ticket;
    std::shared_ptr<Ticket> m_ticket;
};
