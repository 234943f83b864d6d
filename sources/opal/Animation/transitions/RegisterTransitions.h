#pragma once

// Registers the transitions of this layer: "Fade" (step 0.04 per tick,
// black), "Wait" and "Plant" (TransitionSpine.h), all with priority 0. Call once at start-up; calling
// again changes nothing.

namespace Transitions {

void RegisterTransitions();

}  // namespace Transitions
