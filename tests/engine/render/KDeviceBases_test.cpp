/*
 * Builds mock device objects directly and checks the state and return values that textures, static
 * geometry and shader programs start with and report. Each test makes its own device, puts one
 * object on it, then calls setters and reads the fields, flags or log they leave.
 */
#include <gtest/gtest.h>

#include "tests/engine/render/RenderTestSupport.h"

namespace {

using mockrender::MockRenderSystem;
using mockrender::MockShaderProgram;
using mockrender::MockStaticGeometry;
using mockrender::MockTexture;

TEST(DeviceBases, ANewTextureIsEmptyAndLost)
{
    MockRenderSystem device;
    MockTexture texture(&device);
    EXPECT_EQ(texture.getWidth(), 1.0f);
    EXPECT_EQ(texture.getHeight(), 1.0f);
    EXPECT_TRUE(texture.isContentLost());
    EXPECT_FALSE(texture.isRenderTarget());
    // A new texture has a UV scale of 1 on both axes, matching its 1 by 1 size.
    float u = 0, v = 0;
    texture.getUVScale(&u, &v);
    EXPECT_EQ(u, 1.0f);
    EXPECT_EQ(v, 1.0f);
    texture.requestClear();
    EXPECT_TRUE(texture.clearRequested());
}

TEST(DeviceBases, StaticGeometryUpdatesMustMatchTheRecordedCounts)
{
    MockRenderSystem device;
    ++device.geometriesAlive;
    MockStaticGeometry geometry(&device);
    EXPECT_EQ(geometry.getPrimitiveType(), K_PRIMITIVE_NONE);
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    geometry.setIndices(indices, 6);
    const uint16_t other[6] = {5, 5, 5, 5, 5, 5};
    // Five indices do not match the six recorded by setIndices, so the call is refused as a whole
    // instead of writing a shorter run.
    EXPECT_FALSE(geometry.updateIndices(other, 5));
    EXPECT_EQ(geometry.indices[0], 0);  // nothing written
    EXPECT_TRUE(geometry.updateIndices(other, 6));
    EXPECT_EQ(geometry.indices[0], 5);
    const float normals[3] = {0, 0, 1};
    geometry.setNormals(normals, 1);
    // The array holds one normal, so the count has to be refused before the data is read.
    EXPECT_FALSE(geometry.updateNormals(normals, 2));
}

TEST(DeviceBases, FailLoadClearsTheLoadedFlagAndLogsOnlyAMessage)
{
    MockRenderSystem device;
    ++device.programsAlive;
    MockShaderProgram program(&device);
    EXPECT_TRUE(program.isLoaded());
    LogCapture log;
    // Comparing with the text taken here shows that the null message added nothing.
    const std::string before = log.text();
    EXPECT_FALSE(program.failLoad(nullptr));
    EXPECT_FALSE(program.isLoaded());
    EXPECT_EQ(log.text(), before);  // nothing logged
    EXPECT_FALSE(program.failLoad("shader: bad text"));
    EXPECT_TRUE(log.contains("shader: bad text"));
}

}  // namespace
