/*
 * Draws short strings with a synthetic font and checks the quads it emits, its measurements, its
 * character checks and the shader it sets up. Its glyphs advance by 10 and out records the quads,
 * so positions can be worked out by hand. Tests that compare several drawings clear the recorded
 * quads in between. Where the manager's batch matters, the glyph output is set to null and the
 * device's draw calls are counted instead.
 */
#include <gtest/gtest.h>

#include "engine/render/KShaderProgram.h"
#include "sources/opal/font/CheckChars.h"
#include "sources/opal/graphics/Graphics.h"
#include "tests/sources/opal/font/FontTestSupport.h"

namespace font_test {
namespace {

class FontRendering : public FontTest {};

TEST_F(FontRendering, DrawStringRoundsXNotY)
{
    auto font = Synthetic();
    // Halves round upwards, as floor(x + 0.5) does: 10.5 gives 11 and -0.5 gives 0, where
    // std::round would give -1.
    struct Case {
        float x;
        float dx;
    } cases[] = {{10.5f, 11.0f}, {10.49f, 10.0f}, {-0.5f, 0.0f}, {3.0f, 3.0f}};
    for (const Case& c : cases) {
        out.quads.clear();
        font->DrawString("A", c.x, 0.25f);
        ASSERT_EQ(1u, out.quads.size());
        EXPECT_EQ(c.dx, out.quads[0].dx) << c.x;
        EXPECT_EQ(4.25f, out.quads[0].dy);
        EXPECT_EQ(8.0f, out.quads[0].sx2 - out.quads[0].sx1) << "sx2 is inclusive";
    }
}

TEST_F(FontRendering, MissingCodePointsTakeNoWidth)
{
    auto font = Synthetic();
    EXPECT_EQ(0.0f, font->CharWidth(0));
    EXPECT_EQ(0.0f, font->CharWidth(0x0416));
    // The literal is split because \x96 directly followed by B would be read as one longer hex
    // escape.
    EXPECT_EQ(20.0f, font->StringWidth("A\xD0\x96"
                                       "B"));
    font->DrawString(
        "A\xD0\x96"
        "B",
        0, 0);
    EXPECT_EQ((std::vector<float>{0, 10}), out.Xs());
    font->spacing = 1.5f;
    // Spacing is added after the last character too: 2 × (10 + 1.5) = 23. A missing character gets
    // neither advance nor spacing.
    EXPECT_EQ(23.0f, font->StringWidth("AB"));
    EXPECT_EQ(0.0f, font->StringWidth("\xD0\x96"));
}

TEST_F(FontRendering, LineHeightAndMaxLineWidth)
{
    auto font = Synthetic();
    font->height = 20;
    // Taller than the font's own 20, so the line height grows to 24; with no glyphs left it is 0
    // whatever height says.
    font->glyphs[0].height = 24;
    EXPECT_EQ(24, font->GetLineHeight());
    font->glyphs.clear();
    EXPECT_EQ(0, font->GetLineHeight());
    auto f = Synthetic();
    EXPECT_EQ(50.0f, f->GetMaxLineWidth("abcd\nabcdefg", 50));
    EXPECT_EQ(70.0f, f->GetMaxLineWidth("abcd\nabcdefg", 100));
    EXPECT_EQ(0.0f, f->GetMaxLineWidth("", 100));
}

TEST_F(FontRendering, OneRunPerPageChange)
{
    auto font = Synthetic();
    font->DrawString("AAZZA", 0, 0);
    // Z lies on another page than A, so the runs are AA, ZZ and A.
    EXPECT_EQ(3, out.begins);
    EXPECT_EQ(3, out.ends);
    EXPECT_EQ(5u, out.quads.size());

    // The same through the manager's batch: one draw call per page run.
    auto real = Synthetic(true);
    real->SetGlyphOutput(nullptr);
    ASSERT_TRUE(real->IsLoaded());
    device.draws.clear();
    real->DrawString("AAZZA", 0, 0);
    EXPECT_EQ(3u, device.draws.size());
}

TEST_F(FontRendering, DrawStringRightEndsWhereDrawStringStarts)
{
    auto font = Synthetic();
    font->DrawString("ABC", 5, 0);
    const std::vector<float> left = out.Xs();
    out.quads.clear();
    font->DrawStringRight("ABC", 5 + font->StringWidth("ABC"), 0);
    std::vector<float> right = out.Xs();
    // DrawStringRight emits the last character first: 25, 15, 5 against 5, 15, 25.
    std::reverse(right.begin(), right.end());
    EXPECT_EQ(left, right);
}

TEST_F(FontRendering, DrawStringClippedCutsSourceRectangles)
{
    auto font = Synthetic();
    // Box 5..25 with the pen at 0: A is cut on the left, C on the right, D
    // starts at x2.
    font->DrawStringClipped("ABCD", 5, 0, 25, 100, -5, 0);
    // The pen starts at 5 - 5 = 0, so the glyphs begin at 0, 10, 20 and 30. A's source span of 8
    // loses 5 and keeps 3; C keeps 5, from 20 to 25.
    ASSERT_EQ(3u, out.quads.size());
    EXPECT_EQ(5.0f, out.quads[0].dx);
    EXPECT_EQ(3.0f, out.quads[0].sx2 - out.quads[0].sx1);
    EXPECT_EQ(10.0f, out.quads[1].dx);
    EXPECT_EQ(20.0f, out.quads[2].dx);
    EXPECT_EQ(5.0f, out.quads[2].sx2 - out.quads[2].sx1);

    out.quads.clear();
    font->DrawStringClipped("ABC", 0, 10, 100, 5, 0, 0);  // y2 above y1
    for (const Quad& q : out.quads)
        EXPECT_LE(q.dy + (q.sy2 - q.sy1), 10.0f);
}

TEST_F(FontRendering, CloneSharesPagesAndSettings)
{
    auto font = Synthetic(true);
    font->SetLineSpacing(3);
    font->SetDrawMode(0);
    // Clone hands over a new object that the caller must delete, hence the unique_ptr; the page
    // images stay shared between both fonts.
    std::unique_ptr<Opal::Font> clone(font->Clone());
    EXPECT_EQ(font->pages[0].Get(), clone->pages[0].Get());
    EXPECT_EQ(3.0f, clone->GetLineSpacing());
    EXPECT_EQ(0, static_cast<Opal::FontRenderer*>(clone.get())->GetDrawMode());
    EXPECT_TRUE(clone->IsLoaded());
}

TEST_F(FontRendering, CheckChars)
{
    auto font = Synthetic(true);
    // A null font passes, and so does an unloaded one at the end: without glyphs there is nothing
    // to check against.
    EXPECT_TRUE(Opal::CheckChars(nullptr, {0x416}, true));
    EXPECT_TRUE(Opal::CheckChars(font.get(), {'\t', '\n', '\r', 7, 11, 12, 'A'}, false));
    EXPECT_FALSE(Opal::CheckChars(font.get(), {0x417, 'A', 0x416}, false));
    EXPECT_EQ(std::string::npos, log().find("missing"));
    EXPECT_FALSE(Opal::CheckChars(font.get(), {0x417, 'A', 0x416}, true));
    EXPECT_NE(std::string::npos, log().find("Opal::CheckChars : missing : 1046 (0x416)"));
    EXPECT_NE(std::string::npos, log().find("Opal::CheckChars : missing : 1047 (0x417)"));
    auto unloaded = Synthetic(false);
    EXPECT_TRUE(Opal::CheckChars(unloaded.get(), {0x416}, false));
}

}  // namespace
}  // namespace font_test

