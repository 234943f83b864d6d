#pragma once

// Start-up wiring that is not a class registration: the factories the lower
// layers call through (mutator lists, board effects), the settings switches
// the effects read and the dialog windows' makers. The program calls it once
// at start, before any document is read.
//
// Classes that documents create by name (display objects, mutators,
// transitions, library objects) are not listed here: each registers itself
// by a static creator beside its declaration before main runs, and the
// program links every component whole so that none is left out
// (veltra_link_whole in cmake/Veltra.cmake). ListRegistrations shows what
// was registered.

#include <string>
#include <vector>

namespace Veltra {

void RegisterStartupClasses();

// One line per registry entry, "<registry> <name>": the display-object,
// mutator, transition and library-object registries in this order, each in
// its own order of names.
std::vector<std::string> ListRegistrations();

}  // namespace Veltra
