#include "sources/opal/Animation/formula/ScriptBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScriptBox, CacheStaysBounded)
{
    ScriptBox box;
    for (std::size_t i = 0; i < ScriptBox::kMaxCachedFormulas + 100; ++i)
        EXPECT_FLOAT_EQ(box.Evaluate(std::to_string(i) + "+1"), static_cast<float>(i) + 1.0f);
    EXPECT_LE(ScriptBox::GetCacheSize(), ScriptBox::kMaxCachedFormulas);

    // Long texts fill the memory bound long before the count bound (extra
    // operands are ignored: each formula gives its last number).
    std::string operands;
    for (int i = 0; i < 4000; ++i)
        operands += "1 ";
    const std::size_t formulas = ScriptBox::kMaxCachedBytes / (4000 * sizeof(Token)) + 10;
    for (std::size_t i = 0; i < formulas; ++i)
        EXPECT_FLOAT_EQ(box.Evaluate(operands + std::to_string(i)), static_cast<float>(i));
    EXPECT_LT(ScriptBox::GetCacheSize(), formulas);
}

}  // namespace

namespace {

// A variable resolver that evaluates enough new formulas to empty the cache
// while the outer formula is still being evaluated.
bool FloodingResolver(void* context, const char* name, float* value)
{
    if (std::string(name) != "inner")
        return false;
    ScriptBox& box = *static_cast<ScriptBox*>(context);
    for (std::size_t i = 0; i < ScriptBox::kMaxCachedFormulas + 10; ++i)
        box.Evaluate(std::to_string(i) + "-1");
    *value = 5.0f;
    return true;
}

TEST(ScriptBox, EmptyingTheCacheDuringAnEvaluationKeepsTheRunningFormula)
{
    ScriptBox box;
    EXPECT_FLOAT_EQ(box.Evaluate("inner+inner*2+1", FloodingResolver, &box), 16.0f);
    EXPECT_FLOAT_EQ(box.Evaluate("inner+inner*2+1", FloodingResolver, &box), 16.0f);
}

}  // namespace
