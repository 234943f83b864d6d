/*
 * Builds the shared image repository and libraries and raises the shutdown flag; the repository
 * must be installed before documents are read, or their images are not registered.
 */
#include "sources/opal/library/store/LibraryFactory.h"

#include "sources/opal/Threads/LoaderGlobals.h"

namespace Opal {

std::unique_ptr<SharedImageRepository> CreateSharedImageRepository()
{
    auto repository = std::make_unique<SharedImageRepository>();
    SetSharedImageRepository(repository.get());
    return repository;
}

std::unique_ptr<Library> CreateMainLibrary(Library* parent)
{
    return std::make_unique<Library>(parent);
}

void BeginLibraryShutdown()
{
    OpalThreads::SetAppShuttingDown(true);
}

}  // namespace Opal
