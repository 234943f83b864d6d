#include "services/gamefront/PropertyValues.h"

#include <gtest/gtest.h>

#include "tests/support/opal/TestLayoutServices.h"

namespace {

TEST(PropertyValues, ANumberFromTheConfigCountsBeforeTheTypedValue)
{
    testsupport::TestLayoutServices layout;
    layout.properties.SetInteger("analytics", 7);
    const std::pair<const char*, int> cases[] = {{"2", 2}, {"0", 0}, {"-1", -1}, {"two", 7}, {"", 7}};
    for (const auto& [text, number] : cases) {
        SCOPED_TRACE(text);
        layout.properties.SetString("analytics", text);
        EXPECT_EQ(PropertyInt("analytics", 3), number);
    }
    EXPECT_EQ(PropertyInt("missing", 3), 3);
}

}  // namespace
