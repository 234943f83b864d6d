// A text baked from DejaVu Sans and drawn through the drawing context on the
// OpenGL back end: its ink lies where the glyph records put it.

#include "tests/support/gl/GLTestSupport.h"

#include <algorithm>
#include <climits>

#include "engine/files/KResource.h"
#include "engine/render/KBatch.h"
#include "engine/render/KSplicePacker.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/GLAppFixture.h"

using namespace gltest;

namespace {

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

struct Box {
    int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;  // inclusive
};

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
    g._FlushImageBatch();

    // Where the records say the ink goes: both glyph boxes.
    const Opal::FontGlyph* h = font->FindGlyph('H');
    ASSERT_NE(nullptr, h);
    Box expected;
    float pen = x;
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
    glReadPixels(rx, kHeight - ry - rh, rw, rh, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    Box ink;
    for (int row = 0; row < rh; ++row) {
        for (int col = 0; col < rw; ++col) {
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
        pen += static_cast<float>(glyph->x_offset + glyph->advance) + font->spacing;
        if (*p == ' ')
            continue;
        SCOPED_TRACE(std::string(1, *p));
        const int w = glyph->sx2 - glyph->sx1 + 1, h = glyph->sy2 - glyph->sy1 + 1;
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(dx, kHeight - dy - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int inked = 0;
        for (int i = 0; i < w * h; ++i)
            inked += pixels[static_cast<std::size_t>(i * 4)] >= 128 ? 1 : 0;
        const double share = static_cast<double>(inked) / (w * h);
        EXPECT_GT(share, 0.15);
        EXPECT_LT(share, 0.9);
    }
}
