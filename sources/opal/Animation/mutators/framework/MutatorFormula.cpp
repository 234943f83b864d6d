#include "sources/opal/Animation/mutators/framework/MutatorFormula.h"

#include "engine/system/StringUtils.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/text/DecimalText.h"

namespace OpalAnimation {

namespace {

// A formula that is one number, negated or not ("0.35", "-40"), in the bytes
// the formula reader takes for a number: its value without a script box,
// which costs an allocation per variable it is given. Mutators start in the
// middle of play, and most of their formulas are such numbers.
bool ReadPlainNumber(const std::string& formula, float& value)
{
    const std::size_t first = !formula.empty() && formula[0] == '-' ? 1 : 0;
    if (first == formula.size())
        return false;
    for (std::size_t i = first; i < formula.size(); ++i)
        if (!((formula[i] >= '0' && formula[i] <= '9') || formula[i] == '.'))
            return false;
    const float number = Opal::ReadDecimalFloat(formula.data() + first, formula.data() + formula.size());
    // Negated as the formula reader does it (0 - x: "-0" is +0).
    value = first == 1 ? 0.0f - number : number;
    return true;
}

}  // namespace

float EvaluateMutatorFormula(const std::string& formula, DisplayObject* object)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "mutator formulas read their object on the update thread only");
    if (formula.empty())
        return 0.0f;
    if (float value = 0.0f; ReadPlainNumber(formula, value))
        return value;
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
