#pragma once

// The start-up registration phase of the program's class registries (display
// objects, mutators, transitions, library objects). Classes register while
// the program's static initialisers run, on the main thread; the entry
// function then ends the phase with End(), before it starts any other
// thread. From then on the registries are only read, which is what lets
// loader threads create objects by name without a lock: a registration that
// comes later is refused and logged by Admit() instead of changing a map
// that other threads may be reading.
//
// Programs that never call End() (tests, tools) keep the phase open.

namespace RegistrationPhase {

// True until End() ran.
bool IsOpen();

// Closes the phase for good (an atomic flag; any thread). Call it before
// starting threads that create objects by name, as the entry function does.
void End();

// True while the phase is open. Afterwards logs
// "<registry> registry: \"<name>\" registered after start-up, refused" and
// returns false; the caller then leaves its registry untouched.
[[nodiscard]] bool Admit(const char* registry, const char* name);

// How many registrations Admit has seen (admitted or refused): with creators
// defined beside their classes' declarations, one per including unit.
int AttemptCount();

// Tests only: opens the phase again after a test closed it.
void ReopenForTesting();

}  // namespace RegistrationPhase
