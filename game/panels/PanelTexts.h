#pragma once

// The texts the resource panels write, kept apart so they are tested alone.

#include "engine/system/KString.h"

// "%02d:%02d" of whole minutes and seconds: 65 -> "01:05", 1800 -> "30:00";
// below 0 counts as 0.
KString FormatHeartsCountdown(int seconds);
// current / total x 100 truncated; 0 for a total below 1 (and for progress
// that cannot be read).
int IslandPercent(int current, int total);
// The islands window's line: "0%" without buildings (total < 1), "100%" once
// current reaches total, else "current/total".
KString IslandProgressText(int current, int total);
