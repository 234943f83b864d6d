// Drawing-context output on the OpenGL back end, read back from the frame:
// solid regions exactly, edges within 2 per channel.

#include "tests/support/gl/GLTestSupport.h"

#include "engine/render/KBatch.h"
#include "engine/render/KGraphic.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/image/ImageFrame.h"
#include "sources/opal/image/RenderTexture.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/GLAppFixture.h"

using namespace gltest;
using Opal::Graphics;
using Opal::RectF;

namespace {

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};
constexpr Rgba kCyan{0, 255, 255, 255};
// Opaque black is also what untouched parts of the frame read back as, so it doubles as the
// background colour in the checks.
constexpr Rgba kBlack{0, 0, 0, 255};

uint32_t Pack(Rgba c)
{
    // Red goes into the lowest byte and alpha into the highest, so kRed packs to 0xFF0000FF. The
    // casts come before the shifts because 255 << 24 does not fit a signed int.
    return static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]) << 16 |
           static_cast<uint32_t>(c[3]) << 24;
}

class GoldenTest : public testsupport::GLAppFixture<> {
protected:
    void TearDown() override
    {
        // The images were made on the fixture's render system, so they have to go before the base
        // class takes that down.
        images.clear();
        GLAppFixture::TearDown();
    }
    // An image whose pixel (x, y) has the colour fn(x, y).
    template <typename Fn>
    Opal::ImageBase* MakeImage(int w, int h, Fn fn)
    {
        auto image = std::make_unique<Opal::ImageBase>(&rs());
        Opal::CountedRef<uint32_t[]> pixels;
        // One value per pixel, row after row, so pixel (x, y) sits at y * w + x.
        pixels.Allocate(static_cast<std::size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<std::size_t>(y * w + x)] = Pack(fn(x, y));
        image->SetBits(pixels, w, h);
        images.push_back(std::move(image));
        return images.back().get();
    }
    // Every pixel centre of the rectangle, shrunk by `margin`, has colour c.
    ::testing::AssertionResult Solid(int x1, int y1, int x2, int y2, Rgba c, int margin = 1)
    {
        // The ranges exclude x2 and y2, and the default margin of 1 leaves out the border pixels,
        // where edges may differ slightly. A rectangle 5 wide is thus tested on 3 columns. One
        // that is 2 wide or less would be tested nowhere and still succeed, so margins need enough
        // room.
        for (int y = y1 + margin; y < y2 - margin; ++y)
            for (int x = x1 + margin; x < x2 - margin; ++x) {
                const Rgba got = readPixel(x, y, kHeight);
                // The comparison is exact; near is called with tolerance 0 only to word the
                // failure message.
                if (got != c)
                    return ::testing::AssertionFailure()
                           << "at (" << x << ", " << y << ") " << near(got, c, 0).message();
            }
        return ::testing::AssertionSuccess();
    }
    std::vector<std::unique_ptr<Opal::ImageBase>> images;
};

}  // namespace

TEST_F(GoldenTest, NineSliceKeepsCornersAndStretchesTheRest)
{
    // Thirds of a 30 × 30 source: red corners, green edges, blue middle.
    Opal::ImageBase* image = MakeImage(30, 30, [](int x, int y) {
        const bool edgeX = x < 10 || x >= 20;
        const bool edgeY = y < 10 || y >= 20;
        return edgeX && edgeY ? kRed : edgeX || edgeY ? kGreen : kBlue;
    });
    Graphics g(true);
    // With linear filtering the colours would blend where two pieces meet, and most of all where
    // the 10 pixel middle is stretched, so exact comparison would fail there.
    g.SetLinearFilter(false);
    // The last rectangle is the middle piece within the source. Corners stay 10 × 10, so in a 200
    // × 100 box the middle grows from 10 × 10 to 180 × 80 and covers x 110..290 and y 110..190.
    g.DrawImageBox(image, RectF(0, 0, 30, 30), RectF(100, 100, 200, 100), RectF(10, 10, 10, 10));
    EXPECT_TRUE(Solid(100, 100, 110, 110, kRed));
    EXPECT_TRUE(Solid(290, 190, 300, 200, kRed));
    EXPECT_TRUE(Solid(110, 100, 290, 110, kGreen));
    EXPECT_TRUE(Solid(100, 110, 110, 190, kGreen));
    EXPECT_TRUE(Solid(110, 110, 290, 190, kBlue));
    // Margin 0 checks right up to the box's left edge, so a box that starts one pixel early is
    // noticed.
    EXPECT_TRUE(Solid(90, 90, 100, 300, kBlack, 0));
    EXPECT_TRUE(near(readPixel(300, 150, kHeight), kBlack));
}

