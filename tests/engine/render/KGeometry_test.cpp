/*
 * Feeds KGeometry vertices, ready-made buffer ranges and indices, then checks the streams, counts
 * and format key it derives from them. addVertices needs the vertex cache that the fixture's mock
 * device provides, while addVertexBuffer, addStream3fBuffer and setIndexBuffer take a range that
 * already describes its memory. The last test runs without the fixture to show what addVertices
 * does when there is no cache.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/KGeometry.h"
#include "engine/render/KVertexCache.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace {

// The range carries no data pointer, so it suits only calls that record a range without reading
// its memory. The size is what tests vary and look for later.
KBufferRange someRange(int32_t size)
{
    KBufferRange range;
    range.size = size;
    range.offset = 64;
    range.frame = 5;
    return range;
}

class GeometryTest : public ::testing::Test {
protected:
    MockDevice mock;
    KBatchVertex vertices[6];
};

TEST_F(GeometryTest, AddVerticesRefusesBadInputAndKeepsTheGeometryUnchanged)
{
    struct Case {
        const char* what;
        bool nullVertices;
        int32_t count;
        KPrimitiveType type;
    } cases[] = {
        {"count 0", false, 0, K_PRIMITIVE_TRIANGLE_LIST},
        {"null vertices", true, 3, K_PRIMITIVE_TRIANGLE_LIST},
        {"type 7", false, 3, 7},
        {"negative type", false, 3, -1},
    };
    // A new geometry for each case means that nothing from an earlier case can hide a partial
    // change. A refused type must leave the default triangle list in place.
    for (const Case& c : cases) {
        KGeometry geometry;
        geometry.addVertices(c.nullVertices ? nullptr : vertices, c.count, c.type);
        EXPECT_TRUE(geometry.getStreams().empty()) << c.what;
        EXPECT_EQ(geometry.getVertexCount(), 0) << c.what;
        EXPECT_EQ(geometry.getPrimitiveType(), K_PRIMITIVE_TRIANGLE_LIST) << c.what;
    }
}

TEST_F(GeometryTest, AddVerticesCopiesIntoTheCacheAndKeepsTheLastColour)
{
    vertices[2].r = 0.25f;
    vertices[2].a = 0.5f;
    KGeometry geometry;
    geometry.addVertices(vertices, 3, K_PRIMITIVE_TRIANGLE_STRIP);
    ASSERT_EQ(geometry.getStreams().size(), 1);
    const KVertexStream& stream = geometry.getStreams()[0];
    EXPECT_EQ(stream.kind, K_STREAM_BATCH_VERTEX);
    EXPECT_EQ(stream.stride, 36);
    // Three vertices at a stride of 36 bytes give 108.
    EXPECT_EQ(stream.range.size, 108);
    EXPECT_NE(stream.range.data, nullptr);  // system-memory pool
    EXPECT_EQ(geometry.getVertexCount(), 3);
    EXPECT_EQ(geometry.getPrimitiveType(), K_PRIMITIVE_TRIANGLE_STRIP);
    // The kept colour comes from vertices[2], the last of the three; elements 0 and 3 are its red
    // and alpha.
    EXPECT_FLOAT_EQ(geometry.getLastColor()[0], 0.25f);
    EXPECT_FLOAT_EQ(geometry.getLastColor()[3], 0.5f);
}

TEST_F(GeometryTest, FormatKeys)
{
    KGeometry empty;
    EXPECT_EQ(empty.getFormatKey(), 0);

    KGeometry withNormals;  // normals first: the key sorts them after the vertices
    withNormals.addStream3fBuffer(someRange(12));
    withNormals.addVertexBuffer(someRange(36), 1, K_PRIMITIVE_TRIANGLE_LIST);
    EXPECT_EQ(withNormals.getFormatKey(), 32);
    EXPECT_EQ(withNormals.getStreams()[0].kind, K_STREAM_BATCH_VERTEX);

    KGeometry ten;
    for (int i = 0; i < 10; ++i)
        ten.addStream3fBuffer(someRange(12));
    // Ten streams are more than a key can describe, so the key is -1, yet the streams themselves
    // are all kept and numbered by slot.
    EXPECT_EQ(ten.getFormatKey(), -1);
    EXPECT_EQ(ten.getStreams()[9].slot, 9);
}

TEST_F(GeometryTest, PrimitiveCounts)
{
    // Lists divide and drop the remainder, so 7 vertices give 2 triangles. Strips and fans share
    // vertices: 6 give 4 triangles, or 5 lines in a line strip. Type 0 counts as a triangle list.
    struct Case {
        KPrimitiveType type;
        int32_t vertices;
        int32_t primitives;
    } cases[] = {
        {K_PRIMITIVE_TRIANGLE_LIST, 6, 2}, {K_PRIMITIVE_TRIANGLE_STRIP, 6, 4},
        {K_PRIMITIVE_LINE_LIST, 6, 3},     {0, 6, 2},
        {K_PRIMITIVE_POINT_LIST, 6, 6},    {K_PRIMITIVE_LINE_STRIP, 6, 5},
        {K_PRIMITIVE_TRIANGLE_FAN, 6, 4},  {K_PRIMITIVE_TRIANGLE_LIST, 7, 2},
    };
    for (const Case& c : cases) {
        KGeometry geometry;
        // The range has room for one 36-byte vertex in every case, so the result can come only
        // from the vertex count passed in.
        geometry.addVertexBuffer(someRange(36), c.vertices, c.type);
        EXPECT_EQ(geometry.getPrimitiveCount(), c.primitives) << "type " << c.type;
    }
}

TEST_F(GeometryTest, IndexBufferCountsTwoBytesPerIndexAndEmptyRangesAreIgnored)
{
    KGeometry geometry;
    geometry.setIndexBuffer(KBufferRange{});
    EXPECT_EQ(geometry.getIndexStream().kind, K_STREAM_NONE);
    geometry.setIndexBuffer(someRange(12));
    EXPECT_EQ(geometry.getIndexCount(), 6);
    EXPECT_EQ(geometry.getIndexStream().kind, K_STREAM_INDEX16);
    EXPECT_EQ(geometry.getIndexStream().stride, 2);

    geometry.addVertexBuffer(someRange(36), 9, K_PRIMITIVE_LINE_LIST);
    // Resetting clears both counts and the type but leaves the vertex stream attached.
    geometry.resetCounts();
    EXPECT_EQ(geometry.getVertexCount(), 0);
    EXPECT_EQ(geometry.getIndexCount(), 0);
    EXPECT_EQ(geometry.getPrimitiveType(), K_PRIMITIVE_TRIANGLE_LIST);
    EXPECT_EQ(geometry.getStreams().size(), 1);
}

TEST_F(GeometryTest, CopiesKeepTheirStreamsBeyondTheInlineCapacity)
{
    KGeometry geometry;
    for (int i = 0; i < 6; ++i)
        geometry.addStream3fBuffer(someRange(12 * (i + 1)));
    // Copy construction and assignment are both exercised. The sixth stream has size 12 * 6 = 72,
    // so finding 72 at index 5 shows that the order survived as well.
    KGeometry copy = geometry;
    KGeometry assigned;
    assigned = copy;
    ASSERT_EQ(assigned.getStreams().size(), 6);
    EXPECT_EQ(assigned.getStreams()[5].range.size, 72);
}

TEST(GeometryWithoutCache, GeometryBuiltBeforeTheDeviceHasNoStreams)
{
    KBatchVertex vertex;
    KGeometry geometry;
    geometry.addVertices(&vertex, 1, K_PRIMITIVE_POINT_LIST);
    EXPECT_TRUE(geometry.getStreams().empty());
}

}  // namespace
