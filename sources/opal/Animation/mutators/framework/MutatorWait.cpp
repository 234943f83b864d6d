/*
 * Blocks a mutator list for a time given by a formula, if wanted only after the mutators ahead are
 * gone. Start settles the time and the object to watch; Update then adds up frame time.
 */
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/MutatorFormula.h"

namespace OpalAnimation {

MutatorWait::MutatorWait(float seconds, bool previous)
    : time(seconds), timeFormula(FormulaOf(seconds)), waitPrevious(previous)
{}

bool MutatorWait::Start()
{
    if (manager == nullptr)
        return false;
    time = EvaluateMutatorFormula(timeFormula, target);
    if (!targetName.empty()) {
        DisplayObject* found = target != nullptr ? target->FindChild(targetName) : nullptr;
        if (found == nullptr)
            return false;
        // From here SomethingInFront watches the descendant's manager. The time above was still
        // evaluated on the original object.
        target = found;
    }
    if (!waitPrevious || time > 0.0f)
        return true;
    return SomethingInFront();
}

bool MutatorWait::SomethingInFront() const
{
    MutatorManager* watched = target != nullptr ? target->GetMutatorManager() : nullptr;
    if (watched == nullptr)
        watched = manager;
    // In its own list the wait is free once it stands first; in another object's list, only once
    // that list has no live mutator.
    const Mutator* first = watched->GetCurrent();
    return first != nullptr && first != this;
}

int MutatorWait::Update(float dt)
{
    // elapsed does not grow here, so the full time still follows.
    if (waitPrevious && SomethingInFront())
        return kMutatorBlocking;
    elapsed += dt;
    // Strictly greater: with time 0.5 and steps of 0.25, sums of 0.25 and 0.5 block and 0.75
    // finishes.
    return elapsed > time ? kMutatorFinished : kMutatorBlocking;
}

void MutatorWait::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Mutator::ParseDOM(node, library);
    ReadMutatorAttributes(node, {{"wait_previous", &waitPrevious}, {"time", &timeFormula}, {"target", &targetName}});
}

void MutatorWait::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("mutWait");
    if (!waitPrevious)
        writer->WriteAttribute("wait_previous", false);
    writer->WriteAttribute("time", KString(timeFormula));
    writer->StopElement();
}

KString MutatorWait::Describe() const
{
    return Opal::FormatString("{MutatorWait} Time: %s WaitPrevious : %s", timeFormula.c_str(),
                              waitPrevious ? "true" : "false");
}

}  // namespace OpalAnimation
