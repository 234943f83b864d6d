/*
 * Checks where text lands, in which colour and with what height, when it is drawn through a
 * drawing context. The synthetic font sends its quads to a recorder, so expected positions follow
 * from counting characters: each is 10 wide and a line is 20 high. The recorder only accumulates,
 * so a test clears the quads between draws it wants to check apart.
 */
#include <gtest/gtest.h>

#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/graphics/Graphics.h"
#include "tests/sources/opal/font/FontTestSupport.h"

namespace font_test {
namespace {

class GraphicsText : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // The pages are needed although only quads are recorded: once page 0 is released the font
        // draws nothing.
        font = Synthetic(true);
        g = std::make_unique<Opal::Graphics>(true);
        g->SetFont(font.get());
        g->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    // The context gets this font as a raw pointer; declared first, the font is destroyed after it.
    std::unique_ptr<Opal::FontRenderer> font;
    std::unique_ptr<Opal::Graphics> g;
};

TEST_F(GraphicsText, LinePlacement)
{
    // A 21-unit text: 2 glyphs of 10 and 1 of spacing.
    font->spacing = 0.5f;
    // Justification 0 centres on x: 100 less half of 21 is 89.5, and the glyph is placed on the
    // whole pixel 90.
    Opal::DrawString(*g, "AB", 100, 0, 0);
    ASSERT_EQ(2u, out.quads.size());
    EXPECT_EQ(90.0f, out.quads[0].dx);

    font->spacing = 0.0f;
    out.quads.clear();
    // Right-aligned in a box 100 wide, the 30 wide text starts at 70, and here the leftmost glyph
    // is queued first.
    Opal::DrawStringInRect(*g, "ABC", 0, 0, 100, 20, 1);
    ASSERT_EQ(3u, out.quads.size());
    EXPECT_EQ(70.0f, out.quads[0].dx);

    out.quads.clear();
    Opal::DrawString(*g, "AB", 50, 0, 1);
    EXPECT_EQ((std::vector<float>{40, 30}), out.Xs()) << "right-aligned, drawn backwards";
    out.quads.clear();
    // 7 is no known justification, and nothing is drawn for it.
    Opal::DrawString(*g, "AB", 50, 0, 7);
    EXPECT_TRUE(out.quads.empty());
}

TEST_F(GraphicsText, WrappedHeights)
{
    // "ab cd" is 50 wide, one more than fits, so it takes two lines of 20. With 55.7 the returned
    // height loses its fraction.
    EXPECT_EQ(40.0f, Opal::DrawStringWrapped(*g, "ab cd", 0, 0, 49, -1, 0, -1));
    EXPECT_EQ(55.0f, Opal::DrawStringWrapped(*g, "ab cd", 0, 0, 49, 55.7f, 0, -1));
    EXPECT_EQ(0.0f, font->GetLineSpacing()) << "restored";
    EXPECT_EQ(60.0f, Opal::DrawColoredStringWrapped(*g, "ab cd ef", 0, 0, 25, -4, -1)) << "spacing -4 becomes 0";
}

TEST_F(GraphicsText, NothingWithoutFontTextOrClip)
{
    // Each row breaks one precondition. The loop puts the font and clip back but not a released
    // page, so the unloaded font has to be the last row.
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"no font", [&] { g->SetFont(nullptr); }},
        {"empty clip", [&] { g->SetClipRect(0, 0, 0, 10); }},
        {"unloaded font", [&] { font->pages[0].Release(); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        out.quads.clear();
        Opal::DrawString(*g, "AB", 0, 0, -1);
        EXPECT_EQ(0.0f, Opal::DrawStringWrapped(*g, "AB", 0, 0, 100, -1, 0, 0)) << c.what;
        EXPECT_EQ(0.0f, Opal::DrawColoredStringWrapped(*g, "AB", 0, 0, 100, 0, 0)) << c.what;
        EXPECT_TRUE(out.quads.empty()) << c.what;
        g->SetFont(font.get());
        g->ClearClipRect();
    }
    // The assignment destroys the old font, so the context must be given the new one before it
    // draws again.
    font = Synthetic(true);
    g->SetFont(font.get());
    Opal::DrawString(*g, "", 0, 0, -1);
    EXPECT_TRUE(out.quads.empty());
    Opal::DrawString(*g, "A", 0, 0, -1);
    EXPECT_EQ(1u, out.quads.size());
}

// Records the colour each glyph run is drawn with.
class ColourOutput : public RecordingOutput {
public:
    // Samples the colour as a page begins, when the run's colour is already set on the picture; -1
    // marks a page without one.
    void BeginPage(const Opal::FontRenderer& f, int page) override
    {
        RecordingOutput::BeginPage(f, page);
        KGraphic* picture = f.GetPagePicture(page);
        colours.push_back(picture != nullptr ? picture->m_color[1] : -1.0f);
    }
    std::vector<float> colours;  // green component
};

TEST_F(GraphicsText, ColouredRunsMultiplyTheBaseColour)
{
    ColourOutput colours;
    font->SetGlyphOutput(&colours);
    g->SetColor(Opal::Color(1.0f, 0.5f, 1.0f, 1.0f));
    // The code takes no width, so B follows at 20. Its green is FF times the base 0.5, thus 0.5;
    // replacing the base colour instead of multiplying would give 1.
    Opal::DrawColoredString(*g, "A^00FF00^B", 10, 0, -1);
    EXPECT_EQ((std::vector<float>{10, 20}), colours.Xs());
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f}), colours.colours);
    EXPECT_EQ(0.5f, g->color.g) << "restored";

    colours.quads.clear();
    Opal::DrawColoredString(*g, "A^00FF00^B", 100, 0, 0);
    EXPECT_EQ((std::vector<float>{90, 100}), colours.Xs());
    colours.quads.clear();
    Opal::DrawColoredString(*g, "A^00FF00^B", 100, 0, 1);
    EXPECT_EQ((std::vector<float>{90, 80}), colours.Xs()) << "runs drawn from the end";
}

TEST(GraphicsTextModes, FontDrawModeTable)
{
    // Modes 0 and 1 swap, 2 to 4 pass unchanged, and values outside the range fall back to 1.
    const int expected[] = {1, 0, 2, 3, 4, 1, 1};
    const int modes[] = {0, 1, 2, 3, 4, 5, -1};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(expected[k], Opal::FontDrawMode(modes[k])) << modes[k];
}

}  // namespace
}  // namespace font_test
