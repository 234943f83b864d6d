#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "engine/render/KGraphicDeferred.h"
#include "engine/render/KShaderProgramDeferred.h"
#include "engine/render/KSplicePacker.h"
#include "engine/render/KStaticGeometryDeferred.h"
#include "tests/engine/render/DeferredTestSupport.h"

namespace {

using mockrender::MockShaderProgram;
using mockrender::MockStaticGeometry;
using mockrender::MockTexture;

KPixelRef pixelsOf(int32_t width, int32_t height, uint32_t value)
{
    KPixelRef pixels;
    pixels.Allocate(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t i = 0; i < width * height; ++i)
        pixels[static_cast<size_t>(i)] = value;
    return pixels;
}

class DeferredObjectsTest : public ::testing::Test, public DeferredFixture {
protected:
    std::unique_ptr<KGraphicDeferred> newPicture()
    {
        return std::unique_ptr<KGraphicDeferred>(static_cast<KGraphicDeferred*>(renderer.createGraphic()));
    }
    static MockTexture* devicePiece(KGraphicDeferred& picture, int32_t index)
    {
        return static_cast<MockTexture*>(picture.getDevicePicture()->getTexture(index, false));
    }
};

TEST_F(DeferredObjectsTest, ARecordedUploadAnswersSizesAtOnceAndReachesTheDeviceNextPass)
{
    auto picture = newPicture();
    renderer.flushDynamicGeometry();
    KPixelRef pixels = pixelsOf(100, 60, 0xFF00FF00u);
    EXPECT_TRUE(picture->makePictureFromArray(pixels, 100, 60, true, false));
    pixels.Reset();  // the command keeps its own reference
    EXPECT_EQ(picture->getWidth(), 100.0f);
    EXPECT_EQ(picture->getHeight(), 60.0f);
    EXPECT_EQ(picture->getDevicePicture()->getWidth(), 0.0f);  // still empty
    EXPECT_EQ(picture->getTextureWidth(0), 128.0f);            // the size the upload will give
    picture->blitQuad(0, 0, 100, 0, 100, 60, 0, 60, 0, 0, 100, 0, 100, 60, 0, 60);
    renderer.replay(false);
    renderer.flipBackBuffer();
    renderer.discardFrame();
    EXPECT_TRUE(backEnd->draws.empty());

    frame();
    EXPECT_EQ(picture->getDevicePicture()->getWidth(), 100.0f);
    MockTexture* texture = devicePiece(*picture, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixels[0], 0xFF00FF00u);
    ASSERT_EQ(backEnd->draws.size(), 1u);
    EXPECT_EQ(backEnd->draws[0].texture, texture);
    EXPECT_FLOAT_EQ(backEnd->draws[0].vertices[1].u, 100.0f / 128.0f);
}

TEST_F(DeferredObjectsTest, ASplicedUploadUsesTheSplicesTheWrapperComputed)
{
    KSplicePacker::setMaxTextureSize(512, 512);
    KSplicePacker::setNonSquareAllowed(false);
    auto picture = newPicture();
    renderer.flushDynamicGeometry();
    ASSERT_TRUE(picture->makePictureFromArray(pixelsOf(1000, 700, 0xFF112233u), 1000, 700, true, true));
    ASSERT_TRUE(picture->isSpliced());
    KSplice wrapperSplices[K_MAX_SPLICES];
    const int32_t count = picture->getSpliceCount();
    std::memcpy(static_cast<void*>(wrapperSplices), picture->getSplices(), sizeof(KSplice) * count);
    // Another picture packs in between: the device must not pack again.
    KSplicePacker::setMaxTextureSize(256, 256);
    renderer.replay(false);
    renderer.discardFrame();
    frame();
    KGraphic* device = picture->getDevicePicture();
    ASSERT_EQ(device->getSpliceCount(), count);
    EXPECT_EQ(std::memcmp(device->getSplices(), wrapperSplices, sizeof(KSplice) * count), 0);
    EXPECT_EQ(device->getPieceCount(), picture->getPieceCount());
    for (int32_t i = 0; i < picture->getPieceCount(); ++i)
        EXPECT_EQ(picture->getTexture(i, false), device->getTexture(i, false)) << i;
    KSplicePacker::setMaxTextureSize(512, 512);
}

TEST_F(DeferredObjectsTest, DestroyingAWrapperRightAfterARecordedUploadKeepsTheFrameIntact)
{
    auto picture = newPicture();
    renderer.flushDynamicGeometry();
    picture->makePictureFromArray(pixelsOf(16, 16, 0xFFFFFFFFu), 16, 16, true, true);
    picture->blitTriangle(0, 0, 16, 0, 0, 16, 0, 0, 16, 0, 0, 16);
    picture.reset();
    renderer.replay(false);
    renderer.discardFrame();
    frame();
    ASSERT_EQ(backEnd->draws.size(), 1u);
    ASSERT_NE(backEnd->draws[0].texture, nullptr);
    EXPECT_EQ(static_cast<MockTexture*>(backEnd->draws[0].texture)->uploads, 1);
    EXPECT_EQ(backEnd->graphicsAlive, 1);
    frame();
    EXPECT_EQ(backEnd->graphicsAlive, 0);
}

TEST_F(DeferredObjectsTest, PictureStateCallsAreRecordedOrDirect)
{
    auto picture = newPicture();
    picture->setFilter(true);  // outside recording: straight to the device
    EXPECT_TRUE(picture->getDevicePicture()->m_filter);

    renderer.flushDynamicGeometry();
    picture->setWrapMode(K_WRAP_REPEAT);
    picture->setMipmaps(true);
    EXPECT_TRUE(picture->makeRenderTarget(64, 32, true, true, false));
    picture->beginRenderToTarget();
    picture->endRenderToTarget();
    EXPECT_EQ(picture->m_wrapMode, K_WRAP_REPEAT);
    EXPECT_EQ(picture->getDevicePicture()->m_wrapMode, K_WRAP_CLAMP);
    renderer.replay(false);
    renderer.discardFrame();
    renderer.flushDynamicGeometry();
    renderer.replay(true);  // skipDrawing: targets are made but not drawn into
    KGraphic* device = picture->getDevicePicture();
    EXPECT_EQ(device->m_wrapMode, K_WRAP_REPEAT);
    EXPECT_TRUE(device->m_mipmaps);
    EXPECT_TRUE(device->isRenderTarget());
    EXPECT_TRUE(picture->isRenderTarget());
    EXPECT_EQ(devicePiece(*picture, 0)->begins, 0);
    renderer.discardFrame();
}

// A render target's texture scale is set by the update pass after it draws
// the target; the pieces it changes are the device's, which the main thread
// binds while it replays the frame before. The scale a replayed draw binds is
// the one the update pass set before recording that draw, even when the
// update pass of the next frame has set another meanwhile.
TEST_F(DeferredObjectsTest, AReplayedDrawBindsTheTextureScaleRecordedBeforeIt)
{
    auto picture = newPicture();
    ASSERT_TRUE(picture->makeRenderTarget(64, 32, true, true, false));
    MockTexture* piece = devicePiece(*picture, 0);
    ASSERT_NE(piece, nullptr);
    const auto pieceScale = [piece] {
        float u = 0.0f, v = 0.0f;
        piece->getUVScale(&u, &v);
        return std::pair<float, float>(u, v);
    };
    picture->setTextureScale(1.5f, 1.25f);  // outside recording: straight to the device
    EXPECT_EQ(pieceScale(), std::make_pair(1.5f, 1.25f));

    renderer.flushDynamicGeometry();
    picture->setTextureScale(2.0f, 4.0f);
    picture->blitQuad(0, 0, 64, 0, 64, 32, 0, 32, 0, 0, 64, 0, 64, 32, 0, 32);
    EXPECT_EQ(pieceScale(), std::make_pair(1.5f, 1.25f));  // recording leaves the device piece alone
    renderer.replay(false);
    renderer.flipBackBuffer();
    renderer.discardFrame();

    renderer.flushDynamicGeometry();
    picture->setTextureScale(3.0f, 5.0f);  // the next frame, before the main thread replays the one above
    EXPECT_EQ(pieceScale(), std::make_pair(1.5f, 1.25f));
    renderer.replay(false);
    ASSERT_EQ(backEnd->draws.size(), 1u);
    EXPECT_EQ(backEnd->draws[0].texture, piece);
    EXPECT_FLOAT_EQ(backEnd->draws[0].textureParams[0], 2.0f);
    EXPECT_FLOAT_EQ(backEnd->draws[0].textureParams[1], 4.0f);
    renderer.flipBackBuffer();
    renderer.discardFrame();

    frame();
    EXPECT_EQ(pieceScale(), std::make_pair(3.0f, 5.0f));
}

TEST_F(DeferredObjectsTest, ShaderWrapperRecordsLoadsAndDeliversUniformsByKey)
{
    std::unique_ptr<KShaderProgram> program(renderer.createShaderProgram());
    auto* wrapper = static_cast<KShaderProgramDeferred*>(program.get());
    auto* device = static_cast<MockShaderProgram*>(wrapper->getDeviceProgram());
    renderer.flushDynamicGeometry();
    EXPECT_TRUE(program->loadShaderProgramStr("Tint:3", "pixel.Gain:0"));
    EXPECT_TRUE(program->hasUniform("anything"));  // not loaded yet
    EXPECT_TRUE(program->setUniformVec4f("TINT", 1, 2, 3, 4));
    EXPECT_TRUE(program->setUniformFloat("gain", 0.5f));
    EXPECT_TRUE(program->setUniformFloat("missing", 1.0f));
    program->freeShaderProgram();  // no effect while recording
    program->setActive(true);
    EXPECT_TRUE(program->isActive());
    EXPECT_EQ(program->findUniform("Tint").location, -1);
    EXPECT_FALSE(device->isValid());
    renderer.replay(false);
    renderer.discardFrame();
    {
        LogCapture log;
        frame();
        EXPECT_FALSE(log.contains("not found"));  // the missing name was dropped quietly
    }
    ASSERT_EQ(device->loads.size(), 1u);
    EXPECT_EQ(device->loads[0], "str Tint:3 | pixel.Gain:0");
    EXPECT_TRUE(device->isActive());
    EXPECT_EQ(device->getUniforms().at("Tint").value.f[3], 4.0f);
    EXPECT_EQ(device->getUniforms().at("pixel.Gain").value.f[0], 0.5f);
    EXPECT_TRUE(program->isValid());
    EXPECT_TRUE(program->hasUniform("Tint"));
    EXPECT_FALSE(program->hasUniform("anything"));
    // The wrapper answers from its own copy of the device's table.
    EXPECT_NE(&program->getUniforms(), &device->getUniforms());
    EXPECT_EQ(program->getUniforms().size(), device->getUniforms().size());
    EXPECT_EQ(program->getUniforms().count("pixel.Gain"), 1u);

    program->freeShaderProgram();  // outside recording it reaches the device
    EXPECT_EQ(device->loads.back(), "free");
    EXPECT_FALSE(program->isValid());
    EXPECT_TRUE(program->hasUniform("anything"));
    program.reset();
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(backEnd->programsAlive, 0);
}

TEST_F(DeferredObjectsTest, StaticGeometryWrapperCopiesTheCallersArrays)
{
    std::unique_ptr<KStaticGeometry> geometry(renderer.createStaticGeometry());
    auto* device =
        static_cast<MockStaticGeometry*>(static_cast<KStaticGeometryDeferred*>(geometry.get())->getDeviceGeometry());
    renderer.flushDynamicGeometry();
    {
        std::vector<KBatchVertex> vertices(4);
        vertices[3].x = 9.0f;
        std::vector<uint16_t> indices = {0, 1, 2, 2, 3, 0};
        geometry->setVertices(vertices.data(), 4, K_PRIMITIVE_TRIANGLE_LIST);
        geometry->setIndices(indices.data(), 6);
        EXPECT_TRUE(geometry->updateIndices(indices.data(), 5));  // answered true while recording
    }                                                             // the caller's arrays are gone
    EXPECT_FALSE(geometry->isReady());
    KGeometry out;
    geometry->getGeometry(out);
    EXPECT_TRUE(out.getStreams().empty());
    renderer.replay(false);
    renderer.discardFrame();
    frame();
    ASSERT_EQ(device->vertices.size(), 4u);
    EXPECT_EQ(device->vertices[3].x, 9.0f);
    EXPECT_EQ(device->indices.size(), 6u);  // the mismatched update was refused at replay
    EXPECT_TRUE(geometry->isReady());
    EXPECT_FALSE(geometry->updateVertices(nullptr, 3));  // direct outside recording
    geometry->getGeometry(out);
    EXPECT_EQ(out.getVertexCount(), 4);
}

// Loader threads upload pictures outside recording: the device work is
// queued and runs on the main thread at the next replay.
TEST_F(DeferredObjectsTest, UploadsFromAnotherThreadRunOnTheMainThread)
{
    std::unique_ptr<KGraphicDeferred> picture;
    std::thread loader([&] {
        picture = newPicture();
        EXPECT_TRUE(picture->makePictureFromArray(pixelsOf(8, 8, 0xFF0000FFu), 8, 8, true, false));
    });
    loader.join();
    MockTexture* texture = devicePiece(*picture, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->uploads, 0);
    frame();
    EXPECT_EQ(texture->uploads, 1);
    EXPECT_EQ(texture->uploadThread, std::this_thread::get_id());
    EXPECT_EQ(texture->pixels[0], 0xFF0000FFu);
}

// A device lost while a recorded upload replays: nothing is presented from
// the upload; the pixels stay pending and go up once the device is back.
TEST_F(DeferredObjectsTest, AnUploadRefusedByALostDeviceIsRetriedAtLaterReplays)
{
    auto picture = newPicture();
    renderer.flushDynamicGeometry();
    picture->makePictureFromArray(pixelsOf(4, 4, 0xFF123456u), 4, 4, true, false);
    renderer.replay(false);
    renderer.discardFrame();
    backEnd->deviceLost = true;
    const int flipsBefore = backEnd->flips;
    renderer.flushDynamicGeometry();
    renderer.replay(false);
    EXPECT_EQ(backEnd->flips, flipsBefore);
    EXPECT_TRUE(picture->getDevicePicture()->hasPendingUpload());
    renderer.discardFrame();
    frame();
    EXPECT_TRUE(picture->getDevicePicture()->hasPendingUpload());
    backEnd->deviceLost = false;
    frame();
    EXPECT_FALSE(picture->getDevicePicture()->hasPendingUpload());
    EXPECT_EQ(devicePiece(*picture, 0)->pixels[0], 0xFF123456u);
}

}  // namespace
