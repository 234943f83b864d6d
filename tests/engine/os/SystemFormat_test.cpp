/*
 * Checks the two bounded formatters of KSystem, one writing bytes and one writing UTF-16 units.
 * Both return the length written, or -1 when the text was cut or the buffer is unusable, and a cut
 * text is still terminated. The tests fill the buffer with x first, so a write past the given size
 * is seen.
 */
#include "engine/os/KSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(FormatToBuffer, AlwaysTerminated)
{
    struct Case {
        std::size_t size;
        const char* text;
        int result;
        const char* buffer;
    };
    // The size includes the terminator. With size 5, hello leaves room for four characters, so the
    // buffer holds hell and the result is -1, not the length needed.
    const Case cases[] = {
        {16, "hello", 5, "hello"}, {6, "hello", 5, "hello"},  // exactly fits with its terminator
        {5, "hello", -1, "hell"},                             // terminator would not fit
        {3, "hello", -1, "he"},    {1, "hello", -1, ""},     {4, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " '" + c.text + "'");
        // Larger than the largest size in the table, so the element just past the given size can
        // be read.
        char buffer[32];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(KSystem::formatToBuffer(buffer, c.size, "%s", c.text), c.result);
        EXPECT_STREQ(buffer, c.buffer);
        EXPECT_EQ(buffer[c.size], 'x');  // nothing written past the size
    }
}

TEST(FormatToBuffer, FormatsArguments)
{
    char buffer[32];
    EXPECT_EQ(KSystem::formatToBuffer(buffer, sizeof buffer, "%04d.%s", 7, "lvl"), 8);
    EXPECT_STREQ(buffer, "0007.lvl");
    // With no room even for a terminator, or no buffer, the result is -1.
    EXPECT_EQ(KSystem::formatToBuffer(buffer, 0, "%d", 1), -1);
    EXPECT_EQ(KSystem::formatToBuffer(nullptr, 8, "%d", 1), -1);
}

TEST(FormatWideToBuffer, KeepsWholeCharacters)
{
    struct Case {
        std::size_t units;
        int result;
        std::u16string buffer;
    };
    // "a\u00e9" then U+1F600 (two units) then "z": 5 units in all.
    const Case cases[] = {
        {8, 5, u"a\u00e9\U0001F600z"}, {6, 5, u"a\u00e9\U0001F600z"},
        {5, -1, u"a\u00e9\U0001F600"}, {4, -1, u"a\u00e9"},  // the pair is never cut in half
        {3, -1, u"a\u00e9"},           {1, -1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        char16_t buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), u'x');
        // The arguments are UTF-8, two bytes and four bytes long, and become one and two units, so
        // byte counts cannot stand in for units.
        EXPECT_EQ(KSystem::formatWideToBuffer(buffer, c.units, "a%s%sz", "\xC3\xA9", "\xF0\x9F\x98\x80"), c.result);
        EXPECT_EQ(std::u16string(buffer), c.buffer);
        EXPECT_EQ(buffer[c.units], u'x');
    }
}

}  // namespace
