#pragma once

// Keeps a damaged file of the player's (a profile slot, the rate-me state)
// for the player or a developer to recover: it is renamed beside itself to
// "<name>.bad-<UTC time>" (the naming of KeptFile.h), never over another
// file, and the log gets one line naming both. Only after that may the caller
// start the file afresh.

#include <string>

// The new path, or "" (with a log line) when the file could not be moved;
// the caller must then leave the file alone.
std::string KeepDamagedFile(const std::string& path);
