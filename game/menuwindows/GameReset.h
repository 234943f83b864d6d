#pragma once

// A new game for the active profile, confirmed by the player beforehand
// (the "WindowResetGame" dialog's "ResetGameConfirmed"): the profile's slot
// file is first copied beside itself as "<slot file>.reset-<UTC time>"
// (with "-2", "-3" ... when that name is taken; never over another file), so
// the progress a mistaken confirmation throws away can be recovered; only
// then is the progress reset.

#include <string>

// The copy's path, or "" (with a log line) when it could not be written
// whole. A missing file has nothing to copy: "" without a log line.
std::string KeepProfileCopy(const std::string& path);

// Saves the active profile, keeps its copy and resets the progress; false,
// with nothing reset, when the copy could not be written or no profile is
// active.
bool ResetGameKeepingCopy();
