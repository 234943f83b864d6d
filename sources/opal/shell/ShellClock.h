#pragma once

// The millisecond clock that the shell's frame timing, rate counters and
// profiler read: the engine's game clock (KSysClock) unless a test installs a
// scripted one. Any thread.

#include <cstdint>

namespace Opal {

uint32_t ShellMilliseconds();
// Null restores the engine clock.
void SetShellClock(uint32_t (*clock)());

}  // namespace Opal
