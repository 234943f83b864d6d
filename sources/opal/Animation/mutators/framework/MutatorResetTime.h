#pragma once

// "mutResetTime": sets the clock (TimingClock.h) back to 0 when it starts,
// then leaves at once; the walk goes on in the same update.

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorResetTime : public Mutator {
public:
    MutatorResetTime() = default;
    MutatorResetTime(const MutatorResetTime&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorResetTime>(*this); }
    // Always false: the reset is all it does.
    bool Start() override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "mutResetTime"; }

private:
    bool global = false;
};

// Documents create MutatorResetTime by the name "mutResetTime".
static const OpalAnimation::CMutatorConcreteCreator<MutatorResetTime> kMutatorResetTimeMutatorCreator("mutResetTime");

}  // namespace OpalAnimation
