#pragma once

// "mutWaitTime": blocks its list until the clock (TimingClock.h) reaches
// `time`; dropped at start when the clock is already there.

#include <string>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorWaitTime : public Mutator {
public:
    MutatorWaitTime() : MutatorWaitTime(0.0f) {}
    explicit MutatorWaitTime(float seconds);
    MutatorWaitTime(const MutatorWaitTime&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorWaitTime>(*this); }
    bool Start() override;
    int Update(float dt) override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "mutWaitTime"; }

private:
    float time;
    bool global = false;
    std::string timeFormula;
};

// Documents create MutatorWaitTime by the name "mutWaitTime".
static const OpalAnimation::CMutatorConcreteCreator<MutatorWaitTime> kMutatorWaitTimeMutatorCreator("mutWaitTime");

}  // namespace OpalAnimation
