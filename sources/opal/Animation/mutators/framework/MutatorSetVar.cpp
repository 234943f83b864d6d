/*
 * Evaluates a formula once, in Start, and stores the result as a float property of the bound
 * object or of a named descendant.
 */
#include "sources/opal/Animation/mutators/framework/MutatorSetVar.h"

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/MutatorFormula.h"
#include "sources/opal/properties/Properties.h"

namespace OpalAnimation {

bool MutatorSetVar::Start()
{
    if (target == nullptr)
        return false;
    DisplayObject* object = targetName.empty() ? target : target->FindChild(targetName);
    // Tested before the formula is evaluated, so nothing is computed when there is nowhere to
    // store it.
    if (object == nullptr || variableName.empty())
        return false;
    // The formula gets the object found, not the bound one, so with a target name it is evaluated
    // on that descendant.
    object->GetProperties()->SetFloat(variableName, EvaluateMutatorFormula(valueFormula, object));
    return false;
}

void MutatorSetVar::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Mutator::ParseDOM(node, library);
    ReadMutatorAttributes(node, {{"name", &variableName}, {"value", &valueFormula}, {"target", &targetName}});
}

void MutatorSetVar::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("setVar");
    writer->WriteAttribute("name", variableName);
    writer->WriteAttribute("value", KString(valueFormula));
    if (!targetName.empty())
        writer->WriteAttribute("target", KString(targetName));
    writer->StopElement();
}

}  // namespace OpalAnimation
