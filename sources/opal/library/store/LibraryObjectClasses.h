#pragma once

// Registers the library-object classes the library itself knows:
// "CustomLibrary" and "MutatorList". Every Library calls it when made; once
// per process takes effect.

namespace Opal {

void RegisterLibraryObjectClasses();

}  // namespace Opal
