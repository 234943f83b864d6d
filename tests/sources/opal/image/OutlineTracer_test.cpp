/*
 * Checks the contour code at three levels: one grid cell with a made-up sampler, whole images
 * whose alpha is traced into closed polygons, and the thinning of a bare point list. The images
 * are built in memory, with alpha in the top byte of each pixel, so the expected outlines can be
 * worked out by hand. Both tracing calls take a threshold as a fraction of full alpha and then a
 * tolerance for dropping points. A polygon repeats its first point at the end, which several tests
 * rely on when they count or compare points.
 */
#include "sources/opal/image/OutlineTracer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/image/KImageBuffer.h"

using Opal::Polygon;
using Opal::Vector2;

namespace {

// An image from rows of characters: '#' opaque, '.' transparent, digits
// 0-9 an alpha of that many tenths of 255 (rounded down).
KImageBuffer MakeImage(const std::vector<std::string>& rows)
{
    const int h = static_cast<int>(rows.size());
    // The first row sets the width, so the other rows must be just as long. With no rows the image
    // is 0 by 0 and rows[0] is not touched.
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    KPixelArray pixels;
    pixels.Allocate(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = rows[y][x];
            // '5' gives 5 * 255 / 10 = 127, which is just below a threshold of 0.5.
            uint32_t alpha = c == '#' ? 255 : c == '.' ? 0 : static_cast<uint32_t>((c - '0') * 255 / 10);
            pixels[y * w + x] = (alpha << 24) | 0x00FFFFFF;
        }
    KImageBuffer image;
    image.Set(w, h, true, pixels);
    return image;
}

// The colour bytes stay 0 and alpha must fit in 0 to 255, since the shift by 24 drops higher bits.
KImageBuffer SolidAlpha(int w, int h, uint32_t alpha)
{
    KPixelArray pixels;
    pixels.Allocate(static_cast<std::size_t>(w * h));
    for (int k = 0; k < w * h; ++k)
        pixels[k] = alpha << 24;
    KImageBuffer image;
    image.Set(w, h, true, pixels);
    return image;
}

struct Segment {
    float x1, y1, x2, y2;
    // Exact float comparison is enough for the cell test, where the coordinates are 0, 0.5 or 1.
    bool operator==(const Segment&) const = default;
};

// Segments are appended as they arrive, so comparing the vectors also checks their order and
// direction.
void Collect(float x1, float y1, float x2, float y2, void* context)
{
    static_cast<std::vector<Segment>*>(context)->push_back({x1, y1, x2, y2});
}

// Kind 6 has bits 1 and 2 set: top-right and bottom-left sample as 1, the other two corners as 0.
float Corner(float x, float y, void* context)
{
    // Corners of one cell over (0,0)-(1,1): bit 0 top-left, 1 top-right,
    // 2 bottom-left, 3 bottom-right.
    const int kind = *static_cast<int*>(context);
    const int bit = (y > 0.5f ? 2 : 0) + (x > 0.5f ? 1 : 0);
    return (kind >> bit) & 1 ? 1.0f : 0.0f;
}

}  // namespace

TEST(MarchingSquaresTest, EveryCellCaseEmitsItsSegments)
{
    // Midpoints of the four cell edges, where a value going from 0 to 1 crosses 0.5. Just x1 and
    // y1 count here; the zeros fill the struct.
    const Segment T{0.5f, 0.0f, 0, 0}, R{1.0f, 0.5f, 0, 0}, L{0.0f, 0.5f, 0, 0}, B{0.5f, 1.0f, 0, 0};
    auto seg = [](const Segment& a, const Segment& b) { return Segment{a.x1, a.y1, b.x1, b.y1}; };
    // The index is the corner mask. Segments run with the inside corners on their left as seen
    // with y pointing down, so a mask and its complement give opposite directions: 1 is L to T, 14
    // is T to L. Masks 6 and 9 have two inside corners on a diagonal and give two segments that
    // keep them apart.
    const std::vector<std::vector<Segment>> expected = {
        {},
        {seg(L, T)},
        {seg(T, R)},
        {seg(L, R)},
        {seg(B, L)},
        {seg(B, T)},
        {seg(T, R), seg(B, L)},
        {seg(B, R)},
        {seg(R, B)},
        {seg(L, T), seg(R, B)},
        {seg(T, B)},
        {seg(L, B)},
        {seg(R, L)},
        {seg(R, T)},
        {seg(T, L)},
        {},
    };
    for (int kind = 0; kind < 16; ++kind) {
        std::vector<Segment> got;
        int context = kind;
        // Two samples each way over the unit square make exactly one cell.
        Opal::MarchingSquares(0, 0, 1, 1, 2, 2, 0.5f, &Collect, &got, &Corner, &context);
        EXPECT_EQ(got, expected[kind]) << "case " << kind;
    }
}

TEST(MarchingSquaresTest, TooFewSamplesGiveNothing)
{
    std::vector<Segment> got;
    // Mask 1 would emit a segment if there were a cell, so an empty result comes from the sample
    // counts.
    int context = 1;
    Opal::MarchingSquares(0, 0, 1, 1, 1, 2, 0.5f, &Collect, &got, &Corner, &context);
    Opal::MarchingSquares(0, 0, 1, 1, 2, 1, 0.5f, &Collect, &got, &Corner, &context);
    EXPECT_TRUE(got.empty());
}

