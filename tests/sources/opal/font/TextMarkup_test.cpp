/*
 * Checks how text with ^RRGGBB^ colour codes is turned into tokens, stripped, wrapped to a width
 * and cached. Describe flattens a token line into one string, so a whole line is compared at once.
 * Parsing, splitting and wrapping are tested as static functions; the caching tests go through a
 * cache object whose clock the fixture controls. Widths follow from the synthetic font, 10 pixels
 * to a character.
 */
#include <gtest/gtest.h>

#include "sources/opal/font/TextMarkupCache.h"
#include "tests/sources/opal/font/FontTestSupport.h"

namespace font_test {
namespace {

using Opal::TextMarkupCache;
using Opal::TextMarkupToken;

// Tokens written compactly: "C:RRGGBBAA" set colour, "M:..." colour mark,
// "T:text" text, "P" placeholder.
std::string Describe(const Opal::TextMarkupLine& tokens)
{
    std::string s;
    char buf[16];
    for (const TextMarkupToken& t : tokens) {
        if (!s.empty())
            s += ' ';
        // Red is made unsigned before the shift by 24, as 255 << 24 does not fit a signed int; the
        // other shifts stay small enough.
        const uint32_t rgba = static_cast<uint32_t>(t.color.GetRed()) << 24 | t.color.GetGreen() << 16 |
                              t.color.GetBlue() << 8 | t.color.GetAlpha();
        std::snprintf(buf, sizeof buf, "%08X", rgba);
        switch (t.kind) {
        case TextMarkupToken::SetColor: s += std::string("C:") + buf; break;
        case TextMarkupToken::ColorMark: s += std::string("M:") + buf; break;
        case TextMarkupToken::Text: s += "T:" + t.text; break;
        default: s += "P"; break;
        }
    }
    return s;
}

TEST(TextMarkup, ParseAndStrip)
{
    // A line opens with white, and a mark with the colour in force so far precedes each change and
    // ends the line. "^^" is a literal caret, and a malformed or unclosed code stays as text in a
    // token of its own. Eight digits put alpha first, so 80FF8000 prints as FF800080; a short code
    // is read as a plain number, F80 becoming 000F80. The stripped text equals the text tokens
    // joined.
    struct Case {
        const char* text;
        const char* tokens;
        const char* stripped;
    } cases[] = {
        {"A^FF0000^B", "C:FFFFFFFF T:A M:FFFFFFFF C:FF0000FF T:B M:FF0000FF", "AB"},
        {"a^^b", "C:FFFFFFFF T:a^b M:FFFFFFFF", "a^b"},
        {"^^^FF0000^x", "C:FFFFFFFF T:^ M:FFFFFFFF C:FF0000FF T:x M:FF0000FF", "^x"},
        {"a^zz^b", "C:FFFFFFFF T:a M:FFFFFFFF T:^zz^b M:FFFFFFFF", "a^zz^b"},
        {"a^12", "C:FFFFFFFF T:a M:FFFFFFFF T:^12 M:FFFFFFFF", "a^12"},
        {"^80FF8000^o", "C:FFFFFFFF M:FFFFFFFF C:FF800080 T:o M:FF800080", "o"},
        {"^F80^o", "C:FFFFFFFF M:FFFFFFFF C:000F80FF T:o M:000F80FF", "o"},
        {"", "C:FFFFFFFF M:FFFFFFFF", ""},
    };
    for (const Case& c : cases) {
        Opal::TextMarkupLine tokens;
        TextMarkupCache::ParseLine(c.text, tokens);
        EXPECT_EQ(c.tokens, Describe(tokens)) << c.text;
        EXPECT_EQ(c.stripped, Opal::StripColorCodes(c.text)) << c.text;
    }
}

class TextMarkupCacheTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // The clock reads the member now, so a test moves time by changing it.
        cache.SetClock([this] { return now; });
        font = Synthetic(true);
    }
    TextMarkupCache cache;
    uint32_t now = 10000;
    std::unique_ptr<Opal::FontRenderer> font;
};

