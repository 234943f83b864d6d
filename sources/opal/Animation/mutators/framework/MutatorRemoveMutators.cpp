/*
 * A one-shot step: Start does all the work, on the bound object or on the one an upward name
 * search yields. WriteDOM leaves out attributes that still have their defaults.
 */
#include "sources/opal/Animation/mutators/framework/MutatorRemoveMutators.h"

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/MutatorSearch.h"

namespace OpalAnimation {

bool MutatorRemoveMutators::Start()
{
    if (target == nullptr)
        return false;
    // An empty name skips the search. A name that matches nothing gives null, and the step then
    // leaves its list without clearing anything.
    DisplayObject* object = targetName.empty() ? target : FindObjectUpward(target, targetName);
    if (object != nullptr)
        object->ClearMutators(recursive);
    return false;
}

void MutatorRemoveMutators::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Mutator::ParseDOM(node, library);
    ReadMutatorAttributes(node, {{"target", &targetName}, {"recursive", &recursive}});
}

void MutatorRemoveMutators::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("removeMutators");
    if (!targetName.empty())
        writer->WriteAttribute("target", KString(targetName));
    if (recursive)
        writer->WriteAttribute("recursive", true);
    writer->StopElement();
}

}  // namespace OpalAnimation