TEST(OutlineTracerTest, OpaqueImageTracesItsBorderWithCutCorners)
{
    const std::vector<Polygon> outlines = Opal::TraceAlphaOutlines(SolidAlpha(3, 2, 255), 0.5f, 0.0f);
    ASSERT_EQ(outlines.size(), 1u);
    const Polygon& p = outlines[0];
    // Eight corners (the straight runs are dropped at tolerance 0) plus the
    // closing copy; starts at the leftmost point with the lowest y.
    ASSERT_EQ(p.points.size(), 9u);
    EXPECT_EQ(p.points.back(), p.points.front());
    // Each image corner is cut half a pixel along both edges, so (0, 0) becomes (0, 0.5) and (0.5,
    // 0).
    const std::vector<Vector2> corners = {{0, 0.5f}, {0.5f, 0}, {2.5f, 0}, {3, 0.5f},
                                          {3, 1.5f}, {2.5f, 2}, {0.5f, 2}, {0, 1.5f}};
    // The grid spacing 1/3 is not exact in floats: compare within 1e-5.
    auto near = [](const Vector2& a, const Vector2& b) {
        return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f;
    };
    for (const Vector2& c : corners)
        EXPECT_TRUE(std::any_of(p.points.begin(), p.points.end(), [&](const Vector2& q) { return near(q, c); }))
            << c.x << "," << c.y;
    EXPECT_TRUE(near(p.points.front(), Vector2(0.0f, 0.5f)));
    // The cuts do not shrink the bounds: the edges between them still reach all four sides.
    EXPECT_NEAR(p.bounds.width, 3.0f, 1e-5f);
    EXPECT_NEAR(p.bounds.height, 2.0f, 1e-5f);
}

TEST(OutlineTracerTest, RingGivesTwoOutlinesAndOneBoundingOutline)
{
    const KImageBuffer ring = MakeImage({
        "#####",
        "#####",
        "##.##",
        "#####",
        "#####",
    });
    // The hole has an outline of its own here, while the bounding call below drops it because it
    // lies within the outer one.
    EXPECT_EQ(Opal::TraceAlphaOutlines(ring, 0.5f, 0.5f).size(), 2u);
    const std::vector<Polygon> outer = Opal::TraceBoundingOutlines(ring, 0.5f, 0.5f);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].bounds, Opal::RectF(0, 0, 5, 5));
}

TEST(OutlineTracerTest, IslandsSideBySideAreBothBounding)
{
    const KImageBuffer islands = MakeImage({
        "##..##",
        "##..##",
    });
    // Neither island encloses the other, so both outlines survive.
    EXPECT_EQ(Opal::TraceBoundingOutlines(islands, 0.5f, 1.0f).size(), 2u);
}

TEST(OutlineTracerTest, DiagonalPixelsStaySeparate)
{
    const KImageBuffer diagonal = MakeImage({
        "#.",
        ".#",
    });
    const std::vector<Polygon> outlines = Opal::TraceAlphaOutlines(diagonal, 0.5f, 0.0f);
    // The cell between the two pixels is mask 9 of the table above, whose two segments do not join
    // the pixels.
    ASSERT_EQ(outlines.size(), 2u);
    for (const Polygon& p : outlines)
        EXPECT_EQ(p.points.back(), p.points.front());
}

TEST(OutlineTracerTest, AlphaAtTheThresholdIsOutside)
{
    struct Case {
        uint32_t alpha;
        float threshold;
        std::size_t outlines;
    };
    // Inside means strictly above the threshold: 128 at 128/255 gives nothing and 129 gives one
    // outline. Hence full alpha is outside at 1.0, and alpha 1 is inside at 0.0.
    const Case cases[] = {
        {128, 128.0f / 255.0f, 0}, {129, 128.0f / 255.0f, 1}, {255, 1.0f, 0}, {0, 0.0f, 0}, {1, 0.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Opal::TraceAlphaOutlines(SolidAlpha(4, 4, c.alpha), c.threshold, 1.0f).size(), c.outlines)
            << "alpha " << c.alpha;
}

TEST(OutlineTracerTest, NoPixelsNoOutlines)
{
    EXPECT_TRUE(Opal::TraceAlphaOutlines(KImageBuffer(), 0.5f, 1.0f).empty());
    EXPECT_TRUE(Opal::TraceBoundingOutlines(KImageBuffer(), 0.5f, 1.0f).empty());
}

TEST(OutlineTracerTest, SimplifyKeepsPointsOffTheChordByTolerance)
{
    struct Case {
        float tolerance;
        std::size_t kept;
    };
    const std::vector<Vector2> open = {{0, 0}, {5, 0.001f}, {10, 0}};
    // The middle point lies 0.001 off the chord, so it stays at 0 and 0.0005 and goes at 0.01.
    const Case cases[] = {{0.0f, 3}, {0.0005f, 3}, {0.01f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(Opal::SimplifyOutline(open, c.tolerance).size(), c.kept) << c.tolerance;
    // A short wiggle whose whole length is within half the tolerance goes.
    const std::vector<Vector2> wiggle = {{0, 0}, {0.1f, 0.1f}, {0.2f, 0}};
    // The two steps of about 0.141 add up to 0.283, below 0.5, and just the end points remain.
    EXPECT_EQ(Opal::SimplifyOutline(wiggle, 1.0f).size(), 2u);
}

TEST(OutlineTracerTest, LargeNoisyImageTracesWithoutTrouble)
{
    // A long jagged outline: a staircase triangle over a wide image.
    const int w = 600, h = 300;
    KPixelArray pixels;
    pixels.Allocate(static_cast<std::size_t>(w * h));
    // Row y is opaque up to x = 2y + 1: two pixels in row 0, all 600 in row 299. Neighbouring rows
    // overlap, so the shape is one piece with one outline.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[y * w + x] = (x / 2 <= y ? 255u : 0u) << 24;
    KImageBuffer image;
    image.Set(w, h, true, pixels);
    const std::vector<Polygon> outlines = Opal::TraceAlphaOutlines(image, 0.5f, 0.0f);
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].points.front(), outlines[0].points.back());
}
