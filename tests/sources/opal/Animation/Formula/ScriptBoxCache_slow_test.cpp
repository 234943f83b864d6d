#include "sources/opal/Animation/Formula/ScriptBox.h"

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

} // namespace
