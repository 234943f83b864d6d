#pragma once

// "mutWait": holds back the mutators behind it. With `wait_previous` (the
// default) it first waits until it is the first of the list it watches, that
// is until everything in front of it has finished, then blocks `time` more
// seconds; without, it counts at once while the mutators in front run on.
// With a `target` name it watches that descendant's mutators instead of its
// own list. A wait with nothing to wait for and no time is dropped at start.

#include <string>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorWait : public Mutator {
public:
    MutatorWait() : MutatorWait(0.0f, true) {}
    MutatorWait(float seconds, bool waitPrevious);
    MutatorWait(const MutatorWait&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorWait>(*this); }
    bool Start() override;
    int Update(float dt) override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "mutWait"; }
    KString Describe() const override;

    float GetTime() const { return time; }

private:
    // The first mutator of the watched list, when it is not this one.
    bool SomethingInFront() const;

    float elapsed = 0.0f;
    float time;
    std::string timeFormula;
    bool waitPrevious;
    KString targetName;
};

// Documents create MutatorWait by the name "mutWait".
static const OpalAnimation::CMutatorConcreteCreator<MutatorWait> kMutatorWaitMutatorCreator("mutWait");

}  // namespace OpalAnimation
