#pragma once

// "addMutList": after `delay` seconds (a formula; at once when not
// positive) adds a fresh deep copy of the library's mutator list `name` to
// the object named `target` (upward search, MutatorSearch.h; the own object
// when empty), right after the running mutator when that object's manager is
// walking. It never blocks its list. This is how one list hands over to
// another, and how a list repeats: a list that ends by adding itself starts
// again at the next update of its object (never inside the same walk).
// A library object of that name that is no mutator list is refused with a
// log line. The library is borrowed from ParseDOM and must outlive the
// mutator and its clones.

#include <string>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorAddMutators : public Mutator {
public:
    MutatorAddMutators() = default;
    MutatorAddMutators(const MutatorAddMutators&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorAddMutators>(*this); }
    bool Start() override;
    int Update(float dt) override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "addMutList"; }

private:
    void AddNow();

    KString listName;
    std::string targetName;
    std::string delayFormula;
    float delayLeft = 0.0f;
    Opal::ObjectLibrary* library = nullptr;  // not owned
};

// Documents create MutatorAddMutators by the name "addMutList".
static const OpalAnimation::CMutatorConcreteCreator<MutatorAddMutators> kMutatorAddMutatorsMutatorCreator("addMutList");

}  // namespace OpalAnimation
