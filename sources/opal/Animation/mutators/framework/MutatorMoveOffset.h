#pragma once

// "mutMoveOffset": moves the object by an offset from wherever it is. Each
// update adds only the change of its own eased share, so offsets running
// together, and other code moving the object meanwhile, add up.

#include "sources/opal/Animation/mutators/framework/MutatorMove.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorMoveOffset : public MutatorMove {
public:
    MutatorMoveOffset() : MutatorMove("", "", "", 0, 0) {}
    MutatorMoveOffset(std::string xFormula, std::string yFormula, std::string timeFormula, int easeFunc, int easeType)
        : MutatorMove(std::move(xFormula), std::move(yFormula), std::move(timeFormula), easeFunc, easeType)
    {}
    MutatorMoveOffset(const Opal::PointF& offset, float seconds, int easeFunc, int easeType)
        : MutatorMove(offset, seconds, easeFunc, easeType)
    {}
    MutatorMoveOffset(const MutatorMoveOffset&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorMoveOffset>(*this); }
    bool Start() override;
    int Update(float dt) override;
    KString GetTypeName() const override { return "mutMoveOffset"; }
};

// Documents create MutatorMoveOffset by the name "mutMoveOffset".
static const OpalAnimation::CMutatorConcreteCreator<MutatorMoveOffset> kMutatorMoveOffsetMutatorCreator(
    "mutMoveOffset");

}  // namespace OpalAnimation
