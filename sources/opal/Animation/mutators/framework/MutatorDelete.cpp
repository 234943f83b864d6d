/*
 * Removes an object from its parent once the mutators it waits for are gone. Start resolves the
 * object into a weak reference, then Start and Update both ask MustWait before calling DeleteNow,
 * so the removal happens at once when nothing is ahead.
 */
#include "sources/opal/Animation/mutators/framework/MutatorDelete.h"

#include "sources/opal/Animation/mutators/framework/MutatorSearch.h"

namespace OpalAnimation {

bool MutatorDelete::Start()
{
    if (target == nullptr)
        return false;
    DisplayObject* object = targetName.empty() ? target : FindObjectUpward(target, targetName);
    resolved = object != nullptr;
    doomed = resolved ? object->GetWeakRef() : DisplayObject::WeakRef();
    if (MustWait())
        return true;
    DeleteNow();
    return false;
}

int MutatorDelete::Update(float)
{
    if (MustWait())
        return kMutatorBlocking;
    DeleteNow();
    return kMutatorFinished;
}

bool MutatorDelete::MustWait()
{
    // Without a live object the wait falls back to this mutator's own manager, and DeleteNow then
    // does nothing.
    const std::shared_ptr<DisplayObject> object = doomed.lock();
    MutatorManager* watched = manager;
    if (object && object->HasMutatorManager())
        watched = object->GetMutatorManager();
    if (watched == nullptr)
        return false;
    Mutator* first = watched->GetCurrent();
    // With a move ahead in the same list, first is the move and this waits; once the move is gone,
    // first is this mutator and the wait ends.
    return first != nullptr && first != this;
}

void MutatorDelete::DeleteNow()
{
    const std::shared_ptr<DisplayObject> object = doomed.lock();
    if (object && object->GetParent() != nullptr)
        object->GetParent()->RemoveAndDeleteLater(object.get());
}

void MutatorDelete::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Mutator::ParseDOM(node, library);
    ReadMutatorAttributes(node, {{"target", &targetName}});
}

void MutatorDelete::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("delete");
    if (!targetName.empty())
        writer->WriteAttribute("target", KString(targetName));
    writer->StopElement();
}

}  // namespace OpalAnimation
