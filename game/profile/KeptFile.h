#pragma once

// The name under which a file of the player's is kept beside itself to be
// recovered: "<path><tag>-<UTC time>" (e.g. "slot2.profile.bad-20240131-235959"),
// with "-2", "-3" ... appended while that name is taken, 100 names at most.
// A damaged file is moved aside under it (DamagedFile.h), a profile copied
// there before a new game (game/menuwindows/GameReset.h).

#include <functional>
#include <string>

// Calls `place` with each name in turn until it puts the file there. `place`
// never replaces an existing file; it returns false with errno set: EEXIST
// means the name is taken and the next one is tried, anything else ends the
// tries. The name used, or "" with errno from the last try.
std::string KeepUnderFreeName(const std::string& path, const char* tag,
                              const std::function<bool(const std::string&)>& place);
