#pragma once

// Registers the mutator classes of the animation layer under the names
// documents use and installs this layer's MutatorFactory (OrderedMutatorManager
// managers, mutators from the registry). Call once at start-up, before
// documents are read; calling again changes nothing.

namespace OpalAnimation {

void RegisterAnimationMutators();

}  // namespace OpalAnimation
