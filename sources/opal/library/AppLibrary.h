#pragma once

// The application's root resource library as the parts that only need its
// object services see it (transitions, screens). The application object
// installs its root `Opal::Library` at start-up and removes it at shutdown
// (the library issue); tests install tests/support/opal/TestObjectLibrary.h.
// None until installed. The application object installs and removes it while
// no frame runs (start-up, teardown), so any thread may read the slot; what
// it reaches follows the library's own rules.

#include "sources/opal/library/ObjectLibrary.h"

namespace Opal {

inline ObjectLibrary*& AppObjectLibrarySlot()
{
    static ObjectLibrary* library = nullptr;
    return library;
}

inline ObjectLibrary* GetAppObjectLibrary()
{
    return AppObjectLibrarySlot();
}

inline void SetAppObjectLibrary(ObjectLibrary* library)
{
    AppObjectLibrarySlot() = library;
}

}  // namespace Opal
