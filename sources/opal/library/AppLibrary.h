#pragma once

// The application's root resource library as the parts that only need its
// object services see it (transitions, screens). The application object
// installs its root `Opal::Library` at start-up and removes it at shutdown
// (the library issue); tests install tests/support/opal/TestObjectLibrary.h.
// None until installed; set and cleared while no frame runs, read anywhere.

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
