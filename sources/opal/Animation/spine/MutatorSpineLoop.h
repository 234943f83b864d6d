#pragma once

// "mutSpineLoop": keeps a skeletal scene running. Whenever the movie's
// track 0 has been interrupted (and so stands still), it plays its `scene`
// there again. It never ends on its own and never holds back the mutators
// behind it. The movie is its object, or the first movie below it; without
// one, or without a scene, it is dropped at start. It writes nothing back.

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {
class SpineMovie;
}

class MutatorSpineLoop : public OpalAnimation::Mutator {
public:
    MutatorSpineLoop() = default;
    // The copy finds its movie again when it starts.
    MutatorSpineLoop(const MutatorSpineLoop& other) : Mutator(other), scene(other.scene) {}

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorSpineLoop>(*this); }
    bool Start() override;
    int Update(float dt) override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "mutSpineLoop"; }
    KString Describe() const override;

    const KString& GetScene() const { return scene; }
    void SetScene(const KString& name) { scene = name; }
    OpalAnimation::SpineMovie* GetMovie() const { return movie; }

private:
    OpalAnimation::SpineMovie* movie = nullptr;  // not owned
    KString scene;
};

// Documents create MutatorSpineLoop by the name "mutSpineLoop".
static const OpalAnimation::CMutatorConcreteCreator<MutatorSpineLoop> kMutatorSpineLoopMutatorCreator("mutSpineLoop");
