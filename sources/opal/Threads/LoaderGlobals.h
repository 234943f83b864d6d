#pragma once

// Process-wide state every loader shares: whether the application is
// shutting down (no new work is accepted or started then) and the finishing
// budget, the number of completed items a loader finishes per logic step.
// The budget starts at 2 and stays within 1..256: a step that used the whole
// budget in under 3 ms doubles it (a library of a hundred pictures finishes in
// a handful of steps, not one step per picture); a step whose finishing took
// 3 ms or more drops it to 1. Any thread.

#include <cstdint>

namespace OpalThreads {

// The shell raises it when it begins to shut down (and lowers it for a new
// start); until then it is low.
bool IsAppShuttingDown();
void SetAppShuttingDown(bool shuttingDown);

constexpr int kFinishBudgetStart = 2;
constexpr int kFinishBudgetMax = 256;
constexpr uint32_t kFinishSlowMilliseconds = 3;

int GetFinishBudget();
// Adjusts the budget after a pass that finished `finished` items (0: no
// change) within `elapsedMs` milliseconds, `budget` being what it allowed.
void AdjustFinishBudget(int budget, int finished, uint32_t elapsedMs);
// Back to the start value.
void ResetFinishBudget();
// The millisecond clock finishing is measured with; null restores the
// monotonic clock. Tests script step durations with it.
void SetFinishClock(uint32_t (*clock)());
uint32_t ReadFinishClock();

}  // namespace OpalThreads
