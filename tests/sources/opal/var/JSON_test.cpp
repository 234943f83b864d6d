/*
 * Checks the JSON reader and writer against each other and against exact texts. Parse and Text
 * turn strings into values and buffers into strings, so most tests are one comparison of an input
 * with the expected OpalVar or layout. The reader is held to its tolerant rules, its limits and
 * its logged errors; the writer to its layout, quoting and error states. The last tests send
 * values through both and expect them back unchanged.
 */
#include "sources/opal/var/JSONWriter.h"
#include "sources/opal/var/OpalJSONParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/log/LogCapture.h"

namespace {

using testsupport::LogCapture;

using namespace Opal;

OpalVar Parse(const std::string& text)
{
    return JSONTextToOpalVar(text.data(), text.size());
}

// The first element of "[<number>]".
OpalVar Number(const std::string& number)
{
    // The brackets are needed because a bare number is refused as a root. A failed parse or an
    // empty array gives an empty OpalVar, which then fails the comparison instead of indexing out
    // of range.
    OpalVar v = Parse("[" + number + "]");
    return OpalVarIsArray(v) && !OpalVarAsArray(v).empty() ? OpalVarAsArray(v)[0] : OpalVar();
}

// Whole numbers take the smallest size that holds their bits. 3000000000 fits in 32 bits and turns
// into 3000000000 - 4294967296 = -1294967296, whereas 4294967296 needs a 33rd bit and becomes
// int64_t. 9223372036854775808 is one more than int64_t can hold and becomes uint64_t. A leading
// zero means octal, so 010 is 8.
TEST(JSONText, NumberKinds)
{
    const struct {
        const char* text;
        OpalVar expected;
    } cases[] = {
        {"-5", OpalVar(-5)},
        {"-3000000000", OpalVar(int64_t(-3000000000))},
        {"3000000000", OpalVar(int32_t(-1294967296))},  // same 32 bits
        {"2147483647", OpalVar(INT32_MAX)},
        {"2147483648", OpalVar(INT32_MIN)},
        {"4294967296", OpalVar(int64_t(4294967296))},
        {"9223372036854775808", OpalVar(uint64_t(9223372036854775808ull))},
        {"99999999999999999999", OpalVar(1e20f)},  // too large for 64 bits
        {"1.5", OpalVar(1.5f)},
        {"-0.25", OpalVar(-0.25f)},
        {"1e3", OpalVar(1)},  // the exponent is ignored
        // Floats are digits, '.', digits: whatever follows is not read.
        {"1.5e3", OpalVar(1.5f)},
        {"2.5E-1", OpalVar(2.5f)},
        {"-1.25e+2", OpalVar(-1.25f)},
        {"3.e8", OpalVar(3.0f)},
        {"010", OpalVar(8)},
        {"-010", OpalVar(-8)},
        {"0", OpalVar(0)},
        {".5", OpalVar(0.5f)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Number(c.text) == c.expected) << c.text;
}

TEST(JSONText, TolerantInput)
{
    // Covers bare words as keys and as string values, both quote styles, keywords in mixed case,
    // nil for null, and three comment styles. The list separates its values by line breaks alone.
    const OpalVar v = Parse(
        "// settings\n{ 'mode': fast, \"on\": TRUE, off: false, \"none\": Null, n2: nil,\n"
        "  # comment\n  \"list\": [1\n2\n 3] /* block */ }");
    ASSERT_TRUE(OpalVarIsMap(v));
    OpalVar m = v;
    EXPECT_EQ(OpalVarToString(OpalVarMember(m, "mode")), "fast");
    EXPECT_TRUE(OpalVarGetBool(OpalVarMember(m, "on")));
    EXPECT_FALSE(OpalVarGetBool(OpalVarMember(m, "off")));
    EXPECT_TRUE(OpalVarIsEmpty(OpalVarMember(m, "none")));
    EXPECT_TRUE(OpalVarIsEmpty(OpalVarMember(m, "n2")));
}

TEST(JSONText, SeparatorsCarryNoMeaning)
{
    EXPECT_TRUE(Parse("[1, 2, 3]") == Parse("[1\n2\n3]"));
    EXPECT_TRUE(OpalVarIsEmpty(Parse("{\"a\" 1}")));  // a key and its value on one line need a separator
    // A line break does the work of the colon between key and value, and of the comma between
    // members.
    EXPECT_TRUE(Parse("{\"a\": 1, \"b\": 2}") == Parse("{\"a\":\n1\n\"b\"\n2}"));
}

TEST(JSONText, FirstOccurrenceOfAKeyWins)
{
    // Keys are compared without case, so "A" repeats "a": two members remain and the value 1, read
    // first, is kept.
    OpalVar v = Parse("{\"a\": 1, \"A\": 2, \"b\": 3}");
    EXPECT_EQ(OpalVarAsMap(v).size(), 2u);
    EXPECT_EQ(OpalVarToInt(OpalVarMember(v, "a")), 1);
}

// Objects of every size and key order come out sorted without case, the
// first of equal keys kept: small ones are ordered in place, large ones by a
// merge, in order ones not at all.
TEST(JSONText, MembersInAnyOrder)
{
    for (int count : {1, 6, 32, 33, 500}) {
        for (bool reversed : {false, true}) {
            std::string text = "{";
            for (int i = 0; i < count; ++i) {
                const int k = reversed ? count - 1 - i : i;
                char key[16];
                // The zero padding makes text order equal to number order; without it k10 would
                // sort before k2.
                std::snprintf(key, sizeof key, "k%04d", k);
                text += "\"" + std::string(key) + "\": " + std::to_string(k) + ", ";
                // With a count of 6 this repeats keys 0 and 3, so the text has 8 members and the
                // map must have 6. A repeat that won would show up below as a capital K or as -1.
                if (k % 3 == 0) {  // the same key again, in capitals: ignored
                    key[0] = 'K';
                    text += "\"" + std::string(key) + "\": -1, ";
                }
            }
            // The text ends in a comma before the brace, which the reader has to accept.
            const OpalVar v = Parse(text + "}");
            SCOPED_TRACE(testing::Message() << count << (reversed ? " reversed" : " in order"));
            ASSERT_TRUE(OpalVarIsMap(v));
            const OpalVarMap& map = OpalVarAsMap(v);
            ASSERT_EQ(map.size(), static_cast<std::size_t>(count));
            int expected = 0;
            // The counter checks order and values together: the n-th member visited must hold n,
            // whichever way the text listed them.
            for (const auto& [key, value] : map) {
                EXPECT_EQ(key[0], 'k');
                EXPECT_EQ(OpalVarToInt(value), expected++);
            }
        }
    }
}

// Deeper than OpalJSONParser::kMaxDepth. It lives at namespace scope, so the pointer taken from it
// in the table below stays valid.
const std::string kDeep(600, '[');

TEST(JSONText, Errors)
{
    // The number after @ is the byte offset of the token's content, padded to three digits. In the
    // first text the bracket is 0, "a" fills 1 to 3, the space is 4 and the quote 5, so b is at
    // 006. The text 5 is listed twice because it logs two lines.
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"[\"a\" \"b\"]", "Error: OpalJSONParser:Unexpected String: b @ 006"},
        {"[1 2]", "Error: OpalJSONParser:Unexpected Number: 2 @ 003"},
        {"[x y]", "Error: OpalJSONParser:Unexpected Symbol: y @ 003"},
        {"]", "Error: OpalJSONParser:Unexpected End of Array."},
        {"}", "Error: OpalJSONParser:Unexpected End of Object."},
        {"5", "Error: OpalJSONParser:Root must be Object or Array."},
        {"5", "Error: OpalJSONParser:Unexpected Number: 5 @ 000"},
        {kDeep.c_str(), "Error: OpalJSONParser:Containers nested too deep."},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that the count of exactly 1 does not include lines from
        // the case before.
        LogCapture log;
        EXPECT_TRUE(OpalVarIsEmpty(Parse(c.text))) << c.text;
        EXPECT_EQ(log.count(c.line), 1) << c.text << "\n" << log.text();
    }
    LogCapture log;
    EXPECT_TRUE(OpalVarIsEmpty(Parse("[\"unterminated")));  // tokenizer failure: silent
    EXPECT_TRUE(OpalVarIsEmpty(Parse("")));
    EXPECT_EQ(log.count("OpalJSONParser"), 0);
}

