#pragma once

// "delete": once the animation ahead of it has run out, removes the object
// named `target` (upward search, MutatorSearch.h; the own object when empty)
// from its parent and deletes it, through the parent's queued removal (never
// during the mutator walk). While it waits it blocks its list.
//
// Waiting: on an object with a mutator manager, while that manager's first
// mutator exists and is not this one; otherwise while this mutator's own
// manager has another mutator first. So a "delete" at the end of an object's
// own list waits for every mutator ahead of it, and one naming another object
// waits until that object's list is empty. An object without a parent is left
// alone. The object is held by a weak reference: one deleted meanwhile by
// other code is simply gone.

#include <string>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorDelete : public Mutator {
public:
    MutatorDelete() = default;
    MutatorDelete(const MutatorDelete&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorDelete>(*this); }
    bool Start() override;
    int Update(float dt) override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "delete"; }

private:
    bool MustWait();
    void DeleteNow();

    std::string targetName;
    DisplayObject::WeakRef doomed;  // resolved at start
    bool resolved = false;          // a target was found at start
};

// Documents create MutatorDelete by the name "delete".
static const OpalAnimation::CMutatorConcreteCreator<MutatorDelete> kMutatorDeleteMutatorCreator("delete");

}  // namespace OpalAnimation
