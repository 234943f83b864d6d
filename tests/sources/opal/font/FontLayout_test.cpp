#include <gtest/gtest.h>

#include "tests/sources/opal/font/FontTestSupport.h"

namespace font_test {
namespace {

class FontLayout : public FontTest {
protected:
    // Lines as drawn: the x of each line's first quad and its quad count.
    struct Line {
        float y;
        std::vector<float> xs;
    };
    std::vector<Line> Lines() const
    {
        std::vector<Line> lines;
        for (const Quad& q : out.quads) {
            if (lines.empty() || lines.back().y != q.dy)
                lines.push_back(Line{q.dy, {}});
            lines.back().xs.push_back(q.dx);
        }
        return lines;
    }
};

TEST_F(FontLayout, MeasuredHeights)
{
    auto font = Synthetic();
    struct Case {
        const char* text;
        int width;
        int justify;
        int height;  // line height 20
    } cases[] = {
        {"ab cd", 50, 0, 20},     // fits
        {"ab cd", 49, 0, 40},     // two words, two lines
        {"abcdefgh", 30, 0, 20},  // a long word stays whole
        {"abcdefgh", 30, 4, 60},  // breaks anywhere: 3 + 3 + 2
        {"a\n\nb", 100, 0, 60},   // an empty paragraph takes a line
        {"a\n", 100, 0, 40},      // so does a text ending in a newline
        {"\xE4\xB8\x80"
         "abcd",
         30, 0, 40},                // U+4E00 turns on breaks anywhere
        {"ab    \ncd", 20, 0, 40},  // trailing spaces do not count
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.height, font->GetWrappedHeight(c.text, 0, c.width, 0, c.justify)) << c.text << " " << c.width;
    EXPECT_EQ(-7, font->GetWrappedHeight("", 0, 100, 7, 0)) << "empty text measures -y";
    font->SetLineSpacing(5);
    EXPECT_EQ(45, font->GetWrappedHeight("ab cd", 0, 49, 0, 0));
    EXPECT_EQ(50.0f, font->GetWrappedHeightSpaced("ab cd", 49, 10));
    EXPECT_EQ(5.0f, font->GetLineSpacing()) << "restored";
}

TEST_F(FontLayout, TwoWordsDropTheSpace)
{
    auto font = Synthetic();
    font->DrawStringWrapped("ab cd", 0, 0, 49, 100, 0, 0, 0);
    const auto lines = Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ((std::vector<float>{0, 10}), lines[0].xs);
    EXPECT_EQ((std::vector<float>{0, 10}), lines[1].xs);
    EXPECT_EQ(4.0f, lines[0].y);
    EXPECT_EQ(24.0f, lines[1].y);
}

TEST_F(FontLayout, LongWordClippedAtX2)
{
    auto font = Synthetic();
    font->DrawStringWrapped("abcdefgh", 0, 0, 25, 100, 0, 0, 0);
    ASSERT_EQ(3u, out.quads.size()) << "a, b and the cut c";
    EXPECT_EQ(5.0f, out.quads[2].sx2 - out.quads[2].sx1);
}

TEST_F(FontLayout, AlignmentAndJustify)
{
    auto font = Synthetic();
    struct Case {
        int justify;
        std::vector<float> firstLine;
        std::vector<float> lastLine;
    } cases[] = {
        {1, {5, 15, 25, 35}, {25, 35}},  // right: "ab c" is 40 wide in 45
        {2, {3, 13, 23, 33}, {13, 23}},  // centred, 2.5 rounded up
        {3, {0, 10, 20, 35}, {0, 10}},   // justified: the one space takes the rest
    };
    for (const Case& c : cases) {
        out.quads.clear();
        font->DrawStringWrapped("ab c de", 0, 0, 45, 100, c.justify, 0, 0);
        const auto lines = Lines();
        ASSERT_EQ(2u, lines.size()) << c.justify;
        EXPECT_EQ(c.firstLine, lines[0].xs) << c.justify;
        EXPECT_EQ(c.lastLine, lines[1].xs) << c.justify;
    }
    EXPECT_EQ(0.0f, font->GetSpaceExtra());
}

TEST_F(FontLayout, JustifyFourEndsBeforeTheOverflowingCharacter)
{
    auto font = Synthetic();
    font->DrawStringWrapped("abcdefg", 0, 0, 35, 100, 4, 0, 0);
    const auto lines = Lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(3u, lines[0].xs.size());
    // Every character gap widened so the line spans the box: 35 - 30 over 2
    // gaps, glyph positions rounded.
    EXPECT_EQ((std::vector<float>{0, 13, 25}), lines[0].xs);
}

TEST_F(FontLayout, ProgressWhenAGlyphIsWiderThanTheBox)
{
    auto font = Synthetic();
    for (int justify : {4, 5}) {
        EXPECT_EQ(60, font->GetWrappedHeight("abc", 0, 5, 0, justify)) << justify;
        EXPECT_EQ(60, font->GetWrappedHeight("\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80", 0, 5, 0, justify));
    }
    EXPECT_EQ(60, font->GetWrappedHeight("   ", 0, 5, 0, 5)) << "spaces are kept, one per line";
    EXPECT_EQ(20, font->GetWrappedHeight("abc", 0, 5, 0, 0)) << "a word stays whole";
}

TEST_F(FontLayout, ParagraphCap)
{
    auto font = Synthetic();
    std::string text(5000, 'a');
    // One code point per line: exactly the first 4094 are laid out.
    EXPECT_EQ(4094 * 20, font->GetWrappedHeight(text.c_str(), 0, 10, 0, 4));
    std::string withTabs = "a\tb\rc";
    EXPECT_EQ(20, font->GetWrappedHeight(withTabs.c_str(), 0, 30, 0, 0));
}

TEST_F(FontLayout, OutlineWidensTheClip)
{
    auto font = Synthetic();
    font->DrawStringWrapped("abc", 10, 0, 30, 100, 0, -12, 0);
    ASSERT_FALSE(out.quads.empty());
    EXPECT_EQ(10.0f, out.quads[0].dx);
    out.quads.clear();
    font->outline = true;
    font->outlineSize = 1.2f;  // ceil: 2 pixels
    font->DrawStringWrapped("abc", 10, 0, 30, 100, 0, -12, 0);
    ASSERT_FALSE(out.quads.empty());
    EXPECT_EQ(8.0f, out.quads[0].dx);
}

}  // namespace
}  // namespace font_test