TEST(JSONText, LongTextsKeepEveryTokenInOrder)
{
    // Many more tokens than the reader takes from the tokenizer at once: line
    // breaks must keep separating values wherever they fall.
    std::string text = "[";
    // Every third value, starting with index 0, is -7 and the others are strings. 998 leaves a
    // remainder of 2, so that element is a string. Each -7 is two tokens, the minus and the digit,
    // followed by a line break.
    for (int i = 0; i < 1000; ++i)
        text += i % 3 ? "\"s\\n\"\n" : "-7\n";
    OpalVar v = Parse(text + "]");
    ASSERT_TRUE(OpalVarIsArray(v));
    ASSERT_EQ(OpalVarAsArray(v).size(), 1000u);
    EXPECT_TRUE(OpalVarAsArray(v)[0] == OpalVar(-7));
    EXPECT_TRUE(OpalVarAsArray(v)[998] == OpalVar(std::string("s\n")));

    LogCapture log;
    // Counted from the end of text: 'a' takes 0 to 2, the space 3, the quote 4, and b is at 5.
    // With 4999 bytes before it, the expected offset is 5004, so offsets must stay right across
    // many tokens.
    const std::string offset = std::to_string(text.size() + 5);  // the first byte of b
    EXPECT_TRUE(OpalVarIsEmpty(Parse(text + "'a' 'b']")));
    EXPECT_EQ(log.count("Error: OpalJSONParser:Unexpected String: b @ " + offset), 1) << log.text();
}

