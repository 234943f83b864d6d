#pragma once

// A blob of the active player profile for the code that does not hold the
// profile manager (the hints, the messages inbox, the social helper). Both
// create the manager when it does not exist yet. Update thread only.

#include <string>

namespace Opal {
class Buffer;
}

// The active profile's blob under the key (rewound), or none when no profile
// is active or the blob is missing or empty. The profile keeps it.
Opal::Buffer* GetProfileBlob(const std::string& key);

// Stores a copy of the buffer (none: an empty blob) in the active profile;
// nothing without one. Not saved here: the caller saves
// (ProfileManager::Save) when it wants the change on disk.
void SetProfileBlob(const std::string& key, const Opal::Buffer* buffer);
