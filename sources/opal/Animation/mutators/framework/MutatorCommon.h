#pragma once

// A mutator that eases a value over time and may act on a named descendant of
// its object (`target`, a name or path) instead of the object itself. Reads
// `ease_func`, `ease_type` and `target` besides `tags`. Subclasses call
// Start and ParseDOM of this class first from their own.
//
// Numbers of a mutator's element are formulas kept as text and evaluated
// once when the mutator starts (EvaluateNumber), on the object acted on, with
// its layout variables; an empty formula is 0.

#include <string>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/tweener/EasingFuncWrapper.h"

namespace OpalAnimation {

class MutatorCommon : public Mutator {
public:
    MutatorCommon(int easeFunc, int easeType);
    MutatorCommon(const MutatorCommon& other) = default;

    // False without a bound object, or when the named descendant is missing.
    bool Start() override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteAttributes(Opal::DOMWriter* writer) const override;

    // The object acted on: the bound one or the named descendant; none once
    // that descendant has been deleted.
    DisplayObject* GetActingTarget() const;
    float Ease(float t, float begin, float end, float duration) const { return easing.Ease(t, begin, end, duration); }
    float GetElapsed() const { return elapsed; }
    void SetEasing(int func, int type);
    const KString& GetTargetName() const { return targetName; }
    void SetTargetName(const KString& name) { targetName = name; }

protected:
    // A formula of the element, on the object acted on.
    float EvaluateNumber(const std::string& formula) const;

    float elapsed = 0.0f;
    int easeFunc;
    int easeType;
    OpalTweener::EasingFuncWrapper easing;
    KString targetName;

private:
    DisplayObject::WeakRef acting;  // set when a named descendant is resolved
    bool actsOnDescendant = false;
};

}  // namespace OpalAnimation
