// OpenGL buffer objects, static geometry and the drawing of buffers.

#include "tests/support/gl/GLTestSupport.h"

#include <cstring>

#include "engine/render/KStaticGeometry.h"
#include "engine/render/KVertexCache.h"
#include "engine/render/gl/KBufferObjectGL.h"

using namespace gltest;

class KBufferObjectGLTest : public GLFixture {};

// Each row gets a new buffer, and its values choose how far it goes: update runs for a size above
// 0, mapping for a mode of 0 or more. A row therefore stops at the step whose refusal it names.
TEST_F(KBufferObjectGLTest, RefusalsLogTheirMessages)
{
    struct Case {
        bool index;
        int32_t allocate, update, mapMode;
        const char* message;
    };
    const Case cases[] = {
        {false, 0, 0, -1, "KVertexBufferGL::allocBufferObject: allocSize = 0"},
        {true, -1, 0, -1, "KIndexBufferGL::allocBufferObject: allocSize = -1"},
        {false, 100, 101, -1, "KVertexBufferGL::update: size overrun, 101 > 100"},
        {true, 100, 101, -1, "KIndexBufferGL::update: size overrun, 101 > 100"},
        {false, 100, 0, 7, "KVertexBufferGL::mapBuffer: failed"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::unique_ptr<KBufferObjectGL> buffer;
        if (c.index)
            buffer = std::make_unique<KIndexBufferGL>();
        else
            buffer = std::make_unique<KVertexBufferGL>();
        // A positive size must allocate, so the rows with 100 get past this point. Their update of
        // 101 bytes is then measured against the 100 requested, although the storage itself is
        // rounded up to 112.
        EXPECT_EQ(buffer->allocBufferObject(nullptr, c.allocate), c.allocate > 0) << c.message;
        if (c.update > 0) {
            std::vector<uint8_t> data(static_cast<size_t>(c.update), 1);
            EXPECT_FALSE(buffer->update(data.data(), c.update));
        }
        if (c.mapMode >= 0) {
            EXPECT_EQ(buffer->mapBuffer(c.mapMode, false), nullptr);
        }
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
}

// A request for 100 bytes gets 112, the next multiple of 16. The 40-byte update has to write into
// that storage; if it allocated anew for 40 bytes, the full-size map further down would run past
// the end.
TEST_F(KBufferObjectGLTest, ShortUpdateKeepsTheRoundedStorage)
{
    KVertexBufferGL buffer;
    ASSERT_TRUE(buffer.allocBufferObject(nullptr, 100));
    std::vector<uint8_t> bytes(40, 0x5A);
    ASSERT_TRUE(buffer.update(bytes.data(), 40));

    // Asks the driver for the size instead of trusting what the buffer object remembers.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer.getDeviceName()));
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 112);

    // A map of the whole rounded storage stays inside it.
    auto* p = static_cast<uint8_t*>(buffer.mapBuffer(K_BUFFER_MAP_WRITE, true));
    ASSERT_NE(p, nullptr);
    // Writes the full 112 bytes although the last update covered 40. Reading back bytes 0 and 111
    // then proves that both ends of the storage were mapped.
    std::memset(p, 0x33, 112);
    buffer.unmapBuffer(112);
    EXPECT_FALSE(buffer.isMapped());
    auto* r = static_cast<const uint8_t*>(buffer.mapBuffer(K_BUFFER_MAP_READ, false));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 0x33);
    EXPECT_EQ(r[111], 0x33);
    buffer.unmapBuffer(0);
    // OpenGL keeps an error until it is read, so one check here covers the calls above as well.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Counts are fixed by setVertices and setIndices: updates with 11 of 12 indices or 5 of 6 vertices
// are refused. Before the first vertices arrive the mesh is not ready and yields no streams.
TEST_F(KBufferObjectGLTest, StaticGeometryReadinessAndRanges)
{
    std::unique_ptr<KStaticGeometry> mesh(rs().createStaticGeometry());
    KGeometry g;
    EXPECT_FALSE(mesh->isReady());
    mesh->getGeometry(g);
    EXPECT_TRUE(g.getStreams().empty());
    EXPECT_FALSE(mesh->isDynamic());

    const std::vector<KBatchVertex> v = quad(0, 0, 10, 10, {255, 255, 255, 255});
    mesh->setVertices(v.data(), 6, K_PRIMITIVE_TRIANGLE_LIST);
    EXPECT_TRUE(mesh->isReady());

    const uint16_t indices[12] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5};
    mesh->setIndices(indices, 12);
    EXPECT_FALSE(mesh->updateIndices(indices, 11));
    EXPECT_TRUE(mesh->updateIndices(indices, 12));
    EXPECT_FALSE(mesh->updateVertices(v.data(), 5));

    // With indices present the range counts indices, not vertices. Starting at index 3 gives a
    // byte offset of 3 * 2 = 6, while the vertex stream stays whole: offset 0 and 6 vertices of 36
    // bytes.
    mesh->getGeometryRange(g, 3, 6);
    ASSERT_EQ(g.getStreams().size(), 1);
    EXPECT_EQ(g.getStreams()[0].range.offset, 0);
    EXPECT_EQ(g.getStreams()[0].range.size, 6 * 36);
    EXPECT_EQ(g.getIndexStream().range.offset, 6);
    EXPECT_EQ(g.getIndexCount(), 6);

    const float normals[18] = {};
    mesh->setNormals(normals, 6);
    // Filling g again replaces what the range call left there: two streams, positions and normals,
    // and the full 12 indices instead of 6.
    mesh->getGeometry(g);
    EXPECT_EQ(g.getStreams().size(), 2);
    EXPECT_EQ(g.getIndexCount(), 12);
}

