#pragma once

#include <cstdint>

#include "engine/system/KString.h"

namespace Opal {

// A sample or stream of a library: the resolved file, the sound (or music)
// manager's id (-1 for none), the volume 0..1, and whether this library
// reserved the id and queued the load itself, so that Clear gives it back.
struct SoundEntry {
    KString path;
    int32_t id = -1;
    float volume = 1.0f;
    bool owned = false;
};

}  // namespace Opal
