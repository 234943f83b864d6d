/*
 * Gives easing mutators their target, curve and formula evaluation. Start settles which object is
 * acted on, and later reads go through GetActingTarget, which EvaluateNumber also uses, so
 * formulas see the named descendant only after Start has succeeded.
 */
#include "sources/opal/Animation/mutators/framework/MutatorCommon.h"

#include "sources/opal/Animation/mutators/framework/MutatorFormula.h"

namespace OpalAnimation {

MutatorCommon::MutatorCommon(int func, int type) : easeFunc(func), easeType(type), easing(func, type) {}

void MutatorCommon::SetEasing(int func, int type)
{
    easeFunc = func;
    easeType = type;
    easing.Set(func, type);
}

bool MutatorCommon::Start()
{
    if (target == nullptr)
        return false;
    actsOnDescendant = false;
    acting.reset();
    if (!targetName.empty()) {
        DisplayObject* found = target->FindChild(targetName);
        if (found == nullptr)
            return false;
        // From here on target is the descendant itself. The weak reference goes with it because
        // the plain pointer cannot show that the descendant was deleted.
        target = found;
        acting = found->GetWeakRef();
        actsOnDescendant = true;
    }
    elapsed = 0.0f;
    return true;
}

DisplayObject* MutatorCommon::GetActingTarget() const
{
    // The expiry test applies only to a named descendant; for the bound object acting is empty and
    // would count as expired.
    if (actsOnDescendant && acting.expired())
        return nullptr;
    return target;
}

void MutatorCommon::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Mutator::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString key = a.GetName();
        if (key.compareNoCase("ease_func") == 0)
            easeFunc = OpalTweener::ParseEaseFunc(a.GetValue());
        else if (key.compareNoCase("ease_type") == 0)
            easeType = OpalTweener::ParseEaseType(a.GetValue());
        else if (key.compareNoCase("target") == 0)
            targetName = a.GetValue();
    }
    // Set after the loop because the two attributes may come in either order, and a missing one
    // keeps its earlier value.
    easing.Set(easeFunc, easeType);
}

void MutatorCommon::WriteAttributes(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    // Zero is not written; a mutator created with 0 for both reads back the same.
    if (easeFunc != 0)
        writer->WriteAttribute("ease_func", OpalTweener::EaseFuncName(easeFunc));
    if (easeType != 0)
        writer->WriteAttribute("ease_type", OpalTweener::EaseTypeName(easeType));
    if (!targetName.empty())
        writer->WriteAttribute("target", targetName);
    Mutator::WriteAttributes(writer);
}

float MutatorCommon::EvaluateNumber(const std::string& formula) const
{
    return EvaluateMutatorFormula(formula, GetActingTarget());
}

}  // namespace OpalAnimation
