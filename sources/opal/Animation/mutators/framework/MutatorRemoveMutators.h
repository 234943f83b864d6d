#pragma once

// "removeMutators": at start deletes every mutator of the object named
// `target` (upward search, MutatorSearch.h; the own object when empty), and
// with `recursive` those of its whole subtree. Clearing the manager that runs
// it is safe: the manager deletes the entries when its walk ends and none of
// them runs again.

#include <string>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorRemoveMutators : public Mutator {
public:
    MutatorRemoveMutators() = default;
    MutatorRemoveMutators(const MutatorRemoveMutators&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorRemoveMutators>(*this); }
    // Acts and answers false: the mutator is gone in the same walk.
    bool Start() override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "removeMutators"; }

private:
    std::string targetName;
    bool recursive = false;
};

// Documents create MutatorRemoveMutators by the name "removeMutators".
static const OpalAnimation::CMutatorConcreteCreator<MutatorRemoveMutators> kMutatorRemoveMutatorsMutatorCreator(
    "removeMutators");

}  // namespace OpalAnimation