TEST(JSONText, UnclosedContainersLeaveTheLastValue)
{
    // Running out of text with arrays still open is no failure: the value read last comes back,
    // here the bare 3 and not an array. In the same way a second root replaces the first.
    EXPECT_TRUE(Parse("[1, [2, 3") == OpalVar(3));
    EXPECT_TRUE(Parse("[1] [2]") == OpalVar(OpalVarArray{2}));
}

TEST(JSONText, DeepNestingWithinTheLimitParses)
{
    // Exactly kMaxDepth levels must still parse, so the limit itself is allowed.
    std::string text(OpalJSONParser::kMaxDepth, '[');
    text += std::string(OpalJSONParser::kMaxDepth, ']');
    EXPECT_TRUE(OpalVarIsArray(Parse(text)));
}

std::string Text(const Buffer& b)
{
    // The length comes from the buffer, so the result does not depend on a closing zero byte.
    return std::string(reinterpret_cast<const char*>(b.GetData()), static_cast<std::size_t>(b.GetDataSize()));
}

TEST(JSONWriter, Layout)
{
    OpalVar v;
    // Assigning a member to an empty OpalVar makes it a map. "b" is added first but "a" is written
    // first, because members come out in key order.
    OpalVarMember(v, "b") = OpalVarArray{true};
    OpalVarMember(v, "a") = 1;
    EXPECT_EQ(Text(OpalVarToJSONBuffer(v)), "{\r\n\t\"a\": 1,\r\n\t\"b\": [\r\n\t\ttrue\r\n\t]\r\n}");
    EXPECT_EQ(Text(OpalVarToJSONBuffer(OpalVar(OpalVarMap()))), "{}");
    EXPECT_EQ(Text(OpalVarToJSONBuffer(OpalVar(OpalVarArray()))), "[]");
}