TEST_F(GoldenTest, TiledBoxRepeatsTheMiddlePiece)
{
    // Middle third: left half yellow, right half cyan; the rest red.
    Opal::ImageBase* image = MakeImage(30, 30, [](int x, int y) {
        if (x >= 10 && x < 20 && y >= 10 && y < 20)
            return x < 15 ? kYellow : kCyan;
        return kRed;
    });
    Graphics g(true);
    g.SetLinearFilter(false);
    // No middle piece is passed here; the source is cut into thirds of 10 pixels. The inner area
    // of the 100 × 40 box is 80 × 20, which takes 8 tiles across and 2 down.
    g.DrawImageBoxTiled(image, RectF(0, 0, 30, 30), RectF(400, 100, 100, 40));
    for (int tile = 0; tile < 8; ++tile) {
        // Inner tiles begin after the 10 pixel left border and follow each other every 10 pixels,
        // the left 5 yellow and the right 5 cyan.
        const int x = 410 + tile * 10;
        EXPECT_TRUE(Solid(x, 110, x + 5, 130, kYellow)) << tile;
        EXPECT_TRUE(Solid(x + 5, 110, x + 10, 130, kCyan)) << tile;
    }
    EXPECT_TRUE(Solid(400, 100, 500, 110, kRed));
    EXPECT_TRUE(Solid(400, 130, 500, 140, kRed));
    EXPECT_TRUE(Solid(490, 110, 500, 130, kRed));
    EXPECT_TRUE(near(readPixel(505, 120, kHeight), kBlack));
}

TEST_F(GoldenTest, RotatedFrameIsTurnedBack)
{
    // Stored turned at (8, 4), 20 wide and 40 high in the atlas: quadrants
    // red (top-left), yellow (top-right), green (bottom-left), blue
    // (bottom-right).
    Opal::ImageBase* atlas = MakeImage(64, 64, [](int x, int y) {
        // Coordinates relative to the stored rectangle. Everything outside it is black, so a frame
        // that samples beyond its own area would show up.
        const int ax = x - 8, ay = y - 4;
        if (ax < 0 || ay < 0 || ax >= 20 || ay >= 40)
            return kBlack;
        return ay < 20 ? (ax < 10 ? kRed : kYellow) : (ax < 10 ? kGreen : kBlue);
    });
    // A minimal library that hands out the same atlas for any name. It only points to the image,
    // which the fixture's list keeps alive.
    struct Library : Opal::ImageLibrary {
        Opal::Image* atlas = nullptr;
        KString ResolvePath(const KString& p) override { return p; }
        Opal::SharedItem<Opal::Image> GetImage(const KString&) override { return {atlas, false}; }
    } library;
    library.atlas = atlas;
    Opal::ImageFrame frame(&library);
    frame.atlasName = "atlas";
    // The rectangle gives the size as stored in the atlas. Because the frame is marked as rotated,
    // its width and height are reported the other way round, 40 × 20.
    frame.sourceRect = Opal::RectD(8, 4, 20, 40);
    frame.rotated = true;
    ASSERT_EQ(frame.GetWidth(), 40);
    ASSERT_EQ(frame.GetHeight(), 20);
    Graphics g(true);
    g.SetLinearFilter(false);
    // Tracing corners: frame pixel (0, 0) comes from the stored bottom-left (0, 39), which is
    // green; (0, 19) from (19, 39), blue; and (39, 0) from (0, 0), red.
    g.DrawImage(&frame, 600, 100);
    // The frame's x runs up the stored rectangle, its y runs right along it.
    EXPECT_TRUE(Solid(600, 100, 620, 110, kGreen));
    EXPECT_TRUE(Solid(600, 110, 620, 120, kBlue));
    EXPECT_TRUE(Solid(620, 100, 640, 110, kRed));
    EXPECT_TRUE(Solid(620, 110, 640, 120, kYellow));
}

TEST_F(GoldenTest, RenderTextureDrawsWhatWasRenderedIntoIt)
{
    Opal::RenderTexture texture(&rs());
    ASSERT_TRUE(texture.Create(64, 64));
    EXPECT_TRUE(texture.NeedsRedraw());
    // Asked for before rendering begins, so that the part neither FillRect covers has a known
    // colour. The last check relies on it being black.
    texture.ClearOnNextBegin();
    ASSERT_TRUE(texture.BeginRenderToTarget());
    {
        // The context lives in its own scope so that it is gone before the target is closed.
        Graphics g(true);
        g.SetColor(Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
        g.FillRect(0, 0, 32, 64);
        g.SetColor(Opal::Color(0.0f, 0.0f, 1.0f, 1.0f));
        // Filling only the top 16 rows on the right makes the picture differ from top to bottom,
        // so a texture drawn upside down would fail the blue and black checks.
        g.FillRect(32, 0, 32, 16);
    }
    ASSERT_TRUE(texture.EndRenderToTarget());
    EXPECT_FALSE(texture.NeedsRedraw());
    // Starts the window's frame again after rendering to the texture; what follows is drawn there.
    rs().beginFrame(false);
    Graphics g(true);
    g.SetLinearFilter(false);
    g.DrawImage(&texture, 800, 100);
    EXPECT_TRUE(Solid(800, 100, 832, 164, kRed));
    EXPECT_TRUE(Solid(832, 100, 864, 116, kBlue));
    EXPECT_TRUE(Solid(832, 116, 864, 164, kBlack));
}