TEST_F(TextMarkupCacheTest, WrappedEntriesRebuildOnWidthOrFont)
{
    const TextMarkupCache::WrappedEntry* first = &cache.GetWrappedLines("ab cd", font.get(), 49.0f);
    ASSERT_EQ(2u, first->lines.size());
    EXPECT_EQ(40, first->height);
    // Kept as a string, because later lookups of the same text can rebuild the entry that first
    // points to.
    const auto firstLines = Describe(first->lines[1]);
    // A width off by 0.005 is still a hit, while one off by 0.02 rebuilds the entry, as does
    // another font.
    EXPECT_EQ(firstLines, Describe(cache.GetWrappedLines("ab cd", font.get(), 49.005f).lines[1]));
    EXPECT_FLOAT_EQ(49.0f, cache.GetWrappedLines("ab cd", font.get(), 49.005f).width) << "a hit keeps the entry";
    EXPECT_FLOAT_EQ(49.02f, cache.GetWrappedLines("ab cd", font.get(), 49.02f).width) << "rebuilt";
    auto other = Synthetic(true);
    EXPECT_EQ(other.get(), cache.GetWrappedLines("ab cd", other.get(), 49.02f).font);
    // A width of practically zero or below gives no lines at all, not one character per line.
    EXPECT_TRUE(cache.GetWrappedLines("xy", font.get(), 0.005f).lines.empty());
    EXPECT_TRUE(cache.GetWrappedLines("xy", font.get(), -3.0f).lines.empty());
}

TEST_F(TextMarkupCacheTest, ColourCarriedOntoTheNextLine)
{
    // The colour code has no width: "abc" measures 30 and fits into 35, "abc de" does not. Red is
    // in force at the break, so the second line opens with it.
    const auto& entry = cache.GetWrappedLines("ab^FF0000^c de", font.get(), 35.0f);
    ASSERT_EQ(2u, entry.lines.size());
    EXPECT_EQ("C:FFFFFFFF T:ab M:FFFFFFFF C:FF0000FF T:c M:FF0000FF", Describe(entry.lines[0]));
    EXPECT_EQ("C:FF0000FF T:de M:FF0000FF", Describe(entry.lines[1]));
}

TEST_F(TextMarkupCacheTest, PurgeAfterTwoSecondsOnAHit)
{
    cache.GetLine("old");
    cache.GetLine("fresh");
    cache.GetLine("fresh");  // a hit: the first purge, nothing to drop
    // The last purge was at 10000, so this hit at 12000 is exactly on the limit and drops nothing.
    now += 2000;
    cache.GetLine("fresh");
    EXPECT_EQ(2u, cache.GetLineCount()) << "2000 ms are not more than 2000";
    now += 1;
    cache.GetLine("other");
    EXPECT_EQ(3u, cache.GetLineCount()) << "a miss never purges";
    cache.GetLine("fresh");
    EXPECT_EQ(2u, cache.GetLineCount()) << "'old' unused for 2001 ms";
    // Time is now 14501 and "new" is a miss; stepping back to 11501 then puts the clock before the
    // purge at 12001.
    now += 2500;
    cache.GetLine("new");
    now -= 3000;  // the clock went back: the next hit purges and keeps everything
    cache.GetLine("new");
    EXPECT_EQ(3u, cache.GetLineCount());
}

TEST_F(TextMarkupCacheTest, SplitEndsWhenPlainLinesRunOut)
{
    Opal::TextMarkupLine tokens;
    TextMarkupCache::ParseLine("abcdef ghij", tokens);
    // The plain lines decide the cuts. After "ab" only one line is left, so it takes the whole
    // remainder and not just "cd".
    const auto lines = TextMarkupCache::SplitIntoLines(tokens, {KString("ab"), KString("cd")});
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("C:FFFFFFFF T:cdef ghij M:FFFFFFFF", Describe(lines[1]));
}

TEST_F(TextMarkupCacheTest, WrapTextBreaksLongWordsInside)
{
    // A word too long for the line is cut after the letter that crosses the width, so "abcd" is 40
    // wide against 35. The empty source line survives as an empty entry, and the leading spaces
    // before x are dropped.
    const auto lines = TextMarkupCache::WrapText("abcdefg hi\n\n  x", *font, 35.0f);
    std::string joined;
    for (const KString& l : lines)
        joined += "[" + l + "]";
    EXPECT_EQ("[abcd][efg][hi][][x]", joined);
}

}  // namespace
}  // namespace font_test
