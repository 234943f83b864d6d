/*
 * Looks a name up in ever wider subtrees, stopping at the first hit.
 */
#include "sources/opal/Animation/mutators/framework/MutatorSearch.h"

#include "sources/opal/Animation/displayobject/DisplayObject.h"

namespace OpalAnimation {

DisplayObject* FindObjectUpward(DisplayObject* start, const std::string& name)
{
    if (start == nullptr)
        return nullptr;
    DisplayObject* found = start->FindChild(name);
    DisplayObject* up = start->GetParent();
    while (found == nullptr && up != nullptr) {
        // Stepping before searching skips the parent: for start under A under B, the order is
        // start, B.
        up = up->GetParent();
        if (up != nullptr)
            found = up->FindChild(name);
    }
    return found;
}

}  // namespace OpalAnimation
