#include "sources/opal/Animation/mutators/framework/MutatorFormula.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/formula/ScriptBox.h"

namespace {

// What a fresh script box with the object's layout variables makes of it.
float ThroughScriptBox(const std::string& formula, OpalAnimation::DisplayObject* object)
{
    ScriptBox box;
    OpalAnimation::SetupLayoutVariables(&box, object);
    return OpalAnimation::EvaluateObjectFormula(box, formula, object);
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A formula that is one number is read without a script box; the value must
// be the box's to the bit, and formulas that are more than a number still go
// through the box.
TEST(MutatorFormula, PlainNumbersGiveTheScriptBoxValueToTheBit)
{
    OpalAnimation::DisplayObject object;
    object.SetWidth(64.0f);
    object.SetAlpha(0.5f);
    const char* formulas[] = {"0.35",     "-40",   "1",  "0", "-0",  "12.5",  ".5",      "5.",  "1.2.3",  "007", "0.1",
                              "16777217", "3.4e2", "-.", ".", "- 1", "width", "alpha*2", "1+2", "-width", "2 "};
    for (const char* formula : formulas) {
        SCOPED_TRACE(formula);
        const float expected = ThroughScriptBox(formula, &object);
        EXPECT_TRUE(SameBits(OpalAnimation::EvaluateMutatorFormula(formula, &object), expected)) << expected;
        EXPECT_TRUE(
            SameBits(OpalAnimation::EvaluateMutatorFormula(formula, nullptr), ThroughScriptBox(formula, nullptr)));
    }
    EXPECT_EQ(OpalAnimation::EvaluateMutatorFormula("", &object), 0.0f);
}

}  // namespace
