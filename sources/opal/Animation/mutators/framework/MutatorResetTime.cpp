/*
 * Zeroes a mutator manager's clock in Start, as a one-shot step; the global flag read by ParseDOM
 * is passed to TimingClock, which picks the clock.
 */
#include "sources/opal/Animation/mutators/framework/MutatorResetTime.h"

#include "sources/opal/Animation/mutators/framework/TimingClock.h"

namespace OpalAnimation {

bool MutatorResetTime::Start()
{
    // Without a manager TimingClock is not asked at all, and a null clock is passed over.
    if (MutatorManager* clock = manager != nullptr ? TimingClock(*this, global) : nullptr)
        clock->ResetTime();
    return false;
}

void MutatorResetTime::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Mutator::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (a.GetName().compareNoCase("global") == 0)
            global = a.AsBool(false);
}

void MutatorResetTime::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("mutResetTime");
    if (global)
        writer->WriteAttribute("global", true);
    writer->StopElement();
}

}  // namespace OpalAnimation
