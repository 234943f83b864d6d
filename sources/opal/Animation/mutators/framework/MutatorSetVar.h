#pragma once

// "setVar": at start evaluates the formula `value` on the object and stores
// the number as the float property `name` of that object (the own object, or
// its descendant `target`; no upward search), where later formulas read it.
// The number is fixed then: it does not follow what the formula read. An
// empty name stores nothing.

#include <string>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorSetVar : public Mutator {
public:
    MutatorSetVar() = default;
    MutatorSetVar(const MutatorSetVar&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorSetVar>(*this); }
    // Acts and answers false: the mutator is gone in the same walk.
    bool Start() override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "setVar"; }

private:
    KString variableName;
    std::string valueFormula;
    std::string targetName;
};

// Documents create MutatorSetVar by the name "setVar".
static const OpalAnimation::CMutatorConcreteCreator<MutatorSetVar> kMutatorSetVarMutatorCreator("setVar");

}  // namespace OpalAnimation
