#pragma once

// Opening the display for tests that need a window. Under the test command
// (scripts/test.sh runs every test under a virtual display and sets
// VELTRA_REQUIRE_DISPLAY=1) a display that cannot be opened fails the test:
// a skip would let a run that tested no window pass. Elsewhere (a developer
// running a window test with no display) the test is skipped.
//
// A display server under load may refuse a connection for a moment, so the
// start is tried a few times with short pauses before anything is decided.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace testsupport {

// Whether this run promises a display: VELTRA_REQUIRE_DISPLAY set to anything
// but "" or "0".
inline bool DisplayRequired()
{
    const char* value = std::getenv("VELTRA_REQUIRE_DISPLAY");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

inline constexpr int kDisplayStartTries = 8;

// Calls `start` (true when the display opened; a failed start must leave
// nothing started) until it succeeds, at most kDisplayStartTries times, with
// pauses growing from 100 ms to 1 s (4.5 s in all) between the tries.
template <typename Start>
bool StartDisplayWithRetries(Start&& start)
{
    auto pause = std::chrono::milliseconds(100);
    for (int attempt = 1;; ++attempt) {
        if (start())
            return true;
        if (attempt == kDisplayStartTries)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
    }
}

}  // namespace testsupport

// In a test body or a fixture's SetUp: when `started` is false, fails the test
// if the run requires a display and skips it otherwise; `reason` (streamable)
// says why the display did not open. Not for a global environment or
// SetUpTestSuite: GoogleTest reports a failure there as skips of every test.
#define VELTRA_NEED_DISPLAY(started, reason)                                                   \
    do {                                                                                       \
        if (!(started)) {                                                                      \
            if (::testsupport::DisplayRequired()) {                                            \
                FAIL() << "the display did not open, and this run requires one: " << (reason); \
            } else {                                                                           \
                GTEST_SKIP() << "no display, and this run does not require one: " << (reason); \
            }                                                                                  \
        }                                                                                      \
    } while (0)
