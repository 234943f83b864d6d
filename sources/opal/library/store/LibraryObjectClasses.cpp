/*
 * Registers two library-object classes under their tag names, once per process even with several
 * threads calling. The creators are static, so they outlive the registering call.
 */
#include "sources/opal/library/store/LibraryObjectClasses.h"

#include <mutex>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/library/LibraryObjectRegistry.h"
#include "sources/opal/library/store/CustomLibrary.h"

namespace Opal {

void RegisterLibraryObjectClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static const CLibraryObjectConcreteCreator<CustomLibrary> customLibrary("CustomLibrary");
        static const CLibraryObjectConcreteCreator<OpalAnimation::MutatorList> mutatorList("MutatorList");
    });
}

}  // namespace Opal
