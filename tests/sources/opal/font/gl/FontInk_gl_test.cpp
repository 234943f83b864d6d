// A text baked from DejaVu Sans and drawn through the drawing context on the
// OpenGL back end: its ink lies where the glyph records put it, and pages that
// keep the coverage only draw the same pixels as pages in RGBA.

#include "tests/support/gl/GLTestSupport.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/KResource.h"
#include "engine/render/KBatch.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KSplicePacker.h"
#include "engine/render/gl/KTextureGL.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/GLAppFixture.h"

using namespace gltest;

namespace {

// The font manager is created after the GL application and the resource layer are up, and released
// before either is taken down. Fonts are locals of the test bodies, so they are gone before the
// manager is.
class FontInk : public testsupport::GLAppFixture<> {
protected:
    void SetUp() override
    {
        GLAppFixture::SetUp();
        KResource::initialize();
        manager = std::make_unique<Opal::FontManager>();
    }
    void TearDown() override
    {
        manager.reset();
        KResource::cleanup();
        GLAppFixture::TearDown();
    }
    std::unique_ptr<Opal::FontManager> manager;
};

// Starts inside out, so the first pixel added sets all four sides through min and max. An x1 still
// at INT_MAX means nothing was added.
struct Box {
    int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;  // inclusive
};

// The internal format of a font page's texture (0 without one).
GLint PageFormat(Opal::FontRenderer& font, int page)
{
    KGraphic* picture = font.GetPagePicture(page);
    // The cast yields null both for a missing texture and for one of another type, so either case
    // ends in 0.
    auto* texture = picture != nullptr ? dynamic_cast<KTextureGL*>(picture->getTexture(0, false)) : nullptr;
    return texture != nullptr ? texture->getInternalFormat() : 0;
}

}  // namespace

