#pragma once

// Mutators bound to one bone of a skeletal movie. SpineBoneMutatorBase finds
// the bone (key `bone`, the bone's exact name) on the movie it is bound to
// when it starts, unless code bound a bone already; the common keys (`target`,
// `ease_func`, `ease_type`, `tags`) work as for every common mutator, a
// `target` naming the descendant acted on after the bone was found.
//
// "mutSpineDelegate" hands the bone, every update, to a callback the creating
// code supplies (with its user data, the movie and dt); the callback's result
// is the mutator's, and the movie rebuilds its geometry from the bone as the
// callback left it. Read from a document it has no callback and is dropped at
// start.

#include "sources/opal/Animation/mutators/framework/MutatorCommon.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

class SkelBone;

namespace OpalAnimation {

class SpineMovie;

class SpineBoneMutatorBase : public MutatorCommon {
public:
    SpineBoneMutatorBase() : MutatorCommon(0, 0) {}
    SpineBoneMutatorBase(const SpineBoneMutatorBase& other) = default;

    bool Start() override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*) const override {}
    KString Describe() const override { return KString(); }
    void WriteAttributes(Opal::DOMWriter* writer) const override;

    SkelBone* GetBone() const { return bone; }
    void SetBone(SkelBone* value) { bone = value; }
    const KString& GetBoneName() const { return boneName; }
    void SetBoneName(const KString& name) { boneName = name; }

protected:
    SkelBone* bone = nullptr;  // not owned: the movie's skeleton holds it
    KString boneName;
};

using SpineBoneCallback = MutatorResult (*)(void* userData, SpineMovie* movie, SkelBone* bone, float dt);

class SpineBoneMutatorDelegate : public SpineBoneMutatorBase {
public:
    SpineBoneMutatorDelegate() = default;
    SpineBoneMutatorDelegate(const SpineBoneMutatorDelegate& other) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<SpineBoneMutatorDelegate>(*this); }
    bool Start() override;
    int Update(float dt) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "mutSpineDelegate"; }

    SpineBoneCallback callback = nullptr;
    void* userData = nullptr;  // not owned
};

// Documents create SpineBoneMutatorDelegate by the name "mutSpineDelegate".
static const OpalAnimation::CMutatorConcreteCreator<SpineBoneMutatorDelegate> kSpineBoneMutatorDelegateMutatorCreator(
    "mutSpineDelegate");

}  // namespace OpalAnimation
