/*
 * Checks the objects that hold graphics memory: textures, render targets, vertex and index
 * buffers, and the static geometry built from them. The tests create them through the render
 * system and inspect both the in-memory device's surfaces and the recorded creation calls. Much of
 * this is about when an object is reused, recreated or refused, so the order of calls within a
 * test matters: a count includes what earlier steps did. Failures such as full video memory are
 * scripted on m_runtime just before the call they should hit.
 */
#include "tests/engine/render/dx9/DX9TestSupport.h"

#include "engine/render/KGraphic.h"
#include "engine/render/dx9/KBufferObjectDX9.h"
#include "engine/render/dx9/KStaticGeometryDX9.h"
#include "engine/render/dx9/KTextureDX9.h"

using namespace d3d9;

TEST(KTextureDX9Sizes, RenderTargetSizes)
{
    struct Case {
        int32_t w, h;
        bool anySize;
        int32_t ew, eh;
    };
    // Each side is rounded up to a power of two, with 64 as the minimum: 100x30 becomes 128x64.
    // Without anySize the result is also square and takes the larger side, so the same request
    // becomes 128x128. 1025 is just past 1024 and goes up to 2048.
    const Case cases[] = {
        {100, 30, true, 128, 64}, {100, 30, false, 128, 128}, {10, 10, true, 64, 64},
        {1, 300, true, 64, 512},  {0, 0, true, 64, 64},       {1025, 64, false, 2048, 2048},
    };
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        KTextureDX9::targetSize(c.w, c.h, c.anySize, &w, &h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

TEST_F(DX9Fixture, RenderTargetsTakeTheRoundedSizeAndTheirDepthSurface)
{
    // The depth request is set before create(), and the target then gets a depth surface of its
    // own at the rounded size of 128x64.
    m_rs->fields().requestFlags |= K_REQUEST_DEPTH;
    ASSERT_TRUE(create());
    KTextureDX9 target(m_rs.get());
    ASSERT_TRUE(target.createRenderTarget(100, 30, true, true, true));
    EXPECT_FLOAT_EQ(target.getWidth(), 128.0f);
    EXPECT_FLOAT_EQ(target.getHeight(), 64.0f);
    EXPECT_EQ(target.format(), FORMAT_A8R8G8B8);
    EXPECT_NE(target.surface(), nullptr);
    ASSERT_NE(target.depthSurface(), nullptr);
    EXPECT_EQ(m_runtime.countCalls("createDepthStencilSurface 128 64 80"), 1);
    EXPECT_TRUE(target.isContentLost());
    EXPECT_EQ(m_rs->renderTargetCount(), 1);
    // Destroying keeps it listed; the destructor takes it out.
    target.destroy();
    EXPECT_EQ(m_rs->renderTargetCount(), 1);
    EXPECT_EQ(target.texture(), nullptr);
    {
        // The inner scope runs the destructor of the second target, which brings the count from 2
        // back to 1.
        KTextureDX9 other(m_rs.get());
        ASSERT_TRUE(other.createRenderTarget(8, 8, false, false, false));
        EXPECT_EQ(other.format(), FORMAT_R5G6B5);
        EXPECT_EQ(m_rs->renderTargetCount(), 2);
    }
    EXPECT_EQ(m_rs->renderTargetCount(), 1);
}

TEST_F(DX9Fixture, RenderTargetOutOfVideoMemoryFlushesAndRetries)
{
    ASSERT_TRUE(create());
    KTextureDX9 target(m_rs.get());
    // One failure hits the first attempt. The managed resources are evicted and the second attempt
    // goes through, so the caller sees success.
    m_runtime.failTextureCreations(1, result(RESULT_OUT_OF_VIDEO_MEMORY));
    EXPECT_TRUE(target.createRenderTarget(64, 64, true, false, false));
    EXPECT_TRUE(logged("D3D9: out of VRAM for render target, size 64x64, pixel format 22, flushing"));
    EXPECT_EQ(m_runtime.countCalls("evictManagedResources"), 1);
    // Two failures use up both the first attempt and the retry, so the call fails and the log says
    // that it had already flushed.
    m_runtime.failTextureCreations(2, result(RESULT_OUT_OF_VIDEO_MEMORY));
    EXPECT_FALSE(target.createRenderTarget(64, 64, true, false, false));
    EXPECT_TRUE(
        logged("D3D9: CreateSurface (render target) returned 0xA3D90005 after flushing managed textures, "
               "size 64x64, pixel format 22, ERROR"));
    // A single failure is enough here: eviction and retry are kept for lack of memory, as freeing
    // memory would not help an invalid call.
    m_runtime.failTextureCreations(1, result(RESULT_INVALID_CALL));
    EXPECT_FALSE(target.createRenderTarget(64, 64, true, false, false));
    EXPECT_TRUE(
        logged("D3D9: CreateSurface returned 0xA3D90001 for a render target, size 64x64, pixel format 22, "
               "ERROR"));
}

TEST_F(DX9Fixture, UploadsReuseOrRecreateTheTexture)
{
    // Padding after each row means that an upload has to step by the texture's pitch. A 4-pixel
    // row is 16 bytes, but the next row starts 12 bytes later than that.
    m_runtime.script.pitchPadding = 12;
    ASSERT_TRUE(create());
    KTextureDX9 texture(m_rs.get());
    std::vector<uint32_t> small(4 * 4, 0xFF0000FFu);  // opaque red, bytes R G B A
    std::vector<uint32_t> large(8 * 8, 0xFF00FF00u);  // opaque green
    m_runtime.clearCalls();
    ASSERT_TRUE(texture.copyPixelsToTexture(small.data(), 4, 4, true, false, false));
    ASSERT_TRUE(texture.copyPixelsToTexture(small.data(), 4, 4, true, false, false));
    EXPECT_EQ(m_runtime.countCalls("createTexture"), 1);
    EXPECT_EQ(texture.format(), FORMAT_X8R8G8B8);
    // A different size makes a new texture that holds the whole picture.
    ASSERT_TRUE(texture.copyPixelsToTexture(large.data(), 8, 8, true, false, false));
    EXPECT_EQ(m_runtime.countCalls("createTexture 8 8"), 1);
    auto* memory = static_cast<MemoryTexture*>(texture.texture());
    MemorySurface* level = memory->levels[0];
    EXPECT_EQ(level->desc.width, 8u);
    uint32_t last;
    // Reads the last pixel of the 8x8 picture: row 7, byte 7 * 4 = 28. Both the new size and the
    // row stepping must be right for it to be green.
    std::memcpy(&last, level->row(7) + 7 * 4, 4);
    // The top byte is masked off because X8R8G8B8 gives it no meaning.
    EXPECT_EQ(last & 0x00FFFFFFu, 0x0000FF00u);  // B G R X: green
    // A different format makes a new one too; mipmaps always do.
    ASSERT_TRUE(texture.copyPixelsToTexture(large.data(), 8, 8, true, true, false));
    EXPECT_EQ(texture.format(), FORMAT_A8R8G8B8);
    ASSERT_TRUE(texture.copyPixelsToTexture(large.data(), 8, 8, true, true, true));
    ASSERT_TRUE(texture.copyPixelsToTexture(large.data(), 8, 8, true, true, true));
    // The five creations are the first 4x4, the 8x8, the one with alpha and the two with mipmaps.
    // Only the repeated 4x4 upload reused its texture.
    EXPECT_EQ(m_runtime.countCalls("createTexture"), 5);
}

TEST_F(DX9Fixture, SixteenBitUploadFallsBackToX1R5G5B5)
{
    // Taking the preferred 16-bit format away makes the first choice fail. The upload logs that
    // and still returns true, because the second format works.
    m_runtime.script.textureFormats.erase(FORMAT_R5G6B5);
    ASSERT_TRUE(create());
    KTextureDX9 texture(m_rs.get());
    const uint32_t pixels[4] = {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u};
    EXPECT_TRUE(texture.copyPixelsToTexture(pixels, 2, 2, false, false, false));
    EXPECT_EQ(texture.format(), FORMAT_X1R5G5B5);
    EXPECT_TRUE(logged("D3D9: unsupported texture format 24 for copyPixelsToTexture, ERROR"));
}

TEST_F(DX9Fixture, BuffersCheckTheirSize)
{
    ASSERT_TRUE(create());
    KVertexBufferDX9 vertices(m_rs.get());
    // Passing null reserves the 64 bytes without filling them.
    ASSERT_TRUE(vertices.allocBufferObject(nullptr, 64));
    std::vector<uint8_t> bytes(100, 7);
    EXPECT_FALSE(vertices.update(bytes.data(), 100));
    EXPECT_TRUE(logged("KVertexBufferDX9::update: size overrun, 100 > 64"));
    EXPECT_TRUE(vertices.update(bytes.data(), 64));
    EXPECT_FALSE(vertices.isMapped());

    KIndexBufferDX9 indices(m_rs.get());
    EXPECT_FALSE(indices.allocBufferObject(nullptr, 0));
    EXPECT_TRUE(logged("KIndexBufferDX9::allocBufferObject: allocSize = 0"));
    ASSERT_TRUE(indices.allocStaticBufferObject(bytes.data(), 20));
    // The limit is the 20 bytes asked for, not the 32 that the device buffer was rounded up to, so
    // 22 is refused even though it would fit.
    EXPECT_FALSE(indices.updateStatic(bytes.data(), 22));
    EXPECT_TRUE(logged("KIndexBufferDX9::update: size overrun, 22 > 20"));
    EXPECT_EQ(m_runtime.countCalls("createIndexBuffer 32 8 1"), 1);  // rounded, write-only, managed

    // While the device is lost, nothing maps.
    m_rs->markDeviceLost();
    EXPECT_EQ(vertices.mapBuffer(K_BUFFER_MAP_WRITE, true), nullptr);
    // Two bytes are well within the limit, so the refusal is due to the lost device alone.
    EXPECT_FALSE(indices.updateStatic(bytes.data(), 2));
}

TEST_F(DX9Fixture, StaticGeometryDescribesItsBuffers)
{
    ASSERT_TRUE(create());
    KStaticGeometryDX9 mesh(m_rs.get());
    EXPECT_FALSE(mesh.isReady());
    KBatchVertex vertices[3];
    const float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const uint16_t indices[3] = {0, 1, 2};
    mesh.setVertices(vertices, 3, K_PRIMITIVE_TRIANGLE_LIST);
    mesh.setNormals(normals, 3);
    mesh.setIndices(indices, 3);
    ASSERT_TRUE(mesh.isReady());
    EXPECT_FALSE(mesh.isDynamic());
    EXPECT_TRUE(mesh.updateVertices(vertices, 3));
    // An update has to bring the vertex count that the mesh was built with: 3 passes, 2 is
    // refused.
    EXPECT_FALSE(mesh.updateVertices(vertices, 2));
    KGeometry geometry;
    mesh.getGeometry(geometry);
    ASSERT_EQ(geometry.getStreams().size(), 2);
    EXPECT_EQ(geometry.getStreams()[0].kind, K_STREAM_BATCH_VERTEX);
    // Three vertices of 36 bytes each, 108 in all. The normals follow as a separate stream, and
    // the indices are counted apart from the streams.
    EXPECT_EQ(geometry.getStreams()[0].range.size, 3 * 36);
    EXPECT_EQ(geometry.getStreams()[1].kind, K_STREAM_FLOAT3);
    EXPECT_EQ(geometry.getIndexCount(), 3);
    EXPECT_TRUE(m_rs->drawGeometry(geometry));
    // Stops the test here if nothing was drawn, since back() on an empty list is undefined.
    ASSERT_FALSE(device().draws.empty());
    EXPECT_TRUE(device().draws.back().indexed);
    EXPECT_EQ(device().draws.back().primitiveCount, 1u);
}
