/*
 * Checks a UTF-8 string class whose positions and counts are in characters while its storage, size
 * and hash are in bytes. The tests share no mutable state and can run in any order. Many of them
 * start from kMixed, which holds one character of each length from one to four bytes, so that a
 * mix-up of byte and character positions changes the result. Others run a table of cases in a loop
 * and stream the input into the failure message. Ill-formed input is covered beside the plain
 * cases, because the class answers it with set values, replacement characters or empty text.
 */
#include "engine/system/KString.h"
#include "engine/system/NameHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// The characters start at bytes 0, 1, 3 and 6 and the text ends at byte 10, so character 3 is
// found at byte 6. The offsets expected below come from this layout.
const char* const kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀

TEST(KStringTest, MeasuresCharactersAndBytes)
{
    KString s(kMixed);
    EXPECT_EQ(s.length(), 4u);
    EXPECT_EQ(s.size(), 10u);
    EXPECT_EQ(s.charAt(0), 'a');
    EXPECT_EQ(s.charAt(1), 0xE9u);
    EXPECT_EQ(s.at(2), 0x20ACu);
    EXPECT_EQ(s.at(3), 0x1F600u);
    // The index equal to the length is already out of range for at(), unlike the start position of
    // the substring constructor or erase(), which may equal the length.
    EXPECT_THROW(s.at(4), std::out_of_range);
    // The cast picks the char constructor, since a bare nullptr would fit the char16_t one just as
    // well. Null reads as empty text.
    EXPECT_EQ(KString(static_cast<const char*>(nullptr)), "");
    // A truncated last character counts once and never walks past the end.
    EXPECT_EQ(KString("a\xE2").length(), 2u);
    EXPECT_THROW(KString("a\xE2").at(2), std::out_of_range);
}

