/*
 * Checks that VELTRA_ASSERT evaluates its condition and aborts naming rule, condition and place
 * where VELTRA_ASSERTS is defined, and otherwise skips the condition entirely.
 */
#include "engine/system/VeltraAssert.h"

#include <gtest/gtest.h>

TEST(VeltraAssert, AKeptRulePassesABrokenOneAbortsInSanitizerBuilds)
{
    int checked = 0;
    VELTRA_ASSERT(++checked == 1, "a kept rule");
#if defined(VELTRA_ASSERTS)
    EXPECT_EQ(checked, 1);
    EXPECT_DEATH(VELTRA_ASSERT(checked == 2, "the rule of this test"),
                 "ASSERTION FAILED: the rule of this test \\(checked == 2\\) at .*VeltraAssert_test.cpp:");
#else
    EXPECT_EQ(checked, 0) << "other builds never evaluate the condition";
#endif
}
