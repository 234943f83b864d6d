/*
 * Copies a named mutator list out of the library and hands it to the manager of the target or of
 * another named object, at once or after a delay. ParseDOM remembers the library, Start evaluates
 * the delay, and AddNow does the work from either Start or Update. The mutator then ends in both
 * cases, so a list is added at most once per start.
 */
#include "sources/opal/Animation/mutators/framework/MutatorAddMutators.h"

#include "engine/system/KLog.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/MutatorFormula.h"
#include "sources/opal/Animation/mutators/framework/MutatorSearch.h"

namespace OpalAnimation {

bool MutatorAddMutators::Start()
{
    if (target == nullptr || library == nullptr)
        return false;
    // The formula is evaluated against the mutator's own target, even when the list goes to
    // another object.
    delayLeft = EvaluateMutatorFormula(delayFormula, target);
    if (delayLeft > 0.0f)
        return true;
    AddNow();
    // False although the work succeeded: the mutator is done, and this lets the manager delete it.
    return false;
}

int MutatorAddMutators::Update(float dt)
{
    delayLeft -= dt;
    // The step that uses up the delay also adds the list: with 0.1 seconds left, a step of 0.25
    // adds it in that same update.
    if (delayLeft > 0.0f)
        return kMutatorRunning;
    AddNow();
    return kMutatorFinished;
}

void MutatorAddMutators::AddNow()
{
    // The name is looked up at the moment of adding, so an object that appeared during the delay
    // can be found.
    DisplayObject* object = targetName.empty() ? target : FindObjectUpward(target, targetName);
    if (object == nullptr || library == nullptr)
        return;
    MutatorManager* into = object->GetMutatorManager();
    if (into == nullptr || into->IsFull())
        return;  // nothing would be taken: spare the copy
    // AddList consumes the list it is given, so it gets a deep copy and the library's own list
    // stays available for the next use.
    std::unique_ptr<Opal::LibraryObject> copy = library->CloneLibObject(listName, true);
    if (!copy)
        return;
    // The check has to come before the static_cast below, which does not verify the type itself.
    // On a mismatch the copy is freed on return.
    if (copy->GetTypeName() != "MutatorList") {
        KLog::print("ERROR: OpalAnimation::MutatorAddMutators: '%s' is not a mutator list", listName.c_str());
        return;
    }
    std::unique_ptr<MutatorList> list(static_cast<MutatorList*>(copy.release()));
    // Clones are unnamed. The name set here becomes the origin of the mutators popped from the
    // list, and the test below relies on that origin to recognise a list adding itself again.
    list->SetName(listName);
    // The list this mutator came from adding itself to its own manager goes
    // on at the next update; anything else follows the running mutator.
    const bool reAddsItself =
        into == manager && !origin.empty() && KString::compareNoCaseAscii(origin.c_str(), listName.c_str()) == 0;
    (void)into->AddList(object, std::move(list),
                        reAddsItself ? MutatorManager::kNextWalk : MutatorManager::kAfterCurrent);
}

void MutatorAddMutators::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* from)
{
    Mutator::ParseDOM(node, from);
    // The pointer is not owned, so the library has to stay alive until the list has been added.
    library = from;
    ReadMutatorAttributes(node, {{"name", &listName}, {"target", &targetName}, {"delay", &delayFormula}});
}

void MutatorAddMutators::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("addMutList");
    writer->WriteAttribute("name", listName);
    if (!targetName.empty())
        writer->WriteAttribute("target", KString(targetName));
    if (!delayFormula.empty())
        writer->WriteAttribute("delay", KString(delayFormula));
    writer->StopElement();
}

}  // namespace OpalAnimation
