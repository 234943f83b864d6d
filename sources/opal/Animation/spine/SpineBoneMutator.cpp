/*
 * Binds a mutator to a skeleton bone and lets a callback move that bone on each update. Start
 * resolves the bone by name on the bound target before the common start runs; Update then passes
 * the bone to the callback with the acting target, which may be another object.
 */
#include "sources/opal/Animation/spine/SpineBoneMutator.h"

#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/document/DOM.h"

namespace OpalAnimation {

bool SpineBoneMutatorBase::Start()
{
    if (target == nullptr)
        return false;
    // A bone already set skips the lookup, so neither a name nor a movie as target is needed here.
    if (bone == nullptr) {
        auto* movie = dynamic_cast<SpineMovie*>(target);
        if (boneName.empty() || movie == nullptr || !target->IsA("SpineMovie"))
            return false;
        bone = movie->FindBone(boneName);
        if (bone == nullptr)
            return false;
    }
    return MutatorCommon::Start();
}

void SpineBoneMutatorBase::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (KString::compareNoCase(a.GetName().c_str(), "bone") == 0)
            boneName = a.GetString();
    MutatorCommon::ParseDOM(node, library);
}

void SpineBoneMutatorBase::WriteAttributes(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    if (!boneName.empty())
        writer->WriteAttribute("bone", boneName);
    MutatorCommon::WriteAttributes(writer);
}

bool SpineBoneMutatorDelegate::Start()
{
    return callback != nullptr && SpineBoneMutatorBase::Start();
}

int SpineBoneMutatorDelegate::Update(float dt)
{
    // The acting target is checked anew on each update; if it is no movie, the mutator finishes.
    DisplayObject* acting = GetActingTarget();
    auto* movie = acting != nullptr && acting->IsA("SpineMovie") ? dynamic_cast<SpineMovie*>(acting) : nullptr;
    if (movie == nullptr || callback == nullptr || bone == nullptr)
        return kMutatorFinished;
    const int result = callback(userData, movie, bone, dt);
    // The callback changes the bone directly, so the movie must be told to rebuild its geometry.
    movie->MarkGeometryDirty();
    return result;
}

void SpineBoneMutatorDelegate::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("mutSpineDelegate");
    WriteAttributes(writer);
    writer->StopElement();
}

}  // namespace OpalAnimation
