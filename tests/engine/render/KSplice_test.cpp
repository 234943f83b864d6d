#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/render/KGraphic.h"
#include "engine/render/KSplicePacker.h"

namespace {

// The packer is one shared state; every test sets the limits it needs.
class SpliceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KSplicePacker::setMaxTextureSize(512, 512);
        KSplicePacker::setNonSquareAllowed(false);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(SpliceTest, PicturesThatFitOneTextureAreNotSpliced)
{
    KSplice out[K_MAX_SPLICES];
    EXPECT_EQ(KSplicePacker::makeSplices(512, 512, out), 0);
    EXPECT_EQ(KSplicePacker::makeSplices(100, 300, out), 0);
    EXPECT_EQ(KSplicePacker::makeSplices(0, 0, out), 0);
}

TEST_F(SpliceTest, A1000By700PictureIsCutAt512AndCoversEveryPixel)
{
    KSplice out[K_MAX_SPLICES];
    const int32_t count = KSplicePacker::makeSplices(1000, 700, out);
    ASSERT_GT(count, 0);
    EXPECT_EQ(KSplicePacker::lastTextureWidth(), 512);
    EXPECT_EQ(KSplicePacker::lastTextureHeight(), 512);

    // The root is cut across x at 512 (pieces 0..512 and 511..1000), then each
    // part across y at 512 (511..700 below). The first attempt leaves a
    // 21-pixel sliver slot that the bordered corner piece can never fit, so
    // packing restarts with one texture more, and each piece then gets a
    // whole texture of its own at (0, 0). After the pieces come their
    // borders: a piece that does not fill its texture along the picture's
    // right or bottom edge has its last column or row copied once beyond it,
    // and the corner piece its last pixel too.
    const KSplice expected[] = {
        {0, 0, 512, 512, 3, 0, 0},        {511, 0, 1000, 512, 2, 0, 0},     {0, 511, 512, 700, 1, 0, 0},
        {511, 511, 1000, 700, 0, 0, 0},   {999, 0, 1000, 512, 2, 489, 0},   {0, 699, 512, 700, 1, 0, 189},
        {511, 699, 1000, 700, 0, 0, 189}, {999, 511, 1000, 700, 0, 489, 0}, {999, 699, 1000, 700, 0, 489, 189}};
    ASSERT_EQ(count, 9);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_FLOAT_EQ(out[i].x1, expected[i].x1) << i;
        EXPECT_FLOAT_EQ(out[i].y1, expected[i].y1) << i;
        EXPECT_FLOAT_EQ(out[i].x2, expected[i].x2) << i;
        EXPECT_FLOAT_EQ(out[i].y2, expected[i].y2) << i;
        EXPECT_EQ(out[i].texture, expected[i].texture) << i;
        EXPECT_FLOAT_EQ(out[i].tx, expected[i].tx) << i;
        EXPECT_FLOAT_EQ(out[i].ty, expected[i].ty) << i;
    }

    // Every splice fits its texture, and the splices cover the picture.
    std::vector<uint8_t> covered(1000 * 700, 0);
    std::set<int32_t> textures;
    for (int32_t i = 0; i < count; ++i) {
        const KSplice& s = out[i];
        textures.insert(s.texture);
        EXPECT_LE(s.tx + (s.x2 - s.x1), 512.0f) << i;
        EXPECT_LE(s.ty + (s.y2 - s.y1), 512.0f) << i;
        for (int y = static_cast<int>(s.y1); y < static_cast<int>(s.y2); ++y)
            for (int x = static_cast<int>(s.x1); x < static_cast<int>(s.x2); ++x)
                covered[static_cast<size_t>(y) * 1000 + x] = 1;
    }
    for (size_t i = 0; i < covered.size(); ++i)
        ASSERT_EQ(covered[i], 1) << "pixel " << i % 1000 << "," << i / 1000;
    EXPECT_GE(textures.size(), 2u);

    // Drawing cells do not overlap and tile the picture.
    KSplice cells[K_MAX_SPLICES];
    const int32_t cellCount = KGraphic::spliceCells(count, out, 1000, 700, cells);
    EXPECT_GT(cellCount, 0);
    EXPECT_LE(cellCount, count);
    double area = 0;
    for (int32_t i = 0; i < cellCount; ++i)
        area += static_cast<double>(cells[i].x2 - cells[i].x1) * (cells[i].y2 - cells[i].y1);
    EXPECT_DOUBLE_EQ(area, 1000.0 * 700.0);
}

