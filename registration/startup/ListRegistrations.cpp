/*
 * Walks the four registries in turn and makes one text line of each entry, such as "mutator " plus
 * its name. Nothing is created or registered here, so the result shows just what the registries
 * hold at the moment of the call.
 */
#include "registration/startup/RegisterStartupClasses.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"
#include "sources/opal/library/LibraryObjectRegistry.h"

namespace Veltra {

std::vector<std::string> ListRegistrations()
{
    std::vector<std::string> lines;
    // Only the key of the entry is used; the creator behind it is not run.
    for (const auto& entry : OpalAnimation::GetDisplayObjectCreators())
        lines.push_back("display-object " + entry.first);
    for (const auto& entry : OpalAnimation::GetMutatorCreators())
        lines.push_back("mutator " + entry.first);
    for (const auto& entry : Transitions::GetTransitionCreators())
        lines.push_back("transition " + entry.first);
    for (const KString& name : Opal::ListLibraryObjectNames())
        lines.push_back("library-object " + name);
    return lines;
}

}  // namespace Veltra