TEST_F(FontInk, DrawnTextInkMatchesGlyphRecords)
{
    std::unique_ptr<Opal::FontRenderer> font(
        manager->CreateFontRenderer("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24));
    ASSERT_TRUE(font->IsLoaded());
    font->SetSmoothing(false);
    Opal::Graphics g(true);
    g.SetFont(font.get());
    g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
    const float x = 100.0f, y = 200.0f;
    Opal::DrawString(g, "HH", x, y, -1);
    // Glyphs are collected in a batch; without the flush the read-back below could miss them.
    g._FlushImageBatch();

    // Where the records say the ink goes: both glyph boxes.
    const Opal::FontGlyph* h = font->FindGlyph('H');
    ASSERT_NE(nullptr, h);
    Box expected;
    float pen = x;
    // Follows the pen as the drawing does: the position is rounded for each glyph while the pen
    // keeps its fraction, so rounding errors do not add up. The record's right and bottom edges
    // are inclusive, so x2 is dx plus the plain difference.
    for (int k = 0; k < 2; ++k) {
        const int dx = static_cast<int>(Opal::RoundGlyphPosition(pen + static_cast<float>(h->x_offset)));
        expected.x1 = std::min(expected.x1, dx);
        expected.x2 = std::max(expected.x2, dx + (h->sx2 - h->sx1));
        expected.y1 = static_cast<int>(y) + h->y_offset;
        expected.y2 = expected.y1 + (h->sy2 - h->sy1);
        pen += static_cast<float>(h->x_offset + h->advance) + font->spacing;
    }

    // The ink read back from the frame.
    const int rx = 60, ry = 150, rw = 200, rh = 120;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(rw * rh * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL counts rows from the bottom, so the region's lower edge is passed as the start. For
    // the same reason py is flipped below: row 0 is y 269 and row 119 is y 150.
    glReadPixels(rx, kHeight - ry - rh, rw, rh, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    Box ink;
    for (int row = 0; row < rh; ++row) {
        for (int col = 0; col < rw; ++col) {
            // The text is white, so red alone tells ink from ground. Edge pixels under half
            // strength are not counted, which the tolerance of 2 allows for.
            if (pixels[static_cast<std::size_t>((row * rw + col) * 4)] < 128)
                continue;
            const int px = rx + col;
            const int py = ry + (rh - 1 - row);
            ink.x1 = std::min(ink.x1, px);
            ink.x2 = std::max(ink.x2, px);
            ink.y1 = std::min(ink.y1, py);
            ink.y2 = std::max(ink.y2, py);
        }
    }
    // Has to stop the test here: with an empty box the subtraction for upperY would overflow.
    ASSERT_NE(INT_MAX, ink.x1) << "nothing drawn";
    EXPECT_NEAR(expected.x1, ink.x1, 2);
    EXPECT_NEAR(expected.x2, ink.x2, 2);
    EXPECT_NEAR(expected.y1, ink.y1, 2);
    EXPECT_NEAR(expected.y2, ink.y2, 2);
    // Between the two stems of an H, above the bar, there is no ink.
    const int upperY = ink.y1 + (ink.y2 - ink.y1) / 4;
    const int gapX = expected.x1 + (h->sx2 - h->sx1) / 2;
    EXPECT_LT(readPixel(gapX, upperY, kHeight)[0], 128);
}

TEST_F(FontInk, LargeBoldTextDrawsEveryGlyphFromItsPage)
{
    // A bold 44 font bakes onto a 1024 x 1024 page, larger than the splicer's
    // limit before a window has told it the device's (512): the page must
    // still be one texture, as the glyph batch samples only that.
    KSplicePacker::setMaxTextureSize(512, 512);
    std::unique_ptr<Opal::FontRenderer> font(
        manager->CreateFontRenderer("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 44));
    ASSERT_TRUE(font->IsLoaded());
    // Guards the premise: a page that fits within 512 would never meet the limit, and the test
    // would prove nothing.
    ASSERT_GT(font->pages[0]->GetWidth(), 512.0f);
    font->SetSmoothing(false);
    Opal::Graphics g(true);
    g.SetFont(font.get());
    g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
    const char* text = "Veltra MNOPQRSTUV";
    const float x = 20.0f, y = 100.0f;
    Opal::DrawString(g, text, x, y, -1);
    g._FlushImageBatch();

    // Every glyph's box holds some ink and some background: a glyph read
    // from the wrong place comes out empty or as a filled box.
    float pen = x;
    for (const char* p = text; *p != 0; ++p) {
        const Opal::FontGlyph* glyph = font->FindGlyph(static_cast<unsigned char>(*p));
        ASSERT_NE(nullptr, glyph);
        const int dx = static_cast<int>(Opal::RoundGlyphPosition(pen + static_cast<float>(glyph->x_offset)));
        const int dy = static_cast<int>(y) + glyph->y_offset;
        // Advanced before the space is skipped, since a space leaves no ink but still moves the
        // glyphs after it.
        pen += static_cast<float>(glyph->x_offset + glyph->advance) + font->spacing;
        if (*p == ' ')
            continue;
        SCOPED_TRACE(std::string(1, *p));
        // Both edges are inclusive, hence the + 1: a box from 0 to 7 is 8 pixels wide.
        const int w = glyph->sx2 - glyph->sx1 + 1, h = glyph->sy2 - glyph->sy1 + 1;
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(dx, kHeight - dy - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int inked = 0;
        for (int i = 0; i < w * h; ++i)
            inked += pixels[static_cast<std::size_t>(i * 4)] >= 128 ? 1 : 0;
        // An empty box gives 0 and a solid one 1; a real letter has to fall between the two
        // bounds.
        const double share = static_cast<double>(inked) / (w * h);
        EXPECT_GT(share, 0.15);
        EXPECT_LT(share, 0.9);
    }
}

TEST_F(FontInk, CoveragePagesDrawTheSamePixelsAsRGBAPages)
{
    // Without this capability both bakes would give RGBA pages and the comparison would be of like
    // with like; the restore further down would also switch on something the device never had.
    ASSERT_TRUE(rs().isCapable(K_CAPS_COVERAGE_TEXTURES)) << "the test's context offers GL_R8 and the swizzle";
    struct Case {
        const char* name;
        const char* file;
        int size;
        bool smooth;
        int drawMode;  // of the drawing context: 0 alpha, 1 additive
        Opal::Color color;
        float x, y, scale;
    };
    // The rows vary what could make the two page formats part ways: fractional positions, scaling
    // up and down, filtering on and off, translucent colours and additive blending.
    const Case cases[] = {
        {"plain", "DejaVuSans.ttf", 18, true, 0, Opal::Color(1.0f, 1.0f, 1.0f, 1.0f), 40.0f, 60.0f, 1.0f},
        {"coloured, half-pixel", "DejaVuSans.ttf", 28, true, 0, Opal::Color(0.9f, 0.3f, 0.1f, 0.8f), 40.5f, 60.25f,
         1.0f},
        {"scaled up, filtered", "DejaVuSans-Bold.ttf", 44, true, 0, Opal::Color(0.2f, 0.8f, 0.4f, 1.0f), 30.3f, 40.7f,
         1.37f},
        {"scaled down", "DejaVuSans-Bold.ttf", 44, true, 0, Opal::Color(1.0f, 1.0f, 1.0f, 0.6f), 30.0f, 40.0f, 0.61f},
        {"additive", "DejaVuSans.ttf", 28, true, 1, Opal::Color(0.5f, 0.7f, 1.0f, 0.9f), 35.6f, 50.4f, 1.2f},
        {"unfiltered", "DejaVuSans.ttf", 18, false, 0, Opal::Color(1.0f, 1.0f, 0.0f, 1.0f), 40.5f, 60.5f, 1.5f},
    };
    const char* text = "Veltra Ag@ 1 0% Full, Play!";
    const int rw = 900, rh = 160;
    // The text on a coloured ground, read back.
    const auto draw = [&](Opal::FontRenderer& font, const Case& c) {
        rs().beginFrame(true);
        fillRect(rs(), 0, 0, rw, rh, {40, 90, 160, 255});
        font.SetSmoothing(c.smooth);
        Opal::Graphics g(true);
        g.SetFont(&font);
        g.SetColor(c.color);
        g.SetDrawMode(c.drawMode);
        g.PushTransform(Opal::Transform(c.x, c.y, c.scale, c.scale));
        Opal::DrawString(g, text, 0.0f, 0.0f, -1);
        g.PopTransform();
        g._FlushImageBatch();
        std::vector<unsigned char> pixels(static_cast<std::size_t>(rw * rh * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, kHeight - rh, rw, rh, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + c.file;
        std::unique_ptr<Opal::FontRenderer> coverage(manager->CreateFontRenderer(path.c_str(), c.size));
        ASSERT_TRUE(coverage->IsLoaded());
        EXPECT_EQ(PageFormat(*coverage, 0), GL_R8);
        const std::vector<unsigned char> expectedInk = draw(*coverage, c);

        // The same font baked again on a device without coverage textures.
        coverage.reset();
        manager.reset();
        manager = std::make_unique<Opal::FontManager>();
        // Cleared before the font is created, as the page format is settled during the bake.
        rs().fields().capabilities &= ~K_CAPS_COVERAGE_TEXTURES;
        std::unique_ptr<Opal::FontRenderer> rgba(manager->CreateFontRenderer(path.c_str(), c.size));
        // Results are only collected while the capability is off. A failing ASSERT leaves the test
        // at once, so asserting before the bit is restored would leave it cleared.
        const bool loaded = rgba->IsLoaded();
        const GLint rgbaFormat = PageFormat(*rgba, 0);
        const std::vector<unsigned char> rgbaInk = draw(*rgba, c);
        rs().fields().capabilities |= K_CAPS_COVERAGE_TEXTURES;
        ASSERT_TRUE(loaded);
        EXPECT_EQ(rgbaFormat, GL_RGBA8);

        std::size_t differing = 0, inked = 0;
        // Steps over four bytes per pixel. All four must match, while a pixel counts as inked when
        // its red or blue departs from the ground's 40 and 160.
        for (std::size_t i = 0; i < rgbaInk.size(); i += 4) {
            differing += std::memcmp(&rgbaInk[i], &expectedInk[i], 4) != 0 ? 1 : 0;
            inked += (rgbaInk[i] != 40 || rgbaInk[i + 2] != 160) ? 1 : 0;
        }
        // Two frames without text would be equal as well, so a minimum of ink is required first.
        EXPECT_GT(inked, 500u) << "the text was drawn";
        EXPECT_EQ(differing, 0u);
        rgba.reset();
        // The next case bakes its coverage pages with a manager that has seen no RGBA font.
        manager.reset();
        manager = std::make_unique<Opal::FontManager>();
    }
}
