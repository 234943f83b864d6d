#pragma once

// What the application shell calls to set the library up at start-up and
// tear it down at shutdown, in the order the shell needs:
//   auto images = Opal::CreateSharedImageRepository();   // before fonts
//   auto library = Opal::CreateMainLibrary(parent);       // after fonts
//   ... run ...
//   Opal::BeginLibraryShutdown();  // loaders accept and start no more work
//   library.reset(); fonts go; images.reset();
// The shell also answers AppServices::GetSharedImageSource with the
// repository and purges it (PurgeUnused(false)) when the SharedItem purge
// flag is raised.

#include <memory>

#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/SharedImageRepository.h"

namespace Opal {

// A new repository, installed as the application's (SetSharedImageRepository);
// its destructor does not uninstall it: call SetSharedImageRepository(nullptr)
// first.
std::unique_ptr<SharedImageRepository> CreateSharedImageRepository();
// A new library with the parent (may be null); the library-object classes
// are registered.
std::unique_ptr<Library> CreateMainLibrary(Library* parent);
void BeginLibraryShutdown();

}  // namespace Opal
