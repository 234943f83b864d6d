#pragma once

// The main loop's frame clock: the backlog of real time not yet consumed by
// fixed 10 ms logic steps (capped at 200 ms, so a stall runs at most 20
// steps), the backlog of variable steps at speeds other than 1, and the ring
// of the last eight frame times (each clamped to 0..200 ms) whose average the
// variable update uses. Owned by MainLoop; touched only by the thread that
// runs UpdateFrame.

#include <cstdint>

#include "sources/opal/shell/PerfMonitor.h"

namespace Opal {

struct FrameTimer {
    static constexpr int kRing = 8;
    static constexpr float kMaxBacklog = 200.0f;  // ms
    static constexpr float kStep = 10.0f;         // ms of game time per logic step

    FrameTimer(float appSpeed, uint32_t now) : speed(appSpeed), lastTime(now - 10u)
    {
        for (float& t : frameTimes)
            t = 10.0f;
    }

    float speed;
    float fixedAccumulator = 0.0f;
    float variableAccumulator = 0.0f;
    uint32_t lastTime;
    float frameTimes[kRing];
    int16_t ringIndex = 0;
    TimeStat updateStat{"Update Time"};
    TimeStat drawStat{"Draw Time  "};
};

}  // namespace Opal
