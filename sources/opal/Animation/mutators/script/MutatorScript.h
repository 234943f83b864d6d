#pragma once

// "runScript": hands a text command to the nearest MutatorScriptListener
// among its object (or the object named by `target`, found by the upward
// name search) and that object's ancestors, the object first, and ends in
// the same walk. Screens that implement the listener give the text its
// meaning; no script engine is involved. The command is `script`, replaced
// by the element's first text or CDATA content when it has one.

#include <memory>
#include <string>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class DisplayObject;

class MutatorScriptListener {
public:
    virtual ~MutatorScriptListener() = default;
    // The object may be null. Base: nothing.
    virtual void RunScript(const KString& script, DisplayObject* object)
    {
        (void)script;
        (void)object;
    }
};

class MutatorScript : public Mutator {
public:
    MutatorScript() = default;
    MutatorScript(const MutatorScript&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorScript>(*this); }
    // Acts and answers false: the mutator is deleted in the same walk.
    bool Start() override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "runScript"; }

    // A fixed receiver; none: looked up at start.
    void SetListener(MutatorScriptListener* receiver) { listener = receiver; }
    const std::string& GetScript() const { return script; }

private:
    MutatorScriptListener* listener = nullptr;  // not owned
    std::string script;
    std::string targetName;
};

// Documents create MutatorScript by the name "runScript".
static const OpalAnimation::CMutatorConcreteCreator<MutatorScript> kMutatorScriptMutatorCreator("runScript");

}  // namespace OpalAnimation
