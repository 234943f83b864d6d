#pragma once

// "playSound": plays the sample `name` at start, or after `delay` seconds (a
// formula evaluated on the object, or on its descendant `target`; no upward
// search), without ever blocking its list. The sample is looked up by name
// in the application's library and played on the application's sound
// manager (GameSound.h, SoundManager.h); ids outside 0 to 255, unknown names
// and a mutator without library play nothing, and an unknown target name
// drops the mutator unplayed. The library is borrowed from ParseDOM.

#include <string>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorPlaySound : public Mutator {
public:
    MutatorPlaySound() : MutatorPlaySound(nullptr, "", 0.0f) {}
    // A positive delay is kept as its formula text ("%f").
    MutatorPlaySound(Opal::ObjectLibrary* library, const KString& soundName, float delaySeconds);
    MutatorPlaySound(const MutatorPlaySound&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorPlaySound>(*this); }
    bool Start() override;
    int Update(float dt) override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "playSound"; }

private:
    void PlayNow() const;

    KString soundName;
    std::string delayFormula;
    float delayLeft = 0.0f;
    Opal::ObjectLibrary* library;  // not owned
    std::string targetName;
};

// Documents create MutatorPlaySound by the name "playSound".
static const OpalAnimation::CMutatorConcreteCreator<MutatorPlaySound> kMutatorPlaySoundMutatorCreator("playSound");

}  // namespace OpalAnimation
