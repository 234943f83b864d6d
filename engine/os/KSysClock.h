#pragma once

#include <cstdint>
#include <mutex>

// The game clock: milliseconds that follow the raw millisecond clock but
// never jump. A step of more than 250 ms between two readings counts as
// 250 ms and a backward step counts as the mean step, so a pause (a dragged
// window, a debugger) costs at most 250 ms of game time. One process-wide
// instance, shared by reference count.
class KSysClock {
public:
    // The first acquire creates the process-wide clock, later ones add a share.
    static void acquire();
    // Drops a share and deletes the clock at zero; false when there is none.
    static bool release();
    // The game clock in milliseconds; without an acquired clock, the raw
    // millisecond clock.
    static uint32_t getTime();

    // One reading of the clock for the raw time `raw`: the game time after it.
    uint32_t advance(uint32_t raw);

    static constexpr uint32_t kMaxStep = 250;

private:
    std::mutex lock_;
    uint32_t elapsed_ = 0;
    uint32_t lastRaw_ = 0;
    uint32_t meanStep_ = 0;
    uint32_t samples_ = 0;
};
