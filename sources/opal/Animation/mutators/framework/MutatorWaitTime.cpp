/*
 * Holds a list until a manager's clock reaches a time computed once in Start. Nothing is counted
 * here: Start and Update both compare with the clock TimingClock returns, so resetting that clock
 * lengthens the wait.
 */
#include "sources/opal/Animation/mutators/framework/MutatorWaitTime.h"

#include "sources/opal/Animation/mutators/framework/MutatorFormula.h"
#include "sources/opal/Animation/mutators/framework/TimingClock.h"

namespace OpalAnimation {

MutatorWaitTime::MutatorWaitTime(float seconds) : time(seconds), timeFormula(FormulaOf(seconds)) {}

bool MutatorWaitTime::Start()
{
    if (manager == nullptr)
        return false;
    time = EvaluateMutatorFormula(timeFormula, target);
    return TimingClock(*this, global)->GetTime() < time;
}

int MutatorWaitTime::Update(float)
{
    MutatorManager* clock = TimingClock(*this, global);
    // Equality ends the wait: for time 2, a clock at 1.5 blocks and one at 2 finishes. A null
    // clock finishes it too.
    return clock != nullptr && time > clock->GetTime() ? kMutatorBlocking : kMutatorFinished;
}

void MutatorWaitTime::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Mutator::ParseDOM(node, library);
    ReadMutatorAttributes(node, {{"time", &timeFormula}, {"global", &global}});
}

void MutatorWaitTime::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("mutWaitTime");
    writer->WriteAttribute("time", KString(timeFormula));
    if (global)
        writer->WriteAttribute("global", true);
    writer->StopElement();
}

}  // namespace OpalAnimation
