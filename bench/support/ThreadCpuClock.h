// The calling thread's CPU time as a std::chrono clock. Ratios of two pieces
// of work timed on one thread with it do not move when other processes load
// the machine and take the core away; wall-clock ratios do.
#pragma once

#include <time.h>

#include <chrono>

struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<rep>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};
