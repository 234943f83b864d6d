#include "services/gamefront/PropertyValues.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestLayoutServices.h"

namespace {

// A text that states no whole decimal int (junk, a base prefix, an exponent,
// past the int range) is named with its document and text, and counts as not
// given: the typed value, then the fallback.
TEST(PropertyValues, ANumberFromTheConfigCountsBeforeTheTypedValue)
{
    testsupport::TestLayoutServices layout;
    layout.properties.SetInteger("analytics", 7);
    const struct {
        const char* text;
        int number;
        const char* why;  // none: no line
    } cases[] = {
        {"2", 2, nullptr},
        {"0", 0, nullptr},
        {"-1", -1, nullptr},
        {"", 7, nullptr},
        {"two", 7, "which the reader cannot read"},
        {"5x", 7, "which the reader cannot read"},
        {"0x10", 7, "which the reader cannot read"},
        {"1e2", 7, "which the reader cannot read"},
        {"4294967297", 7, "past the int range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        layout.properties.SetString("analytics", c.text);
        testsupport::LogCapture log;
        EXPECT_EQ(PropertyInt("analytics", 3), c.number);
        const std::string line = std::string("ERROR: config.xml: the integer 'analytics' is ") + c.text + ", " +
                                 (c.why ? c.why : "") + "; the entry is left out";
        EXPECT_EQ(log.count(line), c.why ? 1 : 0) << log.text();
        EXPECT_EQ(log.count("ERROR"), c.why ? 1 : 0) << log.text();
    }
    EXPECT_EQ(PropertyInt("missing", 3), 3);
}

}  // namespace