// Draws the same quad plain and indexed, 100 pixels apart so that one cannot pass on the other's
// pixels.
TEST_F(KBufferObjectGLTest, StaticGeometryDraws)
{
    struct Case {
        bool indexed;
        float x;
    };
    for (const Case c : {Case{false, 0}, Case{true, 100}}) {
        std::unique_ptr<KStaticGeometry> mesh(rs().createStaticGeometry());
        const std::vector<KBatchVertex> v = quad(c.x, 0, c.x + 40, 40, {0, 255, 255, 255});
        mesh->setVertices(v.data(), 6, K_PRIMITIVE_TRIANGLE_LIST);
        if (c.indexed) {
            // The reversed order also flips the winding of both triangles, so the indexed quad
            // would vanish if back faces were culled.
            const uint16_t indices[6] = {5, 4, 3, 2, 1, 0};
            mesh->setIndices(indices, 6);
        }
        KGeometry g;
        mesh->getGeometry(g);
        rs().setTextureStage(0);
        const uint64_t before = KRenderSystemGL::drawCallCount();
        EXPECT_TRUE(rs().drawGeometry(g));
        EXPECT_EQ(KRenderSystemGL::drawCallCount(), before + 1);
        EXPECT_TRUE(near(readPixel(static_cast<int>(c.x) + 20, 20, kHeight), {0, 255, 255, 255})) << c.indexed;
    }
}

// Three kinds of geometry that must be refused before a draw call is issued. The unchanged counter
// and the black pixel at (5, 5) confirm it.
TEST_F(KBufferObjectGLTest, EmptyRangesAndEmptyGeometryDrawNothing)
{
    const uint64_t before = KRenderSystemGL::drawCallCount();
    KGeometry nothing;
    EXPECT_FALSE(rs().drawGeometry(nothing));

    KGeometry emptyRange;
    // The vertex count of 6 is plausible; it is the default range, with no data behind it, that
    // causes the refusal.
    emptyRange.addVertexBuffer(KBufferRange{}, 6, K_PRIMITIVE_TRIANGLE_LIST);
    EXPECT_FALSE(rs().drawGeometry(emptyRange));

    // An index range that resolves to no buffer (from a frame long gone).
    const std::vector<KBatchVertex> v = quad(0, 0, 10, 10, {255, 0, 0, 255});
    KGeometry staleIndices;
    staleIndices.addVertices(v.data(), 6, K_PRIMITIVE_TRIANGLE_LIST);
    // The vertices are valid here, so the index range alone decides. It claims 12 bytes, room for
    // six indices, but names a frame five past the current counter, which the cache cannot
    // resolve.
    KBufferRange stale;
    stale.size = 12;
    stale.frame = KVertexCache::frameCounter() + 5;
    staleIndices.setIndexBuffer(stale);
    EXPECT_FALSE(rs().drawGeometry(staleIndices));

    EXPECT_EQ(KRenderSystemGL::drawCallCount(), before);
    EXPECT_TRUE(near(readPixel(5, 5, kHeight), {0, 0, 0, 255}));
}

TEST_F(KBufferObjectGLTest, DynamicIndexedGeometryAndLists)
{
    // Four vertices and six indices from the dynamic vertex cache.
    const std::vector<KBatchVertex> v6 = quad(0, 0, 30, 30, {255, 128, 0, 255});
    // The quad is a list of two triangles, so entries 0, 1, 2 and 5 are its distinct corners.
    // Index 3 stands for v6[5], and the triangles 0 1 2 and 0 2 3 rebuild the square.
    const KBatchVertex corners[4] = {v6[0], v6[1], v6[2], v6[5]};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    KGeometry g;
    g.addVertices(corners, 4, K_PRIMITIVE_TRIANGLE_LIST);
    g.setIndexBuffer(
        KVertexCache::allocate(KVertexCache::currentPool(), indices, sizeof indices, KVertexCache::KIND_INDEX));
    KGeometry list[2];
    list[0] = g;
    const std::vector<KBatchVertex> other = quad(50, 0, 80, 30, {0, 0, 255, 255});
    // The second entry has no indices, so the list mixes both kinds of draw, and each entry costs
    // one draw call.
    list[1].addVertices(other.data(), 6, K_PRIMITIVE_TRIANGLE_LIST);

    rs().setTextureStage(0);
    const uint64_t before = KRenderSystemGL::drawCallCount();
    rs().drawGeometryList(list, 2);
    EXPECT_EQ(KRenderSystemGL::drawCallCount(), before + 2);
    EXPECT_TRUE(near(readPixel(15, 15, kHeight), {255, 128, 0, 255}));
    EXPECT_TRUE(near(readPixel(65, 15, kHeight), {0, 0, 255, 255}));
}