TEST(KStringTest, ConstructsFromPiecesAndCodepoints)
{
    KString s(kMixed);
    // Start and count are in characters: start 1 and count 2 take bytes 1 to 5, which are é and €.
    EXPECT_EQ(KString(s, 1, 2), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(KString(s, 2, KString::npos), "\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A count past the end is cut to what is left, so 99 from character 3 gives the last
    // character.
    EXPECT_EQ(KString(s, 3, 99), "\xF0\x9F\x98\x80");
    // A start equal to the length is valid and gives empty text; one further, as in the next case,
    // throws.
    EXPECT_EQ(KString(s, 4, 1), "");
    try {
        KString bad(s, 5, 1);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid string position");
    }
    // The count comes first and the codepoint second; swapped, the call would still compile, as
    // both are integers.
    EXPECT_EQ(KString(3, 0x20ACu), "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
    KString t;
    // An unsigned number is taken as a codepoint and stored as its UTF-8 bytes, here four, not as
    // decimal text.
    t = 0x1F600u;
    EXPECT_EQ(t, "\xF0\x9F\x98\x80");
    t += 'x';
    t += 0xE9u;
    t += "!";
    EXPECT_EQ(t, "\xF0\x9F\x98\x80x\xC3\xA9!");
}

TEST(KStringTest, EncodesAndDecodesCodepoints)
{
    struct Case {
        uint32 cp;
        const char* bytes;
        int len;
    };
    // The table goes up to the six-byte form, past the Unicode limit of 0x10FFFF. For 0xE9, binary
    // 11 101001, the upper two bits go into the lead 0xC3 and the lower six into 0xA9.
    const Case cases[] = {
        {0x41, "A", 1},
        {0xE9, "\xC3\xA9", 2},
        {0x20AC, "\xE2\x82\xAC", 3},
        {0x1F600, "\xF0\x9F\x98\x80", 4},
        {0x200000, "\xF8\x88\x80\x80\x80", 5},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF", 6},
    };
    for (const Case& c : cases) {
        // Six bytes hold the longest form with no room for a terminator, which is why the text is
        // built below from buf and an explicit length.
        char buf[6];
        // With a null buffer the encoder writes nothing and just returns the length, so a caller
        // can measure first.
        ASSERT_EQ(KString::encodeUtf8(c.cp, nullptr), c.len);
        ASSERT_EQ(KString::encodeUtf8(c.cp, buf), c.len);
        EXPECT_EQ(std::string(buf, c.len), c.bytes) << std::hex << c.cp;
        EXPECT_EQ(KString::decodeUtf8(c.bytes), c.cp);
        EXPECT_EQ(KString::decodeUtf8Unchecked(c.bytes), c.cp);
    }
    // The decoders report errors as values at the top of the uint32 range, which no encoded
    // character reaches. The second one means the bytes are right so far but the text ends too
    // early, so more input could complete it.
    const uint32 bad = 0xFFFFFFFFu, partial = 0xFFFFFFFEu;
    EXPECT_EQ(KString::decodeUtf8("\x80"), bad);
    // The lead 0xC3 needs a continuation byte and '(' is not one, so this is an error and not a
    // short text.
    EXPECT_EQ(KString::decodeUtf8("\xC3("), bad);
    // A length of -1 means the text runs to its terminator; a length of 0 or more limits how many
    // bytes may be read.
    EXPECT_EQ(KString::decodeUtf8Checked("\xE2\x82\xAC", -1), 0x20ACu);
    EXPECT_EQ(KString::decodeUtf8Checked("\xE2\x82", 2), partial);
    EXPECT_EQ(KString::decodeUtf8Checked("\xE2\x82", -1), partial);
    EXPECT_EQ(KString::decodeUtf8Checked("\xC0\x80", -1), bad);          // overlong
    EXPECT_EQ(KString::decodeUtf8Checked("\xED\xA0\x80", -1), bad);      // surrogate
    EXPECT_EQ(KString::decodeUtf8Checked("\xF4\x90\x80\x80", -1), bad);  // above 0x10FFFF
    // No bytes at all counts as incomplete, not as ill-formed, even though a character stands at
    // the pointer.
    EXPECT_EQ(KString::decodeUtf8Checked("x", 0), partial);
}

TEST(KStringTest, WalksPointersAndPositions)
{
    KString s(kMixed);
    const char* end = KString::advance(s.c_str(), 4);
    EXPECT_EQ(end, s.c_str() + 10);
    // A negative count steps back over whole characters: from byte 10 to 6, then to 3.
    EXPECT_EQ(KString::advance(end, -2), s.c_str() + 3);
    EXPECT_EQ(KString::countChars(s.c_str(), end), 4);
    // The count is signed and follows the order of the two pointers, so swapping them negates it.
    EXPECT_EQ(KString::countChars(end, s.c_str()), -4);
    EXPECT_EQ(KString::charToByteOffset(s.c_str(), 3, s.size()), 6u);
    // The index one past the last character maps to the byte size, so it can serve as an end
    // offset; index 5 has no offset and gives npos.
    EXPECT_EQ(KString::charToByteOffset(s.c_str(), 4, s.size()), 10u);
    EXPECT_EQ(KString::charToByteOffset(s.c_str(), 5, s.size()), KString::npos);
    EXPECT_EQ(KString::charToByteOffset(s.c_str(), KString::npos, s.size()), KString::npos);
    EXPECT_EQ(KString::byteToCharIndex(s, 2), 2u);  // mid-character: its lead counts
    EXPECT_EQ(KString::byteToCharIndex(s, KString::npos), KString::npos);
}

TEST(KStringTest, ConvertsUtf16)
{
    KString s(kMixed);
    std::u16string w = s.toWString();
    // The last character lies above 0xFFFF and takes the two units 0xD83D and 0xDE00, so the four
    // characters become five units.
    EXPECT_EQ(w, u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(KString(w.c_str()), s);
    // The length counts UTF-16 units; three of them stop just before the surrogate pair.
    EXPECT_EQ(KString(w.c_str(), 3), "a\xC3\xA9\xE2\x82\xAC");
    const char16_t unpaired[] = {u'a', 0xD800, u'b', 0};
    const char16_t misordered[] = {0xDE00, 0xD83D, 0};
    // One unpaired or misordered surrogate empties the whole result; the good characters around it
    // are not kept.
    EXPECT_EQ(KString(unpaired), "");
    EXPECT_EQ(KString(misordered), "");
    // With length 1 the bad unit is never reached, so the text before it converts.
    EXPECT_EQ(KString(unpaired, 1), "a");
    // The other direction is as strict: a cut character, an invalid byte, an encoded surrogate or
    // a value above 0x10FFFF each give an empty wide string.
    for (const char* bad : {"\xC3", "a\xFF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
        EXPECT_TRUE(KString(bad).toWString().empty()) << bad;

    long n = 0;
    // This conversion is lenient: the stray 0x80 becomes U+FFFD and reading goes on. The count
    // leaves out the closing zero, and the caller must release the array with free().
    uint32* u = KString::utf8ToUtf32("a\x80\xC3\xA9", -1, &n);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(u[0], 'a');
    EXPECT_EQ(u[1], 0xFFFDu);
    EXPECT_EQ(u[2], 0xE9u);
    EXPECT_EQ(u[3], 0u);
    std::free(u);
    u = KString::utf8ToUtf32("\xF0\x9F", -1, &n);  // truncated: stops at the terminator
    ASSERT_EQ(n, 1);
    std::free(u);
}

TEST(KStringTest, ReadsBuffersWithByteOrderMarks)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // Literals are split after a hex escape because the escape would otherwise take in a following
    // hex digit such as 'A'. Inputs with zero bytes carry an explicit length, or they would end at
    // the first zero. The mark FF FE selects little-endian UTF-16, so AC 20 reads as 0x20AC; FF FE
    // 00 00 and FE FF are not converted and come back byte for byte, mark included.
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "A",
         "A"},
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         "A"},
        {std::string("\xFF\xFE\0\0", 4), std::string("\xFF\xFE\0\0", 4)},
        {std::string("\xFE\xFF\0A", 4), std::string("\xFE\xFF\0A", 4)},
        {"\xFF", "\xFF"},
        {std::string("\xFF\xFE\xAC\x20\x3D\xD8\x00\xDE", 8), "\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {std::string("\xFF\xFE\x00\xD8"
                     "A\0",
                     6),
         ""},  // unpaired surrogate
        {std::string("\xFF\xFE"
                     "A\0B",
                     5),
         "A"},  // odd trailing byte ignored
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KString::fromBuffer(c.in.data(), c.in.size()), c.out) << c.in;
}

TEST(KStringTest, FormatsNumbersAndText)
{
    // A negative number is written as a sign and its magnitude in the given base: 255 is 15 * 16 +
    // 15, hence "-ff".
    EXPECT_EQ(KString::fromInt(-255, 16), "-ff");
    EXPECT_EQ(KString::fromInt(0, 10), "0");
    EXPECT_EQ(KString::fromInt(5, 2), "101");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. Its
    // magnitude does not either, so the conversion cannot simply negate the value.
    EXPECT_EQ(KString::fromInt(-2147483647 - 1, 10), "-2147483648");
    // Bases 1 and 17, just outside 2 to 16, give empty text instead of an error.
    EXPECT_EQ(KString::fromInt(5, 1), "");
    EXPECT_EQ(KString::fromInt(5, 17), "");
    // Precisions 0 and 9 fall back to two decimals, while 3 and 8 are taken as given.
    EXPECT_EQ(KString::fromFloat(1.5f, 0), "1.50");
    EXPECT_EQ(KString::fromFloat(1.5f, 9), "1.50");
    EXPECT_EQ(KString::fromFloat(1.5f, 3), "1.500");
    // The 49 characters are the sign, 39 digits before the point, the point and 8 decimals.
    EXPECT_EQ(KString::fromFloat(-3.4e38f, 8).size(), 49u);  // no digit lost

    // formatV takes a va_list, so this variadic wrapper makes one from its arguments and ends it
    // before returning.
    auto format = [](const char* f, ...) {
        va_list a;
        va_start(a, f);
        KString s = KString::formatV(f, a);
        va_end(a);
        return s;
    };
    EXPECT_EQ(format("%d-%s", 7, "x"), "7-x");
    EXPECT_EQ(format("%s", ""), "");
    EXPECT_EQ(format("%s", std::string(300, 'q').c_str()), std::string(300, 'q'));
    EXPECT_EQ(format("%s", std::string(127, 'q').c_str()).size(), 127u);
    // A byte order mark at the start of the format does not reach the result.
    EXPECT_EQ(format("\xEF\xBB\xBF%s", "x"), "x");
}

TEST(KStringTest, ParsesIntegers)
{
    struct Case {
        const char* text;
        int base;
        bool ok;
        int value;
    };
    // Reading skips leading blanks and stops at the first character that does not fit, which makes
    // the result false but keeps the value so far: "4 2" gives 4. A 0x prefix switches base 10 to
    // hexadecimal, though not after a minus sign. A lone "-" is accepted as 0 while empty text is
    // refused, and base 8 is refused outright.
    const Case cases[] = {
        {"42", 10, true, 42},
        {"  -42", 10, true, -42},
        {"4 2", 10, false, 4},
        {"0x1f", 10, true, 31},
        {"0X1F", 10, true, 31},
        {"-", 10, true, 0},
        {"", 10, false, 0},
        {"12a", 10, false, 12},
        {"ff", 16, true, 255},
        {"-FF", 16, true, -255},
        {"7", 8, false, 0},
        {"1-2", 10, false, 1},
        {"-0x10", 10, false, 0},
        {"2147483647", 10, true, 2147483647},
        // Past the int range the digits wrap modulo 2^32 instead of overflowing.
        {"4294967297", 10, true, 1},
        {"99999999999999999999", 10, true, 1661992959},
        {"0xFFFFFFFF", 10, true, -1},
        {"-2147483648", 10, true, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        // The start value 123 occurs in no case, so it shows that the output is written on failure
        // too.
        int v = 123;
        EXPECT_EQ(KString(c.text).toInt(&v, c.base), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(KString(c.text).toInt(c.base), c.value) << c.text;
    }
}

TEST(KStringTest, ParsesFloats)
{
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // Exponents are not read: "1e5" stops at the 'e' with 1 and fails. A number too large for a
    // float becomes infinity and still counts as read.
    const Case cases[] = {
        {"-1.25", true, -1.25f}, {"1.2.3", false, 1.2f},
        {" 3", true, 3.0f},      {"", false, 0.0f},
        {"2.", true, 2.0f},      {"1e5", false, 1.0f},
        {".5", true, 0.5f},      {"1x", false, 1.0f},
        {"1e999", false, 1.0f},  {"99999999999999999999999999999999999999999", true, HUGE_VALF},
    };
    for (const Case& c : cases) {
        float v = 7.0f;
        EXPECT_EQ(KString(c.text).toFloat(&v), c.ok) << c.text;
        EXPECT_FLOAT_EQ(v, c.value) << c.text;
        EXPECT_FLOAT_EQ(KString(c.text).toFloat(), c.value) << c.text;
    }
    float v = 0.0f;
    KString("-0").toFloat(&v);
    // Negative zero compares equal to zero, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(v));
}

TEST(KStringTest, Searches)
{
    KString s(
        "a\xC3\xA9"
        "b\xC3\xA9"
        "c");  // a é b é c
    EXPECT_EQ(s.find("b"), 2u);
    EXPECT_EQ(s.find(0xE9u), 1u);
    EXPECT_EQ(s.find(0xE9u, 2), 3u);
    // The result is a character index: 'c' is character 4 although it stands at byte 6.
    EXPECT_EQ(s.find('c'), 4u);
    EXPECT_EQ(s.find(KString("z")), KString::npos);
    EXPECT_EQ(s.find("", 5), 5u);  // empty tail finds only an empty pattern
    EXPECT_EQ(s.find("c", 5), KString::npos);
    EXPECT_EQ(s.find("", 6), KString::npos);  // start past the end
    EXPECT_EQ(s.rfind('a'), 0u);
    // The second argument is the last position where a match may start. 'b' is at 2, so 1 misses
    // it, 2 finds it, and 99 is cut to the end.
    EXPECT_EQ(s.rfind('b', 1), KString::npos);
    EXPECT_EQ(s.rfind('b', 2), 2u);
    EXPECT_EQ(s.rfind('b', 99), 2u);
    EXPECT_EQ(s.findFirstOf("\xC3\xA9"
                            "c"),
              1u);
    EXPECT_EQ(s.findFirstOf("c", 5), KString::npos);
    EXPECT_EQ(s.findFirstNotOf(KString("a\xC3\xA9")), 2u);
    EXPECT_EQ(s.findFirstNotOf('a'), 1u);
    // The set is matched by whole characters, so both é are skipped as units and the answer is 2,
    // not byte 4.
    EXPECT_EQ(KString("\xC3\xA9\xC3\xA9x").findFirstNotOf(0xE9u), 2u);
}

TEST(KStringTest, EditsByCharacter)
{
    KString s(kMixed);
    // Each edit works on a copy, as erase() and replace() change the string they are called on and
    // s is needed again.
    EXPECT_EQ(KString(s).erase(1, 2), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(KString(s).erase(2), "a\xC3\xA9");
    EXPECT_EQ(KString(s).erase(4, 1), s);
    EXPECT_THROW(KString(s).erase(5, 1), std::out_of_range);
    EXPECT_EQ(KString(s).replace(1, 1, "e"), "ae\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(KString(s).replace(2, 99, KString("!")), "a\xC3\xA9!");
    EXPECT_THROW(KString(s).replace(9, 1, "x"), std::out_of_range);

    struct Case {
        const char* text;
        const char* what;
        const char* with;
        const char* out;
    };
    // Matches are taken from left to right and the inserted text is not searched again: "aaaa"
    // gives "aa", not "a", and replacing X with XX comes to an end. An empty pattern changes
    // nothing.
    const Case cases[] = {
        {"aaaa", "aa", "a", "aa"},     {"abc", "", "x", "abc"},
        {"aXbX", "X", "XX", "aXXbXX"}, {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", "e", "ete"},
        {"abc", "z", "y", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KString(c.text).replaceAll(c.what, c.with), c.out) << c.text;

    KString t("x\xE2\x82\xACy");
    // The whole character that starts there is replaced, so three bytes shrink to one and no
    // continuation bytes stay behind.
    t.setByteAt(t.begin() + 1, '-');
    EXPECT_EQ(t, "x-y");
}

TEST(KStringTest, ComparesBytesAndCase)
{
    EXPECT_EQ(KString("abc").compare("abc"), 0);
    EXPECT_EQ(KString("abd").compare(KString("abc")), 1);
    // The result is the difference of the first unequal bytes, and the end of a text counts as 0,
    // hence 0 - 'c'.
    EXPECT_EQ(KString("ab").compare("abc"), -'c');
    // Bytes compare as unsigned: 0xC3 - 'e' is 195 - 101 = 94, where a signed char would give a
    // negative number and sort é before e.
    EXPECT_EQ(KString("\xC3\xA9").compare("e"), 0xC3 - 'e');

    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", 1},  // ß is not folded to ss
        {"\xC3\x89"
         "COLE",
         "\xC3\xA9"
         "cole",
         0},  // ÉCOLE = école
        {"HELLO", "hello", 0},
        {"abc", "ABD", -1},
        {"ab", "AB\xC3\xA9", -1},
        {"\xCE\xA3", "\xCF\x83", 0},  // Greek sigma
        {"a\xE2", "A\xE2", 0},        // truncated last character
    };
    // For this comparison just the order is checked, so the results are reduced to -1, 0 or 1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(KString::compareNoCase(c.a, c.b)), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(sign(KString(c.a).compareNoCase(KString(c.b))), c.sign) << c.a;
    }
    const char* same = "X";
    EXPECT_EQ(KString::compareNoCase(same, same), 0);
    EXPECT_EQ(KString::compareNoCaseAscii("ABC", "abc"), 0);
    // Letters outside ASCII are not folded here: the lead bytes agree and the second ones differ
    // by 0x89 - 0xA9 = -32.
    EXPECT_EQ(KString::compareNoCaseAscii("\xC3\x89", "\xC3\xA9"), 0xC3 - 0xC3 + 0x89 - 0xA9);
    // A null argument gives 0, the same answer as equal texts, so a caller who must tell them
    // apart has to test for null first.
    EXPECT_EQ(KString::compareNoCaseAscii(nullptr, "a"), 0);
}

TEST(KStringTest, MapsCaseAndTrims)
{
    EXPECT_EQ(KString("\xC3\x89"
                      "cole Stra\xC3\x9F"
                      "e")
                  .toLower(),
              "\xC3\xA9"
              "cole stra\xC3\x9F"
              "e");
    EXPECT_EQ(KString("\xC3\xA9"
                      "cole")
                  .toUpper(),
              "\xC3\x89"
              "COLE");
    // The codepoint functions return one character, so a mapping to two can keep just the first;
    // toLower() above leaves ß as it is.
    EXPECT_EQ(KString::toUpperCodepoint(0xDF), static_cast<uint32>('S'));  // ß: first of "SS"
    EXPECT_EQ(KString::toLowerCodepoint(0x130), static_cast<uint32>('i'));
    EXPECT_EQ(KString::toLowerCodepoint(0x1C5), 0x1C6u);  // title case Dž
    EXPECT_EQ(KString::toUpperCodepoint(0x1C5), 0x1C4u);
    EXPECT_EQ(KString::toLowerCodepoint(0x2160), 0x2160u);  // not a letter class mapped here
    EXPECT_EQ(KString("A\xFF"
                      "B")
                  .toLower(),
              "a\xFF"
              "b");  // malformed bytes kept

    for (uint32 c : {0x09u, 0x0Au, 0x0Cu, 0x0Du, 0x20u, 0xA0u, 0x2028u, 0x3000u})
        EXPECT_TRUE(KString::isSpace(c)) << c;
    // The vertical tab, the next-line control and the zero-width space do not count as space, so
    // trim() depends on this set and not on that of the C library.
    for (uint32 c : {0x0Bu, 0x85u, 0x41u, 0x200Bu})
        EXPECT_FALSE(KString::isSpace(c)) << c;

    // The three bytes before the newline are the wide space U+3000, removed as one character; the
    // blank between the letters stays.
    EXPECT_EQ(KString(" \t a b \xE3\x80\x80\n").trim(), "a b");
    EXPECT_EQ(KString(" \n ").trim(), "");
    EXPECT_EQ(KString("x").trim(), "x");
    EXPECT_EQ(KString("\xC3\xA9 ").trim(), "\xC3\xA9");
}

TEST(KStringTest, HashesBytesFnv1)
{
    EXPECT_EQ(KString().hash(), 0x811C9DC5u);
    // Each step multiplies first and then mixes in the byte, the FNV-1 order; FNV-1a does it the
    // other way round and would give other ids.
    EXPECT_EQ(KString("a").hash(), (0x811C9DC5u * 16777619u) ^ 0x61u);
    // The byte is widened as a signed char, so 0xE9 enters as 0xFFFFFFE9. Another hash must do the
    // same to match on text outside ASCII.
    EXPECT_EQ(KString("\xE9").hash(), (0x811C9DC5u * 16777619u) ^ 0xFFFFFFE9u);
    EXPECT_EQ(std::hash<KString>()(KString("a")), KString("a").hash());
}

// The ids of the session state machine's state names, computed at compile
// time (NameHash.h), equal the run-time hash of the upper-cased name.
TEST(KStringTest, StateIdsOfFixedNamesAreCompileTimeHashes)
{
    // This breaks the build, not the test run, when HashName changes its result or can no longer
    // be evaluated at compile time.
    static_assert(HashName("FIR_SESSION_GOOD") == 0xB47A93FBu);
    const struct {
        const char* name;
        uint32 id;
    } ids[] = {{"FIR_SESSION_PRE_BOOT", 0x606DE4CEu},     {"FIR_SESSION_BOOTING", 0x103A81F4u},
               {"FIR_SESSION_LOGGING_IN", 0xEC419CD3u},   {"FIR_SESSION_DOWNLOADING", 0xC0B009DCu},
               {"FIR_SESSION_COMPARING_ID", 0x25EE7664u}, {"FIR_SESSION_UPDATING_ID", 0xBFA8E7A2u},
               {"FIR_SESSION_GOOD", 0xB47A93FBu},         {"FIR_SESSION_INVALID", 0x10B94B35u}};
    for (const auto& entry : ids) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(HashName(entry.name), entry.id);
        EXPECT_EQ(KString(entry.name).toUpper().hash(), entry.id);
    }
}

}  // namespace