TEST(JSONWriter, ValuesAndQuotes)
{
    // A string that contains double quotes is wrapped in single quotes instead of being escaped,
    // while control characters such as the tab are escaped. Floats get six decimals, and the
    // 64-bit values cover both signs.
    OpalVarArray values{OpalVar(),
                        false,
                        -7,
                        int64_t(-5000000000),
                        uint64_t(18446744073709551615ull),
                        0.5f,
                        std::string("say \"hi\""),
                        "tab\there",
                        KString("k")};
    EXPECT_EQ(Text(OpalVarToJSONBuffer(OpalVar(values))),
              "[\r\n\tnull,\r\n\tfalse,\r\n\t-7,\r\n\t-5000000000,\r\n\t18446744073709551615,\r\n\t0.500000,"
              "\r\n\t'say \"hi\"',\r\n\t\"tab\\there\",\r\n\t\"k\"\r\n]");
}

TEST(JSONWriter, Errors)
{
    {
        LogCapture log;
        // A root that is no container gives an empty buffer and one logged error, so callers can
        // tell failure by the size.
        EXPECT_EQ(OpalVarToJSONBuffer(OpalVar(5)).GetDataSize(), 0);
        EXPECT_EQ(log.count("ERROR: JSONWriter::SerializeOpalVar : Attempt to write OpalVar to JSON that is neither "
                            "Array or Object root."),
                  1);
    }
    // The lambdas capture nothing and so convert to plain function pointers, which lets each row
    // carry its own calls. Each row makes one wrong call, if need be after opening the container
    // that makes it wrong.
    const struct {
        void (*steps)(JSONWriter&);
        const char* error;
    } cases[] = {
        {[](JSONWriter& w) { w.WriteInt(1); }, "Root must be either Array or Object"},
        {[](JSONWriter& w) {
             w.StartObject();
             w.WriteInt(1);
         },
         "Expected String for Object Member name."},
        {[](JSONWriter& w) { w.EndArray(); }, "No Array to End."},
        {[](JSONWriter& w) { w.EndObject(); }, "No Object to End."},
        {[](JSONWriter& w) {
             w.StartArray();
             w.EndObject();
         },
         "Array / Object Mismatch."},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh writer, so it cannot see an error left by the row before.
        JSONWriter w;
        c.steps(w);
        EXPECT_TRUE(w.HasError());
        EXPECT_EQ(w.GetError(), c.error);
    }
}

TEST(JSONText, RoundTrip)
{
    OpalVar v;
    OpalVarMember(v, "name") = std::string("line\nbreak \\ and 'quote'");
    OpalVarMember(v, "list") = OpalVarArray{1, -2, 2.5f, true, OpalVar(), OpalVarMap()};
    // The inner call creates "deep" as an empty value and the outer one turns it into a map. The
    // number lies outside 32 bits, so it has to come back as int64_t.
    OpalVarMember(OpalVarMember(v, "deep"), "x") = int64_t(-9000000000);
    const Buffer b = OpalVarToJSONBuffer(v);
    EXPECT_TRUE(JSONBufferToOpalVar(b) == v) << Text(b);
}

// Text holding a backslash is written so that it reads back as it was, in
// values and in keys; files written before read as they always did.
TEST(JSONText, BackslashesReadBackAsWritten)
{
    const char* texts[] = {
        "C:\\new",          "a\\tb",      "\\u0041", "end\\",      "\\\\",    "say \\\"hi\\\"", "it\\'s \"both\"",
        "back\\ and\nline", "\\r\\n\r\n", "%d\\n",   "\\b\b\\f\f", "tab\t\\",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        OpalVar v;
        // The same text serves as key and as value, since both have to be escaped and read back
        // alike.
        OpalVarMember(v, text) = std::string(text);
        OpalVarMember(v, "list") = OpalVarArray{std::string(text)};
        const Buffer b = OpalVarToJSONBuffer(v);
        EXPECT_TRUE(JSONBufferToOpalVar(b) == v) << Text(b);
    }
    // Text not made by the writer keeps the plain escape rules: \n inside "C:\new" is read as a
    // line break, and the unknown \q loses its backslash, giving aq.
    EXPECT_TRUE(Parse("[\"C:\\new\", 'a\\q']") == OpalVar(OpalVarArray{std::string("C:\new"), std::string("aq")}));
}

}  // namespace
