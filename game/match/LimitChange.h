#pragma once

// How the limit still left to a level (moves or seconds) changes when a group
// of skulls collapses or a butterfly leaves the board at its top: three
// skulls take half of what is left, four or more give as much again, and an
// escaped butterfly takes all of it. The top panel applies it once its
// flights land; the headless level player at once.

#include <cstdint>

// The amount to add to the limit; `groupSize` 0 stands for an escaped
// butterfly, any other size for a collapsed group of `kind`.
int LimitChange(int left, int32_t kind, int groupSize);
