/*
 * Tests free functions that split, replace, parse, escape and compare text, partly on std::string
 * and partly on KString. Most tests run a table of inputs with their expected outputs, and output
 * parameters start with a value that shows whether the function appends, clears or overwrites.
 * Escaping and entity encoding are also checked against their inverses. The last test feeds
 * ill-formed UTF-8 through both the string class and these functions, mainly to exercise their
 * memory reads and their loops.
 */
#include "engine/system/StringUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "engine/system/StringCompare.h"

namespace {

using Opal::EscapeIfNeeded;
using Opal::EscapeString;
using Opal::UnescapeString;

TEST(StringUtilsTest, Splits)
{
    struct Case {
        const char* text;
        const char* delims;
        std::vector<std::string> pieces;
    };
    // Empty delimiters mean splitting at blanks, tabs and newlines. Each character of the
    // delimiter text separates on its own, and empty pieces are dropped, so ",a,,b," gives just
    // two.
    const Case cases[] = {
        {",a,,b,", ",", {"a", "b"}},
        {"a b  c", "", {"a", "b", "c"}},
        {"", ",", {}},
        {"", "", {}},
        {"one", ",", {"one"}},
        {"a;b,c", ",;", {"a", "b", "c"}},
        {" \t x\ny ", "", {"x", "y"}},
    };
    for (const Case& c : cases) {
        // The piece already in the vector must survive, since splitting appends and leaves
        // clearing to the caller.
        std::vector<std::string> out{"kept"};
        Opal::SplitString(c.text, out, c.delims);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << c.text << " / " << c.delims;
    }

    std::vector<KString> out;
    // The delimiter is a three-byte character matched as a whole, so the bytes of é beside it are
    // not cut apart.
    Opal::SplitKString(
        "\xE2\x80\xA2"
        "a\xC3\xA9\xE2\x80\xA2\xE2\x80\xA2"
        "b",
        out, "\xE2\x80\xA2");  // • as delimiter
    EXPECT_EQ(out, (std::vector<KString>{"a\xC3\xA9", "b"}));
    out.clear();
    Opal::SplitKString("x  y", out, "");
    EXPECT_EQ(out, (std::vector<KString>{"x", "y"}));
}

TEST(StringUtilsTest, ReplacesLowersAndFormats)
{
    EXPECT_EQ(Opal::ReplaceAll("aaaa", "aa", "a"), "aa");
    EXPECT_EQ(Opal::ReplaceAll("abc", "", "x"), "abc");
    // The search goes on behind the inserted text; starting again inside it would find the new
    // dots without end.
    EXPECT_EQ(Opal::ReplaceAll("a.b.c", ".", ".."), "a..b..c");
    // The bytes of É stay as they are, so this result differs from KString's toLower() for text
    // outside ASCII.
    EXPECT_EQ(Opal::ToLowerAscii("AbC\xC3\x89Z"), "abc\xC3\x89z");
    EXPECT_EQ(Opal::FormatString("%s=%d", "n", 5), "n=5");
    EXPECT_EQ(Opal::FormatString("%s", ""), "");
}

TEST(StringUtilsTest, ParsesIntLists)
{
    struct Case {
        const char* text;
        std::vector<int> values;
    };
    // Unlike splitting, an empty piece counts as 0 here, so "7," gives two values and empty text
    // gives one. Each piece is read up to its first unfit character, so "5x" is 5.
    const Case cases[] = {
        {"", {0}},
        {"1,,2", {1, 0, 2}},
        {" 3, -4,5x", {3, -4, 5}},
        {"7,", {7, 0}},
        // Values past the int range are clamped, never overflowed.
        {"99999999999,-99999999999999999999999", {INT_MAX, INT_MIN}},
    };
    for (const Case& c : cases) {
        // The 42 must disappear: the list is replaced, not extended.
        std::vector<int> out{42};
        Opal::ParseIntList(c.text, out);
        EXPECT_EQ(out, c.values) << c.text;
    }
}

// A whole decimal int tells a written 0 and a written largest int from a
// text that is not a number and from one past the int range.
TEST(StringUtilsTest, ReadsWholeDecimalInts)
{
    using Opal::DecimalRead;
    // The form of the whole text is judged before its range, so too many digits followed by 'x' is
    // not a decimal at all. A value past the range is clamped, which makes 2147483648 yield the
    // same number as 2147483647; only the returned state tells them apart. A sign is allowed,
    // blanks are not.
    const struct {
        const char* text;
        DecimalRead read;
        int value;
    } cases[] = {
        {"0", DecimalRead::Exact, 0},
        {"-0", DecimalRead::Exact, 0},
        {"+17", DecimalRead::Exact, 17},
        {"0042", DecimalRead::Exact, 42},
        {"2147483647", DecimalRead::Exact, INT_MAX},
        {"-2147483648", DecimalRead::Exact, INT_MIN},
        {"2147483648", DecimalRead::PastRange, INT_MAX},
        {"-2147483649", DecimalRead::PastRange, INT_MIN},
        {"4294967297", DecimalRead::PastRange, INT_MAX},
        {"99999999999999999999999999999999", DecimalRead::PastRange, INT_MAX},
        {"", DecimalRead::NotDecimal, 0},
        {"-", DecimalRead::NotDecimal, 0},
        {"1e9", DecimalRead::NotDecimal, 0},
        {"0x10", DecimalRead::NotDecimal, 0},
        {" 12", DecimalRead::NotDecimal, 0},
        {"12 ", DecimalRead::NotDecimal, 0},
        {"1.5", DecimalRead::NotDecimal, 0},
        {"--1", DecimalRead::NotDecimal, 0},
        {"99999999999999999999x", DecimalRead::NotDecimal, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No case expects -5, so it shows that the value is written in all three outcomes, as 0
        // when the text is no decimal.
        int value = -5;
        EXPECT_EQ(Opal::ReadDecimalInt(c.text, value), c.read);
        EXPECT_EQ(value, c.value);
    }
}

TEST(StringUtilsTest, Unescapes)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"tab\\there", "tab\there"},
        {"x\\\\u0041", "x\\u0041"},
        {"end\\u0041", "endA"},
        {"\\u00e9\\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {"\\q", "\\q"},
        {"a\\", "a"},
        {"\\u12", "\\u12"},
        {"\\uzzzz", "\\uzzzz"},
        {"\\\"\\'\\/\\b\\f\\n\\r", "\"'/\b\f\n\r"},
        {"\xC3\xA9\\n\xC3\xA9", "\xC3\xA9\n\xC3\xA9"},
        {"\\\xC3\xA9", "\\\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnescapeString(c.in), c.out) << c.in;
}

TEST(StringUtilsTest, Escapes)
{
    struct Case {
        const char* in;
        char quote;
        const char* out;
    };
    // Just the quote passed in is escaped; the other kind, the slash and the control byte 0x01
    // pass through.
    const Case cases[] = {
        {"a\n\"b\"", '"', "a\\n\\\"b\\\""},
        {"\b\t\f\r\\", '"', "\\b\\t\\f\\r\\\\"},
        {"it's \"x\"", '\'', "it\\'s \"x\""},
        {"a/b\x01\xC3\xA9", '"', "a/b\x01\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeString(c.in, c.quote), c.out) << c.in;
}

TEST(StringUtilsTest, EscapesOnlyAsNeeded)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A text that already holds an escape such as \n is taken as escaped: its backslash is not
    // doubled and its raw tab stays, but bare quotes still get one. In "C:\dir" the \d is no known
    // escape, so the backslash is doubled.
    const Case cases[] = {
        {"plain", "plain"},
        {"say \"hi\" now", "say \\\"hi\\\" now"},
        {"line1\nline2", "line1\\nline2"},
        {"has \\n escape\tand 5%", "has \\n escape\tand 5%"},
        {"has \\n escape", "has \\n escape"},
        {"back\\", "back\\\\"},
        {"C:\\dir", "C:\\\\dir"},
        {R"(already \"quoted\")", R"(already \\\"quoted\\\")"},  // escapes in text round-trip
        // A quote, an escape and a percent sign: the quote is still escaped.
        {"\"x\" \\n\t 5%", "\\\"x\\\" \\n\t 5%"},
    };
    for (const Case& c : cases) {
        KString escaped = EscapeIfNeeded(c.in, '"');
        EXPECT_EQ(escaped, c.out) << c.in;
        // Whatever form is chosen, no quote stands unescaped inside.
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            // This looks at bytes, which works because a quote byte cannot occur inside a
            // well-formed multi-byte character.
            if (escaped[i] == '"') {
                EXPECT_TRUE(i > 0 && escaped[i - 1] == '\\') << escaped;
            }
        }
    }
}

// A byte that opens a multi-byte character but is not followed by
// continuation bytes is a character of its own: the quote, backslash or '&'
// after it is still escaped or decoded, so the text reads back whole.
TEST(StringUtilsTest, IllFormedLeadByteLeavesTheNextByteToTheRules)
{
    struct Case {
        const char* name;
        KString (*apply)(const KString& text);
        const char* in;
        const char* out;
    };
    // Lambdas without captures convert to the plain function pointer in the table; they fix the
    // quote so that all the functions share one signature.
    const auto escapeDouble = [](const KString& t) { return EscapeString(t, '"'); };
    const auto escapeSingle = [](const KString& t) { return EscapeString(t, '\''); };
    const auto ifNeededDouble = [](const KString& t) { return EscapeIfNeeded(t, '"'); };
    const auto ifNeededSingle = [](const KString& t) { return EscapeIfNeeded(t, '\''); };
    const auto unescape = [](const KString& t) { return UnescapeString(t); };
    const auto decodeXml = [](const KString& t) { return Opal::DecodeXmlEntities(t); };
    // 0xC8 announces a two-byte character. A scan that trusted it would take C8 22 as one unit and
    // pass over the quote, so the expected output has the backslash between the two bytes.
    const Case cases[] = {
        {"escape, quote after a two-byte lead", escapeDouble, "\xC8\"", "\xC8\\\""},
        {"escape, backslash after a three-byte lead", escapeSingle, "\xE2\\n", "\xE2\\\\n"},
        {"escape, well-formed character kept whole", escapeDouble, "\xC3\xA9\"", "\xC3\xA9\\\""},
        {"escape, lead byte at the end", escapeDouble, "a\xF0", "a\xF0"},
        {"quotes only, quote after a lead", ifNeededDouble, "\xC8\"", "\xC8\\\""},
        {"full escaping, quote after a lead", ifNeededSingle, "\xC8'\"", "\xC8\\'\""},
        {"unescape, escape after a lead", unescape, "\xC8\\n\\t", "\xC8\n\t"},
        {"xml entity after a lead", decodeXml, "\xC8&amp;", "\xC8&"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.apply(c.in), KString(c.out));
    }
}

TEST(StringUtilsTest, XmlEntities)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // An entity that is not known, numeric ones included, turns into a plain '&', so "&#65;" does
    // not become 'A'. An '&' with no semicolon after it stays as it is.
    const Case decode[] = {
        {"x&copy;y", "x&y"},       {"a&b", "a&b"}, {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
        {"a&nbsp;b&cr;", "a b\n"}, {"&#65;", "&"}, {"\xC3\xA9&amp;", "\xC3\xA9&"},
    };
    for (const Case& c : decode)
        EXPECT_EQ(Opal::DecodeXmlEntities(c.in), c.out) << c.in;
    // The first blank of a run stays and the following ones become &nbsp;, so three blanks give
    // one blank and two entities. A newline is encoded but a carriage return is not.
    const Case encode[] = {
        {"a  b", "a &nbsp;b"},
        {"a   b", "a &nbsp;&nbsp;b"},
        {"<\"&'>", "&lt;&quot;&amp;&apos;&gt;"},
        {"l1\nl2\r", "l1&cr;l2\r"},
        {" x", " x"},
        {"\xC3\xA9", "\xC3\xA9"},
    };
    for (const Case& c : encode)
        EXPECT_EQ(Opal::EncodeXmlEntities(c.in), c.out) << c.in;
}

TEST(StringCompareTest, FoldsAsciiOnly)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    // The result is the difference of the first unequal bytes after folding to lower case, with 0
    // for the end of a text. '[' lies between 'Z' and 'a', so it gives 91 - 97 = -6; folding to
    // upper case would make it positive.
    const Case cases[] = {
        {"Gameplay", "gameplay", 0},
        {"MainMenu", "MAINMENU", 0},
        {"abc", "abd", 'c' - 'd'},
        {"ab", "abc", -'c'},
        {"abc", "AB", 'c'},
        {"\xC3\x89", "\xC3\xA9", 0x89 - 0xA9},
        {"", "", 0},
        {"[", "a", '[' - 'a'},  // '[' sorts below both 'A' folded and 'a'
    };
    for (const Case& c : cases)
        EXPECT_EQ(Opal::StringCompare(c.a, c.b), c.result) << c.a << " / " << c.b;
    EXPECT_EQ(Opal::StringCompare(std::string("Town"), std::string("TOWN")), 0);
}

}  // namespace

