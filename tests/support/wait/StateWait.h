#pragma once

// How long a test waits for a state that another thread, another process or
// the clock brings about. The suite runs many tests at once on busy machines,
// so the bound is far above the normal time: a wait that runs out means the
// state never came, never that the machine was slow.

#include <chrono>

namespace testsupport {

inline constexpr std::chrono::seconds kStateWait{60};

// The moment a wait that starts now gives up.
inline std::chrono::steady_clock::time_point StateDeadline()
{
    return std::chrono::steady_clock::now() + kStateWait;
}

}  // namespace testsupport
