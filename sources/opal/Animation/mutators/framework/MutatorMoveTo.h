#pragma once

// "mutMoveTo": moves the object from where it is at start to a destination
// along the eased curve, writing the whole position on every update (it
// overrides other changes of the position while it runs).

#include "sources/opal/Animation/mutators/framework/MutatorMove.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorMoveTo : public MutatorMove {
public:
    MutatorMoveTo() : MutatorMove("", "", "", 0, 0) {}
    MutatorMoveTo(std::string xFormula, std::string yFormula, std::string timeFormula, int easeFunc, int easeType)
        : MutatorMove(std::move(xFormula), std::move(yFormula), std::move(timeFormula), easeFunc, easeType)
    {}
    MutatorMoveTo(const Opal::PointF& destination, float seconds, int easeFunc, int easeType)
        : MutatorMove(destination, seconds, easeFunc, easeType)
    {}
    MutatorMoveTo(const MutatorMoveTo&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorMoveTo>(*this); }
    bool Start() override;
    int Update(float dt) override;
    KString GetTypeName() const override { return "mutMoveTo"; }
};

// Documents create MutatorMoveTo by the name "mutMoveTo".
static const OpalAnimation::CMutatorConcreteCreator<MutatorMoveTo> kMutatorMoveToMutatorCreator("mutMoveTo");

}  // namespace OpalAnimation