namespace {

// Malformed and truncated UTF-8 must never make any text operation read past
// the text (run under AddressSanitizer) or loop.
TEST(StringUtilsTest, MalformedTextIsHandledSafely)
{
    // The inputs are cut characters, stray continuation bytes, byte order marks, a zero inside a
    // character, and escapes or entities that break off. The one with the zero needs its length
    // given.
    const std::string inputs[] = {
        "\xC3",
        "a\xE2\x82",
        "\xF0\x9F\x98",
        "\xFC\x80",
        "\x80\x80\x80",
        "\xFF\xFE",
        "\xFE\xFF",
        std::string("\xE2\0\x82", 3),
        "\\",
        "\\u",
        "&",
        "&;",
        "\"\\",
        "%\\n\"\t",
    };
    for (const std::string& in : inputs) {
        SCOPED_TRACE(::testing::PrintToString(in));
        KString s(in);
        EXPECT_LE(s.length(), s.size()) << "no more characters than bytes";
        for (uint32 i = 0; i < s.length(); ++i)
            s.charAt(i);
        // The results are not looked at here; the chain runs so that each step reads the malformed
        // bytes. It works on a copy because s is compared again below.
        KString(s).toLower().toUpper().trim().toWString();
        EXPECT_EQ(KString::compareNoCase(s.c_str(), s.c_str()), 0);
        KString::compareNoCase(s.c_str(), "\xC3\xA9");
        KString::compareNoCase("\xE2", s.c_str());
        EXPECT_EQ(s.find(0x20ACu), KString::npos) << "no whole euro sign in any input";
        const uint32 other = s.findFirstNotOf(KString("\xC3"));
        EXPECT_TRUE(other == KString::npos || other < s.length());
        KString(s).replaceAll("\x82", "x").erase(0, 1);
        KString::fromBuffer(in.data(), in.size());
        Opal::UnescapeString(s);
        Opal::EscapeIfNeeded(s, '"');
        // This holds for a lone backslash too, since escaping doubles it and unescaping takes the
        // pair back to one.
        EXPECT_EQ(Opal::UnescapeString(Opal::EscapeString(s, '\'')), s) << "escaping is undone";
        EXPECT_EQ(Opal::DecodeXmlEntities(Opal::EncodeXmlEntities(s)), s) << "entities are undone";
        Opal::DecodeXmlEntities(s);
        std::vector<KString> pieces;
        Opal::SplitKString(s, pieces, "\xC3");
        std::size_t bytes = 0;
        for (const KString& piece : pieces)
            bytes += piece.size();
        // Splitting drops delimiters and adds nothing, so the pieces together cannot be longer
        // than the text.
        EXPECT_LE(bytes, s.size());
        uint32* wide = KString::utf8ToUtf32(in.c_str(), static_cast<long>(in.size()));
        EXPECT_NE(wide, nullptr);
        std::free(wide);
        // This result is not checked for null, as the UTF-16 conversion may refuse ill-formed
        // text; free() accepts null.
        std::free(KString::utf8ToUtf16(in.c_str(), static_cast<long>(in.size())));
    }
}

}  // namespace
