#pragma once

// How long a test waits for a state that another thread, another process or
// the clock brings about. The suite runs many tests at once on busy machines,
// so the bound is far above the normal time: a wait that runs out means the
// state never came, never that the machine was slow.

#include <chrono>
#include <thread>

namespace testsupport {

inline constexpr std::chrono::seconds kStateWait{60};
// The same in milliseconds, for a wait that takes a number of them
// (KSysEvent::wait).
inline constexpr int kStateWaitMs = static_cast<int>(std::chrono::milliseconds(kStateWait).count());

// The moment a wait that starts now gives up.
inline std::chrono::steady_clock::time_point StateDeadline()
{
    return std::chrono::steady_clock::now() + kStateWait;
}

// Polls `done` until it holds; false when it still does not at the state
// deadline. Only for a state that no event announces (a device's position,
// a file another process writes).
template <typename Done>
bool PollUntil(Done done)
{
    const auto until = StateDeadline();
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace testsupport
