/*
 * Exercises image drawing against a mock device that records its draws, and checks the vertices,
 * texture coordinates and draw counts that arrive. A test builds images with MakeImage, draws them
 * through a Graphics and reads device.draws. That list grows from call to call, so tests that loop
 * over cases clear it first, and quads drawn in a batch are counted after the outermost EndBatch,
 * which hands over the pending run. The later tests compare whole recorded draws, since prepared
 * and queued images must give the same bytes as DrawImage. One test puts a recorder in front of
 * its own mock back end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/KDeferredRenderer.h"

#include "sources/opal/graphics/PreparedQueue.h"
#include "sources/opal/image/ImageFrame.h"
#include "tests/sources/opal/graphics/GraphicsTestSupport.h"

using namespace graphics_test;
using Opal::Graphics;
using Opal::ImageVertex;
using Opal::RectF;

namespace {

class ImageDrawTest : public GraphicsTest {};

// Answers each lookup with the one image it was given, whatever the key, and returns paths
// unchanged, so an ImageFrame can find its atlas without any files. It keeps a plain pointer, so
// the image must live at least as long as the library is used.
class OneImageLibrary : public Opal::ImageLibrary {
public:
    explicit OneImageLibrary(Opal::Image* image) : image(image) {}
    KString ResolvePath(const KString& path) override { return path; }
    Opal::SharedItem<Opal::Image> GetImage(const KString&) override
    {
        return Opal::SharedItem<Opal::Image>(image, false);
    }
    Opal::Image* image;
};

// The distinct values of a coordinate over a draw's vertices.
std::set<float> Distinct(const mockrender::MockDraw& draw, bool xs)
{
    std::set<float> values;
    // Vertices hold y negated, so it is turned back here into the downward y that the draw calls
    // take. The set compares floats exactly: two corners that should share an edge but differ by
    // rounding would show up as an extra value.
    for (const KBatchVertex& v : draw.vertices)
        values.insert(xs ? v.x : -v.y);
    return values;
}

}  // namespace

TEST_F(ImageDrawTest, CentredImageOfOddSize)
{
    // Centring an odd size moves the image by whole pixels: half of 5 counts as 2 and half of 3 as
    // 1, so the corner for (10, 10) is (8, 9) and the far edges are 8 + 5 = 13 and 9 + 3 = 12.
    // Without the rounding the left edge would be 7.5.
    Opal::ImageBase* image = MakeImage(5, 3);
    Graphics g(true);
    g.DrawImage(image, 10, 10, true);
    ASSERT_EQ(device.draws.size(), 1u);
    const DrawBounds b = Bounds(device.draws[0]);
    EXPECT_EQ(b.x0, 8.0f);
    EXPECT_EQ(b.x1, 13.0f);
    EXPECT_EQ(b.y0, 9.0f);
    EXPECT_EQ(b.y1, 12.0f);
    g.DrawImage(image, 10, 10, false);
    EXPECT_EQ(Bounds(device.draws[1]).x0, 10.0f);
    // A null image is accepted and adds no draw, so the count stays at the two made above.
    g.DrawImage(nullptr, 0, 0);
    EXPECT_EQ(device.draws.size(), 2u);
}

TEST_F(ImageDrawTest, ClampCutsSourceRectanglesRepeatKeepsThem)
{
    // The source rectangle is 42 wide on an image of 32. Wrap mode 0 cuts both the quad and its
    // texels to 32; modes 1 and 2 keep 42, so u runs past the edge to 42 / 32 = 1.3125 and the
    // texture repeats.
    struct Case {
        int wrap;
        float width;
    } cases[] = {{0, 32.0f}, {1, 42.0f}, {2, 42.0f}};
    for (const Case& c : cases) {
        Opal::ImageBase* image = MakeImage(32, 32);
        image->SetWrapMode(c.wrap);
        device.draws.clear();
        Graphics g(true);
        g.DrawImageRect(image, 0, 0, RectF(0, 0, 42, 8));
        ASSERT_EQ(device.draws.size(), 1u);
        // Passing the image size makes the bounds come back in texels, so u can be compared with
        // the same width as the quad on screen.
        const DrawBounds b = Bounds(device.draws[0], 32, 32);
        EXPECT_EQ(b.x1 - b.x0, c.width) << c.wrap;
        EXPECT_NEAR(b.u1, c.width, 1e-4) << c.wrap;
    }
}

TEST_F(ImageDrawTest, CelsWrapAroundTheCount)
{
    // Three columns in 96 pixels give cels 32 wide. Cel 7 wraps to 7 % 3 = 1, the second column,
    // which covers texels 32 to 64.
    Opal::ImageBase* image = MakeImage(96, 32);
    image->SetCols(3);
    image->SetCelCount(3);
    Graphics g(true);
    g.DrawImageCel(image, 0, 0, 7);
    ASSERT_EQ(device.draws.size(), 1u);
    KGraphic* picture = image->GetKGraphic();
    // Texture coordinates are fractions of the texture, so the texture's own size is asked for
    // instead of taking it to be that of the image.
    const DrawBounds b = Bounds(device.draws[0], picture->getTextureWidth(0), picture->getTextureHeight(0));
    EXPECT_NEAR(b.u0, 32.0f, 1e-4);
    EXPECT_NEAR(b.u1, 64.0f, 1e-4);
}

TEST_F(ImageDrawTest, StretchedScaledAndSized)
{
    Opal::ImageBase* image = MakeImage(16, 8);
    Graphics g(true);
    // The four calls state the size in different ways: the first two by a target rectangle, the
    // third by factors (16 × 3 = 48 wide, 8 × 1 = 8 high) and the last by the final width and
    // height. The tables below follow this order.
    g.DrawImageStretched(image, RectF(0, 0, 16, 8), RectF(4, 4, 16, 8));
    g.DrawImageStretched(image, RectF(0, 0, 16, 8), RectF(0, 0, 32, 4));
    g.DrawImageScaled(image, 0, 0, 3, 1);
    g.DrawImageSized(image, 0, 0, 8, 16);
    ASSERT_EQ(device.draws.size(), 4u);
    const float widths[] = {16, 32, 48, 8};
    const float heights[] = {8, 4, 8, 16};
    for (int k = 0; k < 4; ++k) {
        const DrawBounds b = Bounds(device.draws[k]);
        EXPECT_NEAR(b.x1 - b.x0, widths[k], 1e-4) << k;
        EXPECT_NEAR(b.y1 - b.y0, heights[k], 1e-4) << k;
    }
}

TEST_F(ImageDrawTest, BatchRunsJoinAndEnd)
{
    Opal::ImageBase* image = MakeImage(8, 8);
    Opal::ImageBase* other = MakeImage(8, 8);
    // Each case draws two quads with one action between them. One draw means the second quad
    // joined the run of the first; two mean the action ended that run.
    struct Case {
        const char* name;
        // The second image is passed by reference so that a case can swap it before it is drawn.
        // The lambdas must capture nothing, or they would not convert to this plain function
        // pointer.
        void (*between)(Graphics&, Opal::Image*& second, Opal::Image* other);
        std::size_t draws;
    } cases[] = {
        {"same image, same state", [](Graphics&, Opal::Image*&, Opal::Image*) {}, 1},
        {"colour change, colourise off",
         [](Graphics& g, Opal::Image*&, Opal::Image*) { g.SetColor(Opal::Color(1.0f, 0.0f, 0.0f, 1.0f)); }, 1},
        {"transform change (moved on the processor)",
         [](Graphics& g, Opal::Image*&, Opal::Image*) { g.PushTransform(Opal::Transform(1, 0)); }, 1},
        {"clip change below 0.01", [](Graphics& g, Opal::Image*&, Opal::Image*) { g.SetClipRect(0.001f, 0, -1, -1); },
         1},
        {"clip change", [](Graphics& g, Opal::Image*&, Opal::Image*) { g.SetClipRect(0, 0, 100, 100); }, 2},
        {"blend change", [](Graphics& g, Opal::Image*&, Opal::Image*) { g.SetDrawMode(1); }, 2},
        {"filter change", [](Graphics& g, Opal::Image*&, Opal::Image*) { g.SetLinearFilter(false); }, 2},
        {"other image", [](Graphics&, Opal::Image*& second, Opal::Image* o) { second = o; }, 2},
        {"shader change", [](Graphics& g, Opal::Image*&, Opal::Image*) { g.PushShader(nullptr); }, 2},
        {"state saved and restored",
         [](Graphics& g, Opal::Image*&, Opal::Image*) {
             // Nothing changes between the save and the restore, so the state at the second quad
             // equals that of the run and the two still join.
             g.PushState();
             g.PopState();
         },
         1},
        {"a second stage bound and restored",
         [](Graphics& g, Opal::Image*&, Opal::Image*) {
             // Here the state is also back as it was when the second quad is drawn, but binding
             // another stage on the way is enough to end the run, hence two draws.
             g.PushState();
             g.SetTextureState(g.GetOwnPicture(), 1);
             g.PopState();
         },
         2},
    };
    for (const Case& c : cases) {
        device.draws.clear();
        Graphics g(true);
        // Every second stage starts known as unbound.
        g.PushState();
        g.PopState();
        g.BeginBatch();
        Opal::Image* second = image;
        g.DrawImage(image, 0, 0);
        c.between(g, second, other);
        g.DrawImage(second, 10, 0);
        // This holds in the cases with two draws as well: the action ended the first run, and the
        // second quad then opened a run of its own that waits for EndBatch.
        EXPECT_TRUE(g.HasBatchRun()) << c.name;
        g.EndBatch();
        EXPECT_FALSE(g.HasBatchRun()) << c.name;
        EXPECT_EQ(device.draws.size(), c.draws) << c.name;
    }
}

// A clip equal to the run's joins it even where "near" cannot tell, as with
// an unbounded clip (infinite sides).
TEST_F(ImageDrawTest, AnEqualClipJoinsTheRunEvenWhenUnbounded)
{
    Opal::ImageBase* image = MakeImage(8, 8);
    const float unbounded = std::numeric_limits<float>::infinity();
    // For infinite sides the difference of two equal clips is infinity minus infinity, which is
    // NaN, and a comparison of NaN with a tolerance is false. Only a test for equality lets the
    // second quad join. The finite sides check that large ordinary values join too.
    const float sides[] = {100.0f, 1e9f, unbounded};
    for (float side : sides) {
        device.draws.clear();
        Graphics g(true);
        g.SetClipRect(0, 0, side, side);
        g.BeginBatch();
        g.DrawImage(image, 0, 0);
        g.SetClipRect(0, 0, side, side);
        g.DrawImage(image, 10, 0);
        g.EndBatch();
        EXPECT_EQ(device.draws.size(), 1u) << side;
    }
}

// Quads under different transforms join one run: each is moved on the
// processor as the device's world matrix would have moved it, and the run
// draws under the identity.
TEST_F(ImageDrawTest, QuadsUnderOtherTransformsJoinOneRunMovedOnTheProcessor)
{
    Opal::ImageBase* image = MakeImage(8, 8);
    Graphics g(true);
    g.BeginBatch();
    // Each quad gets its own transform, moving it by (0, 0), (100, 50) and (200, 100), and the
    // transform is popped before the next is pushed so that they do not add up.
    for (int k = 0; k < 3; ++k) {
        g.PushTransform(Opal::Transform(100.0f * static_cast<float>(k), 50.0f * static_cast<float>(k)));
        g.DrawImage(image, 1.0f, 2.0f);
        g.PopTransform();
    }
    g.EndBatch();
    ASSERT_EQ(device.draws.size(), 1u);
    // Three quads of two triangles each, with no shared vertices: 3 × 6 = 18.
    ASSERT_EQ(device.draws[0].vertices.size(), 18u);
    EXPECT_TRUE(Opal::Matrix4() == device.lastMatrix[K_MATRIX_WORLD]);
    const float o = KRenderSystem::pixelOffset;
    std::set<float> xs;
    std::set<float> ys;
    for (int k = 0; k < 3; ++k)
        for (float d : {0.0f, 8.0f}) {
            // The quad drawn at (1, 2) is 8 wide and high, so for k = 2 its x edges are 201 and
            // 209 and its y edges 102 and 110. The pixel offset is added to both because the sets
            // are compared exactly.
            xs.insert(100.0f * static_cast<float>(k) + 1.0f + d + o);
            ys.insert(50.0f * static_cast<float>(k) + 2.0f + d + o);
        }
    EXPECT_EQ(Distinct(device.draws[0], true), xs);
    EXPECT_EQ(Distinct(device.draws[0], false), ys);
}

TEST_F(ImageDrawTest, BatchRunDrawsWithItsOwnStateWhenOtherDrawingCameBetween)
{
    // Another context draws under another transform between the run's quads
    // or after its last one; the run's quads still reach the device under
    // the run's transform and clip, a run of one quad included.
    Opal::ImageBase* image = MakeImage(8, 8);
    Opal::ImageBase* other = MakeImage(8, 8);
    // A run of one quad is tried apart from a longer one, since both must carry their own state to
    // the device.
    for (int quadsBefore : {1, 2}) {
        SCOPED_TRACE(quadsBefore);
        device.draws.clear();
        Graphics g(true);
        Graphics elsewhere(true);
        elsewhere.PushTransform(Opal::Transform(100.0f, 50.0f));
        g.BeginBatch();
        for (int k = 0; k < quadsBefore; ++k)
            g.DrawImage(image, static_cast<float>(k) * 10.0f, 0);
        elsewhere.DrawImage(other, 0, 0);  // not batched: drawn at once
        g.EndBatch();
        ASSERT_EQ(device.draws.size(), 2u);
        EXPECT_TRUE(Opal::Matrix4() == device.lastMatrix[K_MATRIX_WORLD])
            << "the run's quads were drawn under the other context's transform";
        // Neither context clips: the run's quads are drawn unclipped too.
        std::string lastClip;
        // The log keeps calls in order, so the last match is the clip in force at the end.
        // Searching backwards from position 0 matches only calls that start with this name.
        for (const std::string& call : device.calls)
            if (call.rfind("setClipRect", 0) == 0)
                lastClip = call;
        EXPECT_EQ(lastClip, "setClipRect 0 0 0 0 0");
    }
}

TEST_F(ImageDrawTest, NestedBatchesFlushAtTheOutermostEnd)
{
    Opal::ImageBase* image = MakeImage(8, 8);
    Graphics g(true);
    g.BeginBatch();
    g.BeginBatch();
    g.DrawImage(image, 0, 0);
    g.DrawImage(image, 0, 0);
    g.EndBatch();
    // The inner EndBatch only lowers the depth, so both quads are still held back. The outer one
    // sends them as a single draw of 2 × 2 = 4 triangles.
    EXPECT_TRUE(device.draws.empty());
    g.EndBatch();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].primitiveCount, 4);
    g.EndBatch();  // at depth 0: nothing
    EXPECT_EQ(g.GetBatchDepth(), 0);
}

TEST_F(ImageDrawTest, SplicedPicturesNeverJoin)
{
    Opal::ImageBase* big = MakeImage(3000, 4);  // wider than the 2048 texture limit
    ASSERT_TRUE(big->GetKGraphic()->isSpliced());
    Graphics g(true);
    g.BeginBatch();
    g.DrawImage(big, 0, 0);
    EXPECT_FALSE(g.HasBatchRun());
    const std::size_t afterFirst = device.draws.size();
    EXPECT_GE(afterFirst, 2u);  // drawn at once, piece by piece
    g.DrawImage(big, 0, 10);
    // The second image gives as many pieces as the first and joins none of them. As nothing was
    // left pending, the EndBatch that follows adds no draw.
    EXPECT_EQ(device.draws.size(), afterFirst * 2);
    g.EndBatch();
    EXPECT_EQ(device.draws.size(), afterFirst * 2);
}

TEST_F(ImageDrawTest, NineSliceSplitsByTheCentreRectangle)
{
    Opal::ImageBase* image = MakeImage(100, 60);
    struct Case {
        // The centre can be given in three ways: empty, which stands for the default of 0.33, as
        // fractions of the cel, or in pixels. In pixels, {10, 5, 80, 50} leaves a right column of
        // 100 - 90 = 10 and a bottom row of 60 - 55 = 5, so the inner edges are at 190 and 95.
        RectF centre;
        std::set<float> xs, ys;
    } cases[] = {
        // 0.33 of the cel: L = W = 33, T = H = 19.8; right column 34, bottom row 20.4.
        {{0, 0, 0, 0}, {0, 33, 166, 200}, {0, 19, 79, 100}},
        // Fractions of the cel: L = 25, W = 50, T = 15, H = 30.
        {{0.25f, 0.25f, 0.5f, 0.5f}, {0, 25, 175, 200}, {0, 15, 85, 100}},
        {{10, 5, 80, 50}, {0, 10, 190, 200}, {0, 5, 95, 100}},
    };
    for (const Case& c : cases) {
        device.draws.clear();
        Graphics g(true);
        // Corners keep their source size while the middle stretches, and cuts land on whole
        // pixels. In the first case the top cut at 19.8 becomes 19, and the bottom one at 100 -
        // 20.4 = 79.6 becomes 79.
        g.DrawImageBox(image, RectF(0, 0, 100, 60), RectF(0, 0, 200, 100), c.centre);
        ASSERT_EQ(device.draws.size(), 1u);
        // Nine pieces of two triangles each, sent as one draw although the test opens no batch.
        EXPECT_EQ(device.draws[0].primitiveCount, 18);
        EXPECT_EQ(Distinct(device.draws[0], true), c.xs) << c.centre.x;
        EXPECT_EQ(Distinct(device.draws[0], false), c.ys) << c.centre.x;
    }
    Graphics g(true);
    device.draws.clear();
    // Two separate reasons to draw nothing: a source rectangle without width, and then a clip
    // without width over a good source. One check at the end covers both.
    g.DrawImageBox(image, RectF(0, 0, 0, 60), RectF(0, 0, 200, 100), RectF());
    g.SetClipRect(0, 0, 0, 10);
    g.DrawImageBox(image, RectF(0, 0, 100, 60), RectF(0, 0, 200, 100), RectF());
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(ImageDrawTest, TiledBoxCountsItsPieces)
{
    Opal::ImageBase* image = MakeImage(30, 30);
    image->SetWrapMode(1);  // keeps every piece as computed
    Graphics g(true);
    g.BeginBatch();
    g.DrawImageBoxTiled(image, RectF(0, 0, 30, 30), RectF(0, 0, 100, 40));
    g.EndBatch();
    // The 55 pieces stay well below the 500 quads a batch holds, so they fit in one draw.
    ASSERT_EQ(device.draws.size(), 1u);
    // nx = 9 and ny = 3: 27 middle pieces, 2 × 3 side pieces, 2 × 9 top and
    // bottom pieces and 4 corners, two triangles each.
    EXPECT_EQ(device.draws[0].primitiveCount, (27 + 6 + 18 + 4) * 2);
    // However the tiles divide, the outer edges must fall on the target rectangle itself, at 0 and
    // 100 across and at 40 below.
    const DrawBounds b = Bounds(device.draws[0]);
    EXPECT_EQ(b.x0, 0.0f);
    EXPECT_EQ(b.x1, 100.0f);
    EXPECT_EQ(b.y1, 40.0f);
}

TEST_F(ImageDrawTest, QuadListsSkipTransparentItems)
{
    Opal::ImageBase* image = MakeImage(8, 8);
    // Corners go round from the top left, and the texels start at 0 whatever x is, so each quad
    // shows the same 8 × 8 texels at its own place.
    auto quad = [](uint32_t colour, float x) {
        std::vector<ImageVertex> v(4);
        const float xs[4] = {x, x + 8, x + 8, x}, ys[4] = {0, 0, 8, 8};
        for (int k = 0; k < 4; ++k)
            v[k] = ImageVertex{xs[k], ys[k], xs[k] - x, ys[k], colour};
        return v;
    };
    Graphics g(true);
    // The top byte of the colour is alpha, so 0x00FFFFFF is white but fully transparent, and the
    // whole list is skipped.
    std::vector<ImageVertex> transparent = quad(0x00FFFFFF, 0);
    g.DrawImageQuads(image, transparent.data(), 1);
    EXPECT_TRUE(device.draws.empty());

    g.SetColorizeImages(true);
    g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 0.5f));
    std::vector<ImageVertex> two = quad(0xFFFFFFFF, 0);
    const std::vector<ImageVertex> second = quad(0x00FFFFFF, 20);
    // Only the second quad is transparent. The one left gives two triangles, and with colourising
    // on its alpha is 1.0 × 0.5 = 0.5.
    two.insert(two.end(), second.begin(), second.end());
    g.DrawImageQuads(image, two.data(), 2);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].primitiveCount, 2);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[0].a, 0.5f);

    // The first three vertices make an opaque green triangle and the last three a transparent one.
    // Two triangles go in and one is drawn. Colourising is switched off first, so the vertex
    // colours arrive unchanged.
    std::vector<ImageVertex> triangles(6);
    for (int k = 0; k < 6; ++k)
        triangles[k] = ImageVertex{static_cast<float>(k), 0, 0, 0, k < 3 ? 0xFF00FF00u : 0x00000000u};
    g.SetColorizeImages(false);
    g.DrawImageTriangles(image, triangles.data(), 2);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[1].primitiveCount, 1);
    EXPECT_EQ(device.draws[1].vertices[0].g, 1.0f);
    EXPECT_EQ(device.draws[1].vertices[0].r, 0.0f);
}

TEST_F(ImageDrawTest, AtlasFramesDrawFromTheirPlaceInTheAtlas)
{
    Opal::ImageBase* atlas = MakeImage(128, 128);
    OneImageLibrary library(atlas);
    struct Case {
        bool rotated;
        float retina;
        float width, height;   // on screen
        float u0, v0, u1, v1;  // texels
        float firstU, firstV;  // texel of the top-left corner
    } cases[] = {
        {false, 1.0f, 64, 32, 10, 20, 74, 52, 10, 20},
        {false, 2.0f, 32, 16, 10, 20, 74, 52, 10, 20},
        // Stored turned (32 wide, 64 high in the atlas): the frame is 64 wide
        // and 32 high on screen; its top-left corner sits at the bottom-left
        // of the stored rectangle.
        {true, 1.0f, 64, 32, 10, 20, 42, 84, 10, 84},
    };
    for (const Case& c : cases) {
        device.draws.clear();
        Opal::ImageFrame frame(&library);
        frame.atlasName = "atlas";
        // The rectangle is x, y, width and height as stored in the atlas, so a turned frame swaps
        // its sides: 32 × 64 at (10, 20) covers texels 10 to 42 and 20 to 84. The retina scale
        // divides only the size on screen, 64 / 2 = 32, and not the texels.
        frame.sourceRect = c.rotated ? Opal::RectD(10, 20, 32, 64) : Opal::RectD(10, 20, 64, 32);
        frame.rotated = c.rotated;
        frame.retinaScale = c.retina;
        Graphics g(true);
        g.DrawImage(&frame, 0, 0);
        ASSERT_EQ(device.draws.size(), 1u);
        const DrawBounds b = Bounds(device.draws[0], 128, 128);
        EXPECT_NEAR(b.x1 - b.x0, c.width, 1e-4);
        EXPECT_NEAR(b.y1 - b.y0, c.height, 1e-4);
        EXPECT_NEAR(b.u0, c.u0, 1e-3);
        EXPECT_NEAR(b.v0, c.v0, 1e-3);
        EXPECT_NEAR(b.u1, c.u1, 1e-3);
        EXPECT_NEAR(b.v1, c.v1, 1e-3);
        const KBatchVertex& first = device.draws[0].vertices[0];  // the top-left corner
        EXPECT_EQ(first.x, 0.0f);
        EXPECT_EQ(first.y, 0.0f);
        EXPECT_NEAR(first.u * 128, c.firstU, 1e-3);
        EXPECT_NEAR(first.v * 128, c.firstV, 1e-3);
    }
}

TEST_F(ImageDrawTest, ZeroClipSuppressesImageDraws)
{
    Opal::ImageBase* image = MakeImage(8, 8);
    Graphics g(true);
    g.SetClipRect(10, 10, 0, 50);
    g.DrawImage(image, 0, 0);
    g.DrawImageBoxTiled(image, RectF(0, 0, 8, 8), RectF(0, 0, 40, 40));
    // The vertices are opaque, so the clip and not transparency is what stops these two calls. The
    // triangle call reads the first three of the four.
    std::vector<ImageVertex> quad(4, ImageVertex{0, 0, 0, 0, 0xFFFFFFFF});
    g.DrawImageQuads(image, quad.data(), 1);
    g.DrawImageTriangles(image, quad.data(), 1);
    EXPECT_TRUE(device.draws.empty());
    // A negative width is not an empty clip, so the same image is drawn again under it.
    g.SetClipRect(10, 10, -1, 50);
    g.DrawImage(image, 0, 0);
    EXPECT_EQ(device.draws.size(), 1u);
}

TEST_F(ImageDrawTest, FrameRecordedThroughTheRecorderReachesTheBackEnd)
{
    device.cleanup();  // the vertex cache is process-wide: the recorder's back end sets it up anew
    auto* backEnd = new mockrender::MockRenderSystem;  // owned by the recorder
    KDeferredRenderer recorder(backEnd);
    recorder.fields().backBufferWidth = 1024;
    recorder.fields().backBufferHeight = 768;
    ASSERT_TRUE(recorder.createGameWindow());
    // Both the application and the batch must point at the recorder, or part of the drawing would
    // go straight to the device and miss the recording.
    app.renderSystem = &recorder;
    KBatch::setRenderSystem(&recorder);
    // Declared after the recorder it is built on, so it is destroyed before it.
    Opal::ImageBase image(&recorder);
    Opal::CountedRef<uint32_t[]> pixels;
    pixels.Allocate(16 * 16);
    std::fill(pixels.Get(), pixels.Get() + 256, 0xFFFFFFFFu);
    image.SetBits(pixels, 16, 16);

    // Runs one frame in a fixed order: the back end's draws are cleared before the update, so what
    // is found afterwards came from this frame's replay alone.
    auto frame = [&](const std::function<void()>& update) {
        recorder.flushDynamicGeometry();
        backEnd->draws.clear();
        update();
        recorder.replay(false);
        recorder.flipBackBuffer();
        recorder.discardFrame();
    };
    Graphics g(true);
    frame([&] {
        g.BeginBatch();
        for (int k = 0; k < 10; ++k)
            g.DrawImage(&image, static_cast<float>(k * 16), 0);
        g.EndBatch();
        g.SetColor(Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
        g.FillRect(0, 20, 100, 10);
    });
    // What was recorded above is replayed during the next frame. This empty one clears the list,
    // records nothing, and still ends with the two draws checked below.
    frame([] {});
    ASSERT_EQ(backEnd->draws.size(), 2u);
    // Ten quads joined in one draw give 20 triangles. The last starts at 9 × 16 = 144 and ends at
    // 160. The rectangle comes second, so the order of drawing survives the recording.
    EXPECT_EQ(backEnd->draws[0].primitiveCount, 20);
    EXPECT_EQ(Bounds(backEnd->draws[0]).x1, 160.0f);
    EXPECT_EQ(backEnd->draws[1].primitiveType, K_PRIMITIVE_TRIANGLE_STRIP);
    // The recorder ends with this test, so the batch must not go on pointing at it.
    KBatch::setRenderSystem(&device);
}

// A prepared image draws what DrawImage draws: the same draws with the same
// vertices, bit for bit, for plain images and atlas frames (a turned frame
// included), centred or not, in and out of a batch, under a colour and a
// transform moved on the processor, and an empty clip draws nothing. So do
// placings queued and drawn in one call, under a scale too (a turn draws at
// once), where another picture breaks their run.
TEST_F(ImageDrawTest, APreparedImageDrawsWhatDrawImageDraws)
{
    Opal::ImageBase* atlas = MakeImage(128, 128);
    OneImageLibrary library(atlas);
    auto makeFrame = [&](Opal::RectD place, bool rotated, float retina) {
        auto frame = std::make_unique<Opal::ImageFrame>(&library);
        frame->atlasName = "atlas";
        frame->sourceRect = place;
        frame->rotated = rotated;
        frame->retinaScale = retina;
        return frame;
    };
    // Odd sizes make centring meet half pixels. The turned frame is stored 31 × 63 and so shows as
    // 63 × 31, the same size as the flat one.
    const auto flat = makeFrame(Opal::RectD(10, 20, 63, 31), false, 1.0f);
    const auto turned = makeFrame(Opal::RectD(10, 20, 31, 63), true, 1.0f);
    const auto retina = makeFrame(Opal::RectD(10, 20, 64, 32), false, 2.0f);
    const struct {
        const char* name;
        Opal::Image* image;
    } images[] = {{"odd plain image", MakeImage(5, 3)},
                  {"atlas frame", flat.get()},
                  {"turned atlas frame", turned.get()},
                  {"retina atlas frame", retina.get()},
                  {"none", nullptr}};
    Opal::Image* other = MakeImage(7, 9);
    const struct {
        const char* name;
        bool batch;
        void (*setUp)(Graphics&);
    } contexts[] = {
        {"alone", false, [](Graphics&) {}},
        {"batched", true, [](Graphics&) {}},
        {"colourised under a transform", true,
         [](Graphics& g) {
             g.SetColorizeImages(true);
             g.SetColor(Opal::Color(0.5f, 0.25f, 1.0f, 0.75f));
             Opal::Transform t(3.5f, -2.0f);
             t.Scale(1.5f, 2.0f);
             g.PushTransform(t);
         }},
        {"empty clip", true, [](Graphics& g) { g.SetClipRect(0, 0, 0, 10); }},
    };
    for (const auto& image : images) {
        for (const auto& context : contexts) {
            for (const bool centre : {false, true}) {
                SCOPED_TRACE(std::string(image.name) + ", " + context.name + (centre ? ", centred" : ""));
                // The image at five points, another picture's between the
                // first two, each under no transform, a scale (upright) or a
                // turn (drawn at once by the queue): drawn by the image draws,
                // prepared one by one, and through a queue of placings.
                const float xs[] = {10.0f, 30.25f, -7.5f, 40.0f, 52.5f};
                Opal::Transform scaled;
                // Upright includes mirrored: the negative y scale turns the image over but keeps
                // its sides parallel to the axes.
                scaled.Scale(1.5f, -0.5f);
                Opal::Transform turned;
                turned.RotateRadFast(0.3f);
                const Opal::Transform* transforms[] = {nullptr, &scaled, &turned};
                for (const Opal::Transform* t : transforms) {
                    std::vector<mockrender::MockDraw> drawn[3];
                    // Way 0 draws the images directly and is the reference, way 1 draws prepared
                    // images and way 2 queues them. Each way starts with an empty list and a new
                    // context, so no state carries over.
                    for (const int way : {0, 1, 2}) {
                        device.draws.clear();
                        Graphics g(true);
                        context.setUp(g);
                        if (context.batch)
                            g.BeginBatch();
                        // Prepared after setUp, when the colour, transform and clip of the context
                        // are already in place.
                        const Opal::PreparedImage quad = g.PrepareImage(image.image, centre);
                        const Opal::PreparedImage between = g.PrepareImage(other, centre);
                        Opal::PreparedQueue queue;
                        for (std::size_t k = 0; k < std::size(xs); ++k) {
                            Opal::Image* drawnImage = k == 1 ? other : image.image;
                            const Opal::PreparedImage& prepared = k == 1 ? between : quad;
                            if (way == 0 && t != nullptr)
                                g.DrawImageTransformed(drawnImage, *t, xs[k], 12.5f, centre);
                            else if (way == 0)
                                g.DrawImage(drawnImage, xs[k], 12.5f, centre);
                            else if (way == 1 && t == nullptr)
                                g.DrawPreparedImage(prepared, xs[k], 12.5f);
                            else if (way == 2 && t != nullptr)
                                queue.Add(g, prepared, *t, xs[k], 12.5f);
                            else if (way == 2)
                                queue.Add(g, prepared, xs[k], 12.5f);
                        }
                        // Must come before EndBatch, so that queued placings still go into the
                        // open batch. In the other two ways the queue is empty here.
                        queue.Flush(g);
                        if (context.batch)
                            g.EndBatch();
                        drawn[way] = device.draws;
                    }
                    for (const int way : {1, 2}) {
                        // Prepared images are drawn one by one only without a transform, so way 1
                        // has nothing to compare in the other cases.
                        if (way == 1 && t != nullptr)
                            continue;
                        SCOPED_TRACE(way == 1       ? "prepared"
                                     : t == nullptr ? "queued"
                                     : t == &scaled ? "queued, scaled"
                                                    : "queued, turned");
                        ASSERT_EQ(drawn[0].size(), drawn[way].size());
                        for (std::size_t d = 0; d < drawn[0].size(); ++d) {
                            const std::vector<KBatchVertex>& a = drawn[0][d].vertices;
                            const std::vector<KBatchVertex>& b = drawn[way][d].vertices;
                            ASSERT_EQ(a.size(), b.size());
                            // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 are
                            // equal as numbers but differ here.
                            EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(KBatchVertex)));
                            EXPECT_EQ(drawn[0][d].texture, drawn[way][d].texture);
                        }
                    }
                }
            }
        }
    }
}

// Queued placings that fill the batch several times over (it holds 500
// quads) go on in new draws of the same picture exactly as DrawImage's quads
// do.
TEST_F(ImageDrawTest, PlacingsBeyondTheBatchDrawWhatDrawImageDraws)
{
    Opal::Image* image = MakeImage(6, 4);
    std::vector<mockrender::MockDraw> drawn[2];
    for (const bool placed : {false, true}) {
        device.draws.clear();
        Graphics g(true);
        Opal::Transform t(1.5f, 2.0f);
        t.Scale(2.0f, 0.5f);
        g.PushTransform(t);
        g.BeginBatch();
        const Opal::PreparedImage quad = g.PrepareImage(image, true);
        Opal::PreparedQueue queue;
        for (int k = 0; k < 1234; ++k) {
            // Lays the images out in rows of 37. The integer division gives the row: k = 40 is
            // column 3 of row 1, at (9.75, 2.5).
            const float x = float(k % 37) * 3.25f;
            const float y = float(k / 37) * 2.5f;
            if (placed)
                queue.Add(g, quad, x, y);
            else
                g.DrawImage(image, x, y, true);
        }
        queue.Flush(g);
        g.EndBatch();
        drawn[placed ? 1 : 0] = device.draws;
    }
    // 1234 quads fill the batch twice and leave 234 for a third draw.
    ASSERT_EQ(drawn[0].size(), 3u);
    ASSERT_EQ(drawn[1].size(), drawn[0].size());
    for (std::size_t d = 0; d < drawn[0].size(); ++d) {
        ASSERT_EQ(drawn[0][d].vertices.size(), drawn[1][d].vertices.size());
        EXPECT_EQ(0, std::memcmp(drawn[0][d].vertices.data(), drawn[1][d].vertices.data(),
                                 drawn[0][d].vertices.size() * sizeof(KBatchVertex)));
    }
}
