#include "sources/opal/Animation/mutators/framework/MutatorFormula.h"

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/formula/ScriptBox.h"

namespace OpalAnimation {

float EvaluateMutatorFormula(const std::string& formula, DisplayObject* object)
{
    if (formula.empty())
        return 0.0f;
    // Fresh per evaluation: a formula's assignments must not leak into the
    // next mutator's.
    ScriptBox box;
    if (object != nullptr)
        SetupLayoutVariables(&box, object);
    return EvaluateObjectFormula(box, formula, object);
}

std::string FormulaOf(float value)
{
    return Opal::FormatString("%f", static_cast<double>(value));
}

}  // namespace OpalAnimation
