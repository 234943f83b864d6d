/*
 * A mutator that does its whole job in Start: it clears the mutators of its target, or of the
 * object found upward from it by name, and never asks to be run. ParseDOM and WriteDOM carry its
 * two settings to and from the document.
 */
#include "sources/opal/Animation/Mutators/framework/MutatorRemoveMutators.h"

#include "sources/opal/Animation/DisplayObject/DisplayObject.h"
#include "sources/opal/Animation/Mutators/framework/MutatorSearch.h"

namespace OpalAnimation {

bool MutatorRemoveMutators::Start()
{
    if (target == nullptr)
        return false;
    DisplayObject* object = targetName.empty() ? target : FindObjectUpward(target, targetName);
    if (object != nullptr)
        object->ClearMutators(recursive);
    // False even on success: the manager then deletes this entry without calling Update. When the
    // cleared object is the one running it, the entry is already marked removed and goes after the
    // walk.
    return false;
}

void MutatorRemoveMutators::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Mutator::ParseDOM(node, library);
    if (!node.IsValid())
        return;
    const Opal::DOMAttributeIterator end = node.AttributesEnd();
    for (Opal::DOMAttributeIterator a = node.AttributesBegin(); a.HasImpl() && a != end; ++a) {
        const KString key = a.GetName();
        if (key.compareNoCase("target") == 0)
            targetName = a.GetValue();
        else if (key.compareNoCase("recursive") == 0)
            recursive = a.AsBool(false);
    }
}

void MutatorRemoveMutators::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("removeMutators");
    if (!targetName.empty())
        writer->WriteAttribute("target", KString(targetName));
    // Written only when set, so an absent attribute means the field's initial value.
    if (recursive)
        writer->WriteAttribute("recursive", true);
    writer->StopElement();
}

}  // namespace OpalAnimation
