/*
 * Uploads pictures to a mock device and reads back the texels, draw calls, log lines and callbacks
 * that result. Most tests fill a pixel buffer, pass it to makePictureFromArray, and then either
 * look into the texture through piece() or clear the device's record, blit and inspect the
 * recorded draws. The device's capability bits and the static limits of KSplicePacker decide
 * texture sizes and splicing, so they must be set before the upload they are meant to affect. Two
 * tests call copyImage directly to check pixel conversion without a picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "engine/render/KGraphic.h"
#include "engine/render/KSplicePacker.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace {

using mockrender::MockTexture;

// Red goes into the lowest byte and alpha into the highest, so rgba(1, 2, 3, 255) is 0xFF030201.
// Arguments must fit in a byte, because nothing is masked and a larger one would spill into the
// next channel.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

KPixelRef solidPixels(int32_t width, int32_t height, uint32_t value)
{
    KPixelRef pixels;
    pixels.Allocate(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t i = 0; i < width * height; ++i)
        pixels[static_cast<size_t>(i)] = value;
    return pixels;
}

// The fixture is constructed anew for each test, so capabilities and recorded draws do not carry
// over. The limits of KSplicePacker are static and do.
class GraphicTest : public ::testing::Test {
protected:
    MockDevice mock;
    MockTexture* piece(KGraphic& picture, int32_t index)
    {
        // The cast holds because the pictures here are made on the mock device, whose textures are
        // MockTexture. Callers check for null before using a piece that might be missing.
        return static_cast<MockTexture*>(picture.getTexture(index, false));
    }
};

TEST_F(GraphicTest, StateDefaultsClampsAndBlendModes)
{
    KGraphic picture(&mock.device);
    // Each channel is clamped to 0..1 on its own: 1.5 and 2.0 become 1, -0.2 becomes 0 and 0.5
    // passes unchanged.
    picture.setColor(1.5f, -0.2f, 0.5f, 2.0f);
    EXPECT_EQ(picture.m_color[0], 1.0f);
    EXPECT_EQ(picture.m_color[1], 0.0f);
    EXPECT_EQ(picture.m_color[2], 0.5f);
    EXPECT_EQ(picture.m_color[3], 1.0f);

    // Each blend mode selects a pair of source and destination factors. Mode 9 gets the same pair
    // as mode 4, so a number beyond the listed modes still leaves a defined blend state.
    struct Case {
        KBlendMode mode;
        KBlendFactor source, destination;
    } cases[] = {{0, 4, 1}, {1, 4, 5}, {2, 1, 5}, {3, 0, 5}, {4, 0, 9}, {9, 0, 9}};
    for (const Case& c : cases) {
        picture.setBlendMode(c.mode);
        EXPECT_EQ(picture.m_blendSource, c.source) << c.mode;
        EXPECT_EQ(picture.m_blendDestination, c.destination) << c.mode;
    }

    // The scale is held between 1 and 5, so 0.5 rises to 1 and 7 falls to 5.
    picture.setScale(0.5f);
    EXPECT_EQ(picture.getScale(), 1.0f);
    picture.setScale(7.0f);
    EXPECT_EQ(picture.getScale(), 5.0f);
    EXPECT_EQ(picture.getTextureWidth(3), 1.0f);  // missing piece
}

TEST_F(GraphicTest, UploadSizesFollowTheDeviceAndMipmaps)
{
    // Sides of 100 and 60 are rounded up to powers of two, 128 and 64. Without the capability bit,
    // or with mipmaps on, the texture is also made square, which raises the height to 128.
    struct Case {
        const char* what;
        bool npot;
        bool mipmaps;
        float width, height;
    } cases[] = {
        {"square device", false, false, 128, 128},
        {"any-size device", true, false, 128, 64},
        {"mipmaps on any-size device", true, true, 128, 128},
        {"mipmaps on square device", false, true, 128, 128},
    };
    for (const Case& c : cases) {
        mock.device.fields().capabilities = c.npot ? static_cast<uint32_t>(K_CAPS_NPOT_TEXTURES) : 0u;
        KGraphic picture(&mock.device);
        picture.setMipmaps(c.mipmaps);
        ASSERT_TRUE(picture.makePictureFromArray(solidPixels(100, 60, rgba(1, 2, 3, 255)), 100, 60, true, false));
        MockTexture* texture = piece(picture, 0);
        ASSERT_NE(texture, nullptr) << c.what;
        EXPECT_EQ(texture->getWidth(), c.width) << c.what;
        EXPECT_EQ(texture->getHeight(), c.height) << c.what;
        EXPECT_EQ(texture->getMipmaps(), c.mipmaps) << c.what;
        EXPECT_EQ(texture->pixels[0], rgba(1, 2, 3, 255)) << c.what;
        // Column 100 of the first row repeats the picture's last column, so index 101 is the first
        // texel that must be empty.
        EXPECT_EQ(texture->pixels[101], 0u) << c.what;  // padding is transparent
        EXPECT_EQ(picture.getWidth(), 100.0f);
        EXPECT_EQ(picture.getPieceCount(), 1);
    }
    // The picture is uploaded at its size divided by the scale: 256 / 2 = 128.
    KGraphic scaled(&mock.device);
    scaled.setScale(2.0f);
    scaled.makePictureFromArray(solidPixels(256, 256, 0), 256, 256, true, true);
    EXPECT_EQ(scaled.getTextureWidth(0), 128.0f);
}

// A picture smaller than its texture has its last row and column copied
// once more just beyond them (filtered sampling along those edges then reads
// the edge's colour, not the transparent padding); the rest of the padding
// stays transparent, and a side that fills the texture gets nothing beyond.
TEST_F(GraphicTest, APictureSmallerThanItsTextureRepeatsItsLastRowAndColumnOnce)
{
    mock.device.fields().capabilities = static_cast<uint32_t>(K_CAPS_NPOT_TEXTURES);
    struct Case {
        int32_t width, height;
        bool alpha;
    } cases[] = {{100, 60, true}, {100, 60, false}, {64, 40, true}, {40, 64, true}, {64, 64, true}, {1, 1, true}};
    // The cases cover padding on both sides, on one side only (64 x 40 and 40 x 64), on none (64 x
    // 64), and the smallest picture, where one pixel is both last row and last column.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.alpha ? " with alpha" : ""));
        // Every pixel differs, so that a copy of the wrong one shows.
        KPixelRef pixels;
        pixels.Allocate(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                pixels[static_cast<size_t>(y * c.width + x)] = rgba(uint32_t(x), uint32_t(y), 7, 255);
        KGraphic picture(&mock.device);
        ASSERT_TRUE(picture.makePictureFromArray(pixels, c.width, c.height, true, c.alpha));
        MockTexture* texture = piece(picture, 0);
        ASSERT_NE(texture, nullptr);
        const auto w = static_cast<int32_t>(texture->getWidth());
        const auto h = static_cast<int32_t>(texture->getHeight());
        ASSERT_EQ(texture->pixels.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
        int wrong = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Using <= rather than < takes in the one repeated row and column. For 100 x 60,
                // texel (100, 60) must hold pixel (99, 59), while column 101 must be 0. On a side
                // that fills the texture the test holds for every texel.
                const bool repeated = x <= c.width && y <= c.height;
                const uint32_t expected =
                    repeated ? rgba(uint32_t(std::min(x, c.width - 1)), uint32_t(std::min(y, c.height - 1)), 7, 255)
                             : 0u;
                const uint32_t got = texture->pixels[static_cast<size_t>(y * w + x)];
                // The counter rises on each mismatch, but only the first five are printed, so a
                // broken copy does not flood the output.
                if (got != expected && ++wrong <= 5)
                    ADD_FAILURE() << "texel " << x << ", " << y << ": " << std::hex << got << " instead of "
                                  << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A spliced picture gets the same repeat along its outer bottom and right
// edges: in the texture of every piece drawn there, the texel just beyond
// the piece's last row (column) holds the picture's last row (column), and
// the corner texel its last pixel, unless the piece fills its texture to
// that side (clamping then reads the edge itself).
TEST_F(GraphicTest, ASplicedPictureRepeatsItsLastRowAndColumnBeyondThemInEveryPiece)
{
    struct Case {
        int32_t width, height, maxTexture;
        bool npot, nonSquare;
    } cases[] = {{1000, 700, 512, false, false}, {700, 1000, 512, true, true}, {1000, 1000, 512, false, false},
                 {600, 520, 512, true, false},   {300, 200, 128, true, true},  {1500, 600, 1024, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " in textures of " +
                     std::to_string(c.maxTexture) + (c.npot ? ", any size" : "") + (c.nonSquare ? ", not square" : ""));
        // These limits are static and outlive the picture, so they are set anew for each case and
        // put back to 512 and square textures after the loop.
        KSplicePacker::setMaxTextureSize(c.maxTexture, c.maxTexture);
        KSplicePacker::setNonSquareAllowed(c.nonSquare);
        mock.device.fields().capabilities = c.npot ? static_cast<uint32_t>(K_CAPS_NPOT_TEXTURES) : 0u;
        KPixelRef pixels;
        pixels.Allocate(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
        // Coordinates wrap at 256 to fit in a byte, so neighbouring pixels still differ, though
        // pixels 256 apart share a value.
        const auto pixel = [](int32_t x, int32_t y) { return rgba(uint32_t(x % 256), uint32_t(y % 256), 7, 255); };
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                pixels[static_cast<size_t>(y * c.width + x)] = pixel(x, y);
        KGraphic picture(&mock.device);
        ASSERT_TRUE(picture.makePictureFromArray(pixels, c.width, c.height, true, true));
        ASSERT_TRUE(picture.isSpliced());
        // The splices are turned into cells, the rectangles of the picture that are actually
        // drawn. Each cell names its texture, its picture rectangle and where that rectangle
        // starts in the texture.
        KSplice cells[K_MAX_SPLICES];
        const int32_t cellCount = KGraphic::spliceCells(picture.getSpliceCount(), picture.getSplices(), float(c.width),
                                                        float(c.height), cells);
        int wrong = 0;
        int edgeCells = 0;
        // Compares texel (tx, ty) of a piece with picture pixel (x, y). It returns early for a
        // texel outside the texture, since there is no room for a repeat there.
        const auto expect = [&](MockTexture& texture, int32_t tx, int32_t ty, int32_t x, int32_t y) {
            const auto w = static_cast<int32_t>(texture.getWidth());
            const auto h = static_cast<int32_t>(texture.getHeight());
            if (tx >= w || ty >= h)
                return;  // the piece fills its texture to that side
            const uint32_t got = texture.pixels[static_cast<size_t>(ty * w + tx)];
            if (got != pixel(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "texel " << tx << ", " << ty << ": " << std::hex << got << " instead of pixel "
                              << std::dec << x << ", " << y;
        };
        for (int32_t i = 0; i < cellCount; ++i) {
            const KSplice& cell = cells[i];
            const bool bottom = cell.y2 == float(c.height);
            const bool right = cell.x2 == float(c.width);
            // A cell that touches neither the bottom nor the right border of the picture has real
            // neighbouring pixels, not a repeated edge.
            if (!bottom && !right)
                continue;
            ++edgeCells;
            MockTexture* texture = piece(picture, cell.texture);
            ASSERT_NE(texture, nullptr);
            const auto x1 = static_cast<int32_t>(cell.x1);
            const auto y1 = static_cast<int32_t>(cell.y1);
            const auto x2 = static_cast<int32_t>(cell.x2);
            const auto y2 = static_cast<int32_t>(cell.y2);
            // Subtracting the cell's start lets picture coordinates be added directly later. With
            // x1 = 511 and texture start 0 the offset is -511, so picture column 999 is texel 488
            // and its repeat belongs in texel 489.
            const auto tx = static_cast<int32_t>(cell.tx) - x1;  // texture column of picture column 0
            const auto ty = static_cast<int32_t>(cell.ty) - y1;
            if (bottom)
                for (int32_t x = x1; x < x2; ++x)
                    expect(*texture, tx + x, ty + y2, x, y2 - 1);
            if (right)
                for (int32_t y = y1; y < y2; ++y)
                    expect(*texture, tx + x2, ty + y, x2 - 1, y);
            // The two loops above stop before x2 and y2, so the texel diagonally beyond the last
            // pixel needs its own check.
            if (bottom && right)
                expect(*texture, tx + x2, ty + y2, x2 - 1, y2 - 1);
        }
        // Guards against passing without having compared anything: a picture cut into pieces has
        // at least two cells along its bottom and right borders.
        EXPECT_GE(edgeCells, 2);
        EXPECT_EQ(wrong, 0);
    }
    KSplicePacker::setMaxTextureSize(512, 512);
    KSplicePacker::setNonSquareAllowed(false);
}

// A transparent pixel takes the colour of an opaque neighbour but keeps its alpha of 0, so
// filtering near it does not pull in an unrelated colour. The cases fix which neighbour wins when
// several are opaque.
TEST_F(GraphicTest, TransparentPixelsBleedFromNeighboursInOrder)
{
    const uint32_t clear = rgba(9, 9, 9, 0);
    const uint32_t red = rgba(255, 0, 0, 255);
    const uint32_t blue = rgba(0, 0, 255, 255);
    const uint32_t green = rgba(0, 255, 0, 255);
    // 3 x 3 picture, centre transparent; neighbours as the case sets them.
    struct Case {
        const char* what;
        uint32_t above, below, left, right, aboveLeft;
        int32_t format;
        uint32_t expected;
    } cases[] = {
        {"below wins", blue, red, green, green, green, K_COPY_RGBA_BLEED, rgba(255, 0, 0, 0)},
        {"above next", blue, clear, green, clear, clear, K_COPY_RGBA_BLEED, rgba(0, 0, 255, 0)},
        {"above-left before left", clear, clear, green, clear, blue, K_COPY_RGBA_BLEED, rgba(0, 0, 255, 0)},
        {"left last but one", clear, clear, green, red, clear, K_COPY_RGBA_BLEED, rgba(0, 255, 0, 0)},
        {"swapped red and blue", blue, red, clear, clear, clear, K_COPY_BGRA_BLEED, rgba(0, 0, 255, 0)},
        {"no bleeding in format 4", blue, red, clear, clear, clear, K_COPY_RGBA, clear},
        {"nothing opaque", clear, clear, clear, clear, clear, K_COPY_RGBA_BLEED, clear},
    };
    for (const Case& c : cases) {
        // The row-by-row layout puts the tested pixel at index 4. The above-right, below-left and
        // below-right neighbours stay transparent in each case, so they cannot decide the result.
        const uint32_t source[9] = {c.aboveLeft, c.above, clear, c.left, clear, c.right, clear, c.below, clear};
        uint32_t out[9] = {};
        // The 12 is the length of an output row in bytes, three texels of four bytes each.
        ASSERT_TRUE(copyImage(source, 3, 3, out, 12, c.format, 0, 0, 3, 3, 0, 0));
        EXPECT_EQ(out[4], c.expected) << c.what;
    }
}

TEST_F(GraphicTest, SixteenBitFormatsAndBadFormats)
{
    const uint32_t source[1] = {rgba(0xF0, 0x80, 0x10, 0xFF)};
    // Each channel keeps its top bits. With 4 bits, alpha FF, red F0, green 80 and blue 10 become
    // F, F, 8, 1, hence 0xFF81. With 5 bits, red, green and blue become 0x1E, 0x10 and 0x02; in
    // 565 green keeps 6 bits and becomes 0x20.
    struct Case {
        int32_t format;
        uint16_t expected;
    } cases[] = {
        {K_COPY_ARGB4444_BLEED, 0xFF81},
        {K_COPY_ARGB1555_BLEED, static_cast<uint16_t>(0x8000 | (0x1E << 10) | (0x10 << 5) | 0x02)},
        {K_COPY_RGB565, static_cast<uint16_t>((0x1E << 11) | (0x20 << 5) | 0x02)},
        {K_COPY_XRGB1555, static_cast<uint16_t>((0x1E << 10) | (0x10 << 5) | 0x02)},
    };
    for (const Case& c : cases) {
        uint16_t out = 0;
        ASSERT_TRUE(copyImage(source, 1, 1, &out, 2, c.format, 0, 0, 1, 1, 0, 0));
        EXPECT_EQ(out, c.expected) << c.format;
    }
    LogCapture log;
    uint32_t out = 0;
    // An unknown format is refused with a false result and a log line that names the number.
    EXPECT_FALSE(copyImage(source, 1, 1, &out, 4, 9, 0, 0, 1, 1, 0, 0));
    EXPECT_TRUE(log.contains("KGraphics: unsupported texture format 9 for copyImage, ERROR"));
}

TEST_F(GraphicTest, BlitQuadDrawsSixVerticesWithThePositionConvention)
{
    KGraphic picture(&mock.device);
    picture.makePictureFromArray(solidPixels(64, 32, 0), 64, 32, true, true);
    picture.setColor(1, 0.5f, 0.25f, 1);
    mock.device.clearRecord();
    // The first eight numbers are the corners in picture pixels and the last eight the corners on
    // the screen, both in the same order around the quad.
    picture.blitQuad(0, 0, 64, 0, 64, 32, 0, 32, 10, 20, 74, 20, 74, 52, 10, 52);
    ASSERT_EQ(mock.device.draws.size(), 1u);
    const auto& v = mock.device.draws[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    const float o = KRenderSystem::pixelOffset;
    // Screen positions get the pixel offset on both axes, and y is then negated, so 20 becomes
    // -(20 + o).
    EXPECT_FLOAT_EQ(v[0].x, 10 + o);
    EXPECT_FLOAT_EQ(v[0].y, -(20 + o));
    EXPECT_FLOAT_EQ(v[2].x, 10 + o);  // (c0, c1, c3)
    // Corner c3 lies at picture row 32, the full height of the texture, so its v is 1. Vertex 4 is
    // c2, at column 64, where u reaches 1.
    EXPECT_FLOAT_EQ(v[2].v, 1.0f);
    EXPECT_FLOAT_EQ(v[4].u, 1.0f);  // (c1, c2, c3)
    EXPECT_FLOAT_EQ(v[4].g, 0.5f);
    EXPECT_EQ(mock.device.draws[0].texture, picture.getTexture(0, false));

    // The single draw already recorded has to stay the only one, which shows that the triangle was
    // not passed to the device.
    mock.device.deviceLost = true;
    picture.blitTriangle(0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1);
    EXPECT_EQ(mock.device.draws.size(), 1u);  // skipped while the device is lost
}

TEST_F(GraphicTest, SplicedPictureUploadsPiecesAndDrawsOneGeometryPerTouchedCell)
{
    // With 512 x 512 textures a picture of 1000 x 700 needs two pieces across and two down.
    KSplicePacker::setMaxTextureSize(512, 512);
    KSplicePacker::setNonSquareAllowed(false);
    mock.device.fields().capabilities = 0;
    KGraphic picture(&mock.device);
    KPixelRef pixels = solidPixels(1000, 700, rgba(10, 20, 30, 255));
    // One pixel at column 900, row 600 differs from the rest, so its place in the piece can be
    // checked. Relative to the piece's start at 511 it lands at column 389, row 89.
    pixels[static_cast<size_t>(600 * 1000 + 900)] = rgba(1, 2, 3, 255);
    ASSERT_TRUE(picture.makePictureFromArray(pixels, 1000, 700, true, true));
    ASSERT_TRUE(picture.isSpliced());
    EXPECT_EQ(picture.getPieceCount(), 4);
    // Piece {511, 511, 1000, 700} lives in texture 0 at (0, 0).
    MockTexture* corner = piece(picture, 0);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->getWidth(), 512.0f);
    EXPECT_EQ(corner->pixels[static_cast<size_t>((600 - 511) * 512 + (900 - 511))], rgba(1, 2, 3, 255));

    mock.device.clearRecord();
    picture.blitQuad(20, 20, 100, 20, 100, 100, 20, 100, 0, 0, 80, 0, 80, 80, 0, 80);
    ASSERT_EQ(mock.device.draws.size(), 1u);  // wholly inside one piece
    EXPECT_EQ(mock.device.draws[0].texture, picture.getTexture(3, false));
    // Drawing from texture 3 must not leave the picture's current texture index changed.
    EXPECT_EQ(picture.m_currentTextureIndex, 0);

    mock.device.clearRecord();
    picture.blitQuad(0, 0, 1000, 0, 1000, 700, 0, 700, 0, 0, 1000, 0, 1000, 700, 0, 700);
    EXPECT_EQ(mock.device.draws.size(), 4u);
    // The triangles' areas, each half the absolute cross product of two sides, are added up. A gap
    // between cells would make the sum fall short of 700000 and an overlap would raise it. The
    // tolerance of 1 allows for float rounding.
    float area = 0;
    for (const auto& draw : mock.device.draws)
        for (size_t t = 0; t + 2 < draw.vertices.size(); t += 3) {
            const auto& a = draw.vertices[t];
            const auto& b = draw.vertices[t + 1];
            const auto& c = draw.vertices[t + 2];
            area += 0.5f * std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
        }
    EXPECT_NEAR(area, 1000.0f * 700.0f, 1.0f);
}

TEST_F(GraphicTest, RenderTargetsAndContentLoss)
{
    KGraphic target(&mock.device);
    // A picture that is no render target has no content to lose. Once it becomes one it counts as
    // lost until something has been drawn into it, which a begin and end pair settles.
    EXPECT_FALSE(target.isContentLost());
    ASSERT_TRUE(target.makeRenderTarget(256, 128, true, true, false));
    EXPECT_TRUE(target.isRenderTarget());
    EXPECT_TRUE(target.isContentLost());
    target.setClearOnBegin();
    target.beginRenderToTarget();
    MockTexture* texture = piece(target, 0);
    EXPECT_EQ(texture->begins, 1);
    target.endRenderToTarget();
    EXPECT_FALSE(target.isContentLost());
    EXPECT_EQ(target.getWidth(), 0.0f);  // the picture's size is not changed

    // Without capability bits the device cannot supply this target, and the caller learns it from
    // the false result.
    mock.device.fields().capabilities = 0;
    KGraphic refused(&mock.device);
    EXPECT_FALSE(refused.makeRenderTarget(64, 64, true, true, false));
}

// The user pointer must point to an int that outlives the picture's uploads. A plain int is enough
// here because uploads and checks run on one thread.
void countUpload(void* user)
{
    ++*static_cast<int*>(user);
}

// A lost device never presents from inside an upload: the upload fails and
// keeps its pixels until it can be retried.
TEST_F(GraphicTest, UploadOnALostDeviceFailsWithoutPresentingAndKeepsThePixels)
{
    KGraphic picture(&mock.device);
    int callbacks = 0;
    picture.setUploadCallback(countUpload, &callbacks);
    KPixelRef pixels = solidPixels(8, 8, rgba(5, 6, 7, 255));
    mock.device.deviceLost = true;
    {
        LogCapture log;
        EXPECT_FALSE(picture.makePictureFromArray(pixels, 8, 8, true, false));
        EXPECT_TRUE(log.contains("KGraphic::makePictureFromArray Device lost, waiting for reset"));
        EXPECT_TRUE(log.contains("KGraphic::makePictureFromArray Device lost, COULD NOT RESET."));
    }
    EXPECT_EQ(mock.device.flips, 0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(picture.hasPendingUpload());
    // The buffer is shared, not copied: one reference belongs to the test and one to the pending
    // upload.
    EXPECT_EQ(pixels.UseCount(), 2);
    pixels.Reset();  // the caller lets go; the pending upload keeps the pixels

    // A retry on a device that is still lost fails without dropping the pixels, so the next retry
    // can succeed.
    EXPECT_FALSE(picture.retryPendingUpload());
    mock.device.deviceLost = false;
    EXPECT_TRUE(picture.retryPendingUpload());
    EXPECT_FALSE(picture.hasPendingUpload());
    // The callback counts finished uploads, so the failed attempt and the failed retry left it at
    // 0.
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(piece(picture, 0)->pixels[0], rgba(5, 6, 7, 255));
}

}  // namespace

// The owner changes the callback while another thread uploads (a recorded
// frame replayed elsewhere): every upload calls exactly one whole callback
// pair, and the thread sanitizer sees no race.
TEST_F(GraphicTest, UploadCallbackChangesWhileAnotherThreadUploads)
{
    KGraphic picture(&mock.device);
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    const auto count = [](void* user) { ++*static_cast<std::atomic<int>*>(user); };
    // Set before the thread starts, so even the first upload finds a callback. Both pairs share
    // one function and differ only in the counter they point to, which is atomic because two
    // threads use it.
    picture.setUploadCallback(count, &first);
    constexpr int kUploads = 200;
    KPixelRef pixels = solidPixels(4, 4, rgba(1, 2, 3, 255));
    std::atomic<bool> done{false};
    std::thread uploader([&] {
        for (int i = 0; i < kUploads; ++i)
            (void)picture.makePictureFromArray(pixels, 4, 4, true, false);
        done = true;
    });
    // The callback is swapped as fast as possible until the uploader reports that it is done,
    // alternating between the counters.
    for (int i = 0; !done; ++i)
        picture.setUploadCallback(count, i % 2 == 0 ? &second : &first);
    uploader.join();
    // After the join both counters are final. Which one an upload reached depends on timing, but
    // the sum must be 200: less means a missed callback, more a doubled one.
    EXPECT_EQ(first + second, kUploads);
}
