// The value readers the description tools share: which JSON values each one
// takes, and that a refused value leaves the output alone.

#include "tools/description/DescriptionReading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using Opal::OpalVar;

namespace {

// A helper that returns a value can't use ASSERT_ macros, so a refused text is only recorded as a
// failure, with the parser's own message, and the caller goes on with whatever root then holds.
OpalVar Parsed(const std::string& json)
{
    OpalVar root;
    std::string error;
    EXPECT_TRUE(Description::ParseDescription(json, root, error)) << error;
    return root;
}

// The one value of a JSON list of one.
OpalVar Value(const std::string& json)
{
    // ParseDescription refuses a bare value (RefusalsNameWhatIsAtFault feeds it 1), so the value
    // travels inside a list: 2.5 is parsed as [2.5].
    const OpalVar list = Parsed("[" + json + "]");
    const Opal::OpalVarArray* values = list.ArrayOrNull();
    return values != nullptr && values->size() == 1 ? (*values)[0] : OpalVar();
}

// Differs from every number in the table below, 0 included, so an output still at -7 shows that
// the reader stored nothing.
constexpr int32_t kUntouched = -7;

}  // namespace

TEST(DescriptionReadingTest, IntegersOfEachReader)
{
    // The limits of int32_t are taken and the numbers just beyond them refused. 4294967296 is
    // 2^32, whose low 32 bits are 0, so a silent cut would show up as a stored 0. The text
    // 0x80000000 is INT32_MAX + 1 and is refused too, not wrapped to a negative number. In rows
    // that no reader takes, number is not looked at.
    const struct {
        const char* json;
        bool integer;    // ReadInt takes it
        bool orText;     // ReadIntOrText takes it
        bool flag;       // ReadFlag takes it
        int32_t number;  // what the readers that take it give
    } cases[] = {
        {"12", true, true, true, 12},
        {"-2147483648", true, true, true, INT32_MIN},
        {"2147483647", true, true, true, INT32_MAX},
        {"4294967296", false, false, false, 0},
        {"-2147483649", false, false, false, 0},
        {"2.5", false, false, false, 0},
        {"\"0x2F000\"", false, true, true, 0x2F000},
        {"\"12\"", false, true, true, 12},
        {"\"12 \"", false, false, false, 0},
        {"\"0x80000000\"", false, false, false, 0},
        {"\"twelve\"", false, false, false, 0},
        {"\"\"", false, false, false, 0},
        {"true", false, false, true, 1},
        {"false", false, false, true, 0},
        {"null", false, false, false, 0},
        {"[1]", false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const OpalVar v = Value(c.json);
        int32_t out = kUntouched;
        EXPECT_EQ(c.integer, Description::ReadInt(v, out));
        EXPECT_EQ(c.integer ? c.number : kUntouched, out);
        // Without this reset, a reader that returned true but stored nothing would pass on the 12
        // left by the reader before it.
        out = kUntouched;
        EXPECT_EQ(c.orText, Description::ReadIntOrText(v, out));
        EXPECT_EQ(c.orText ? c.number : kUntouched, out);
        out = kUntouched;
        EXPECT_EQ(c.flag, Description::ReadFlag(v, out));
        EXPECT_EQ(c.flag ? c.number : kUntouched, out);
    }
}

TEST(DescriptionReadingTest, NumbersAndTextsRefuseOtherKinds)
{
    float number = -1.0f;
    EXPECT_TRUE(Description::ReadFloat(Value("2.5"), number));
    EXPECT_EQ(2.5f, number);
    EXPECT_TRUE(Description::ReadFloat(Value("3"), number));
    EXPECT_EQ(3.0f, number);
    EXPECT_FALSE(Description::ReadFloat(Value("\"3\""), number));
    EXPECT_FALSE(Description::ReadFloat(Value("true"), number));
    // Both refusals above come after the 3 was stored, so one check covers them. 2.5 and 3 are
    // exact in a float, which is why plain equality will do.
    EXPECT_EQ(3.0f, number);

    std::string text = "kept";
    EXPECT_FALSE(Description::ReadText(Value("3"), text));
    EXPECT_EQ("kept", text);
    EXPECT_TRUE(Description::ReadText(Value("\"spark\""), text));
    EXPECT_EQ("spark", text);
}

TEST(DescriptionReadingTest, RefusalsNameWhatIsAtFault)
{
    std::string error;
    OpalVar root;
    for (const char* broken : {"}", "1"}) {
        SCOPED_TRACE(broken);
        error.clear();
        EXPECT_FALSE(Description::ParseDescription(broken, root, error));
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the parser's wording open.
        EXPECT_EQ(0u, error.rfind("not JSON: ", 0)) << error;
    }

    const OpalVar object = Parsed(R"({"a": 1})");
    EXPECT_NE(nullptr, Description::ObjectOf(object, "\"legend\"", error));
    EXPECT_EQ(nullptr, Description::ListOf(object, "\"cells\"", error));
    EXPECT_EQ("\"cells\" is not a list", error);
    const OpalVar list = Parsed("[1]");
    EXPECT_NE(nullptr, Description::ListOf(list, "\"cells\"", error));
    EXPECT_EQ(nullptr, Description::ObjectOf(list, "emitter 0: \"curves\"", error));
    EXPECT_EQ("emitter 0: \"curves\" is not an object", error);

    // The return value is false in both calls, and an empty place also drops the colon and space
    // before the message.
    EXPECT_FALSE(Description::FailUnknownKey(error, "", "colour"));
    EXPECT_EQ("unknown key \"colour\"", error);
    EXPECT_FALSE(Description::FailUnknownKey(error, "shape 1", "colour"));
    EXPECT_EQ("shape 1: unknown key \"colour\"", error);
}
