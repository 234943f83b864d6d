/*
 * Stores a list of mutators between the document and the manager that will run them. ParseDOM or
 * AddMutator fills the queue, Clone duplicates it, and PopFront or PopBack hands ownership out one
 * mutator at a time. The list's own tags stay separate until a pop, which merges them into the
 * departing mutator.
 */
#include "sources/opal/Animation/mutators/Mutator.h"

namespace OpalAnimation {

void MutatorList::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    if (!node.IsValid())
        return;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (a.GetName().compareNoCase("tags") == 0)
            ReadTags(a.GetValue(), tags);
    for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        // Null for an unknown name, and for every child when no factory is installed, which leaves
        // a list with tags only.
        std::unique_ptr<Mutator> mutator = CreateMutator(e.GetName());
        if (!mutator)
            continue;
        mutator->ParseDOM(e, library);
        mutators.push_back(std::move(mutator));
    }
}

void MutatorList::WriteDOM(Opal::DOMWriter* writer, const char* nameKey) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("MutatorList");
    writer->WriteAttribute(nameKey, GetName());
    for (const auto& m : mutators)
        m->WriteDOM(writer);
    writer->StopElement();
}

std::unique_ptr<MutatorList> MutatorList::Clone(bool deep) const
{
    auto copy = std::make_unique<MutatorList>();
    // The name is not carried over; a caller that wants origins set on popped mutators must name
    // the copy itself.
    copy->tags = tags;
    if (deep)
        for (const auto& m : mutators)
            copy->AddMutator(m->Clone());
    return copy;
}

void MutatorList::AddMutator(std::unique_ptr<Mutator> mutator)
{
    if (mutator)
        mutators.push_back(std::move(mutator));
}

std::unique_ptr<Mutator> MutatorList::PopFront()
{
    if (mutators.empty())
        return nullptr;
    // The pointer is moved out first, because pop_front destroys the slot it sits in.
    std::unique_ptr<Mutator> m = std::move(mutators.front());
    mutators.pop_front();
    MergeTagsInto(*m);
    if (!GetName().empty())
        m->SetOrigin(GetName());
    return m;
}

std::unique_ptr<Mutator> MutatorList::PopBack()
{
    if (mutators.empty())
        return nullptr;
    std::unique_ptr<Mutator> m = std::move(mutators.back());
    mutators.pop_back();
    MergeTagsInto(*m);
    // An unnamed list leaves any origin the mutator already had.
    if (!GetName().empty())
        m->SetOrigin(GetName());
    return m;
}

}  // namespace OpalAnimation
