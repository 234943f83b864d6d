#pragma once

// The engine's key codes against the virtual-key numbers the window messages
// carry, and the polled key state.

#include "engine/window/KWindowEvent.h"

#include <cstdint>

namespace KSystem {

// The virtual key of a code; -1 for 100 (none) and codes outside 0-100.
int32_t keyCodeToVirtualKey(KKeyCode code);
// Builds the reverse map (virtual key -> code): every entry 100, then codes 0
// to 100 in order, so a later code wins where two share a key (shift gives 6,
// control 9). Window creation calls it; the map is also built on first use.
void buildKeyMap();
// The code of a virtual key; 100 above 255 or when unmapped.
KKeyCode virtualKeyToKeyCode(uint32_t virtualKey);
// Whether the code's key is held now; never for 100 or above.
bool isKeyDown(KKeyCode code);

}  // namespace KSystem