TEST_F(SpliceTest, TooLargeForThirtyTwoTexturesFails)
{
    KSplicePacker::setMaxTextureSize(64, 64);
    KSplice out[K_MAX_SPLICES];
    EXPECT_EQ(KSplicePacker::makeSplices(64 * 7, 64 * 7, out), 0);
}

TEST_F(SpliceTest, SpliceCellsOfTwoSplicesSharingAColumn)
{
    const KSplice splices[2] = {{0, 0, 512, 512, 0, 0, 0}, {511, 0, 1000, 512, 1, 0, 0}};
    KSplice cells[K_MAX_SPLICES];
    ASSERT_EQ(KGraphic::spliceCells(2, splices, 1000, 512, cells), 2);
    const KSplice expected[2] = {{0, 0, 512, 512, 0, 0, 0}, {512, 0, 1000, 512, 1, 1, 0}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(cells[i].x1, expected[i].x1) << i;
        EXPECT_FLOAT_EQ(cells[i].x2, expected[i].x2) << i;
        EXPECT_FLOAT_EQ(cells[i].y2, expected[i].y2) << i;
        EXPECT_EQ(cells[i].texture, expected[i].texture) << i;
        EXPECT_FLOAT_EQ(cells[i].tx, expected[i].tx) << i;
    }
}

TEST_F(SpliceTest, ClipTriangleCounts)
{
    struct Case {
        const char* what;
        KClipPoint p0, p1, p2;
        int32_t triangles;
        float area;
    } cases[] = {
        {"inside", {1, 1}, {9, 1}, {1, 9}, 1, 32},
        {"outside", {20, 20}, {30, 20}, {20, 30}, 0, 0},
        {"on the edge", {0, 0}, {10, 0}, {0, 10}, 1, 50},
        {"one corner out", {2, 2}, {14, 2}, {2, 8}, 2, 8 * 6 - 0.5f * 8 * 4},
        {"two corners out", {2, 2}, {20, 2}, {2, 20}, 2, 0},
        {"covers the rect", {-100, -100}, {300, -100}, {-100, 300}, 2, 100},
    };
    for (const Case& c : cases) {
        KClipPoint out[16 * 3];
        const int32_t n = clipTriangleToRect(c.p0, c.p1, c.p2, 0, 0, 10, 10, out);
        if (c.triangles == 2) {
            EXPECT_GE(n, 1) << c.what;
        } else {
            EXPECT_EQ(n, c.triangles) << c.what;
        }
        double area = 0;
        for (int32_t t = 0; t < n; ++t) {
            const KClipPoint* p = out + t * 3;
            area += 0.5 * std::abs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y));
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(p[k].x, -1e-4f) << c.what;
                EXPECT_LE(p[k].x, 10 + 1e-4f) << c.what;
                EXPECT_GE(p[k].y, -1e-4f) << c.what;
                EXPECT_LE(p[k].y, 10 + 1e-4f) << c.what;
            }
        }
        if (c.area > 0) {
            EXPECT_NEAR(area, c.area, 1e-3) << c.what;
        }
    }
}

TEST_F(SpliceTest, MapBarycentricCarriesCornersAndCentroids)
{
    const KClipPoint p0{0, 0}, p1{4, 0}, p2{0, 4};
    const KClipPoint d0{10, 10}, d1{18, 10}, d2{10, 30};
    const float det = barycentricDeterminant(p0, p1, p2);
    const KClipPoint corner = mapBarycentric(det, p0, p1, p2, p1, d0, d1, d2);
    EXPECT_FLOAT_EQ(corner.x, 18);
    EXPECT_FLOAT_EQ(corner.y, 10);
    const KClipPoint middle = mapBarycentric(det, p0, p1, p2, KClipPoint{2, 2}, d0, d1, d2);
    EXPECT_FLOAT_EQ(middle.x, 14);
    EXPECT_FLOAT_EQ(middle.y, 20);
}

}  // namespace