namespace font_test {
namespace {

TEST_F(FontRendering, DistanceFieldSetUp)
{
    const std::string shader = "fx,dfSmoothing,dfOutlineColor,dfOutlineEdgeCenter,dfShadowBlur,dfCustom";
    files_test::writeFile(m_game + "/" + shader, "x");
    auto font = Synthetic(true);
    font->effects = true;
    font->outline = true;
    font->spread = 4.0f;
    font->shaderPath = shader;
    // The part before the dot does not count towards the uniform's name, so dfCustom is set to 3.
    font->shaderScript = "a.dfCustom = 3; b = 2";
    Opal::Graphics g(true);
    font->BeginDraw(g);
    ASSERT_EQ(1, g.shaderCount);
    KShaderProgram* program = font->GetShaderProgram();
    ASSERT_NE(nullptr, program);
    EXPECT_FLOAT_EQ(0.12f, program->findUniform("dfSmoothing").value.f[0]);          // 0.24 / (4 × 0.5)
    EXPECT_FLOAT_EQ(0.22f, program->findUniform("dfOutlineEdgeCenter").value.f[0]);  // 0.5 − min(0.3, 0.28)
    EXPECT_FLOAT_EQ(3.0f, program->findUniform("dfCustom").value.f[0]);
    EXPECT_FALSE(program->findUniform("dfShadowBlur").set) << "no shadow";
    font->EndDraw(g);
    EXPECT_EQ(0, g.shaderCount);

    auto missing = Synthetic(true);
    missing->effects = true;
    missing->shaderPath = "no-such-shader";
    missing->BeginDraw(g);
    // With no shader to be found, BeginDraw itself switches effects off on the font and leaves the
    // shader count of g alone.
    EXPECT_FALSE(missing->effects) << "drawn plainly from then on";
    EXPECT_EQ(0, g.shaderCount);
}

}  // namespace
}  // namespace font_test
