/*
 * Runs the base render system through a mock device that records what reaches it: issued commands
 * as text, matrix constants and applied uniforms in lists. One test covers capability bits and
 * texture stages, one the four texture parameters, and the last binds a whole shader program. That
 * one declares uniforms, stores global constants on the device, calls bindShaderUniforms once and
 * then reads the recorded lists, so the order of the records matters as much as their values.
 */
#include <gtest/gtest.h>

#include "engine/render/KRenderSystem.h"
#include "engine/render/KShaderProgram.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace {

using mockrender::MockRenderSystem;
using mockrender::MockShaderProgram;
using mockrender::MockTexture;

TEST(RenderSystemBase, CapabilitiesAndTextureStages)
{
    MockRenderSystem device;
    // Even with all bits set, a query for 0 must fail. A test of the form (caps & mask) == mask
    // would let 0 pass.
    device.fields().capabilities = 0xFFFFFFFFu;
    EXPECT_FALSE(device.isCapable(0));
    EXPECT_TRUE(device.isCapable(K_CAPS_SHADERS));

    device.setTexture(nullptr, 2);
    device.setTextureStage(2);
    ASSERT_EQ(device.calls.size(), 2u);
    EXPECT_EQ(device.calls[0], "applyTextureCommand 127 2");
    EXPECT_EQ(device.calls[0], device.calls[1]);

    MockTexture texture(&device);
    // The texture is stored under stage 7 and must be found through stages 3 and 9 as well, so
    // these three numbers have to resolve to the same slot.
    device.setStageTexture(7, &texture);
    EXPECT_TRUE(device.isStageTexture(3, &texture));
    EXPECT_TRUE(device.isStageTexture(9, &texture));
    EXPECT_FALSE(device.hasStageTexture());
    float params[4];
    device.getTextureParams(4, params);
    EXPECT_EQ(params[0], 1.0f);
    EXPECT_EQ(params[2], 0.0f);
}

TEST(RenderSystemBase, TextureParamsCarryTheUVScaleAndTexelSize)
{
    MockRenderSystem device;
    MockTexture texture(&device);
    const uint32_t pixels[8 * 4] = {};
    texture.copyPixelsToTexture(pixels, 8, 4, true, true, false);
    texture.setUVScale(0.5f, 2.0f);
    device.setStageTexture(1, &texture);
    float params[4];
    device.getTextureParams(1, params);
    EXPECT_FLOAT_EQ(params[0], 0.5f);
    EXPECT_FLOAT_EQ(params[1], 2.0f);
    // The last two parameters are the UV scale divided by the texture size: 0.5 / 8 = 0.0625
    // across and 2 / 4 = 0.5 down. The unequal sides make a swap of width and height show up.
    EXPECT_FLOAT_EQ(params[2], 0.5f / 8);
    EXPECT_FLOAT_EQ(params[3], 2.0f / 4);
}

TEST(RenderSystemBase, BindShaderUniformsFillsBuiltInsAndGlobalConstants)
{
    MockRenderSystem device;
    device.fields().backBufferWidth = 200;
    device.fields().backBufferHeight = 100;
    MockShaderProgram program(&device);
    ++device.programsAlive;
    ASSERT_TRUE(program.loadShaderProgramStr("kMVPMatrix kNormalMatrix kWindowParams:3 kTex0Params:3 gain:0",
                                             "tint:3 flags:10 count:4 mat:12 hidden:0"));
    // Location -1 marks a uniform without a place in the shader; binding must skip it although a
    // constant of that name is set below.
    program.findUniform("hidden").location = -1;
    program.setUniformFloat("gain", 0.25f);

    // The upper-case name must still reach the uniform "gain", because names are matched by a key
    // that ignores case.
    device.setGlobalShaderConstant("GAIN", 9.0f, 0, 0, 0);
    device.setGlobalShaderConstant("tint", 1.0f, 2.0f, 3.0f, 4.0f);
    device.setGlobalShaderConstant("tint", 5.0f, 6.0f, 7.0f, 8.0f);  // replaces the first
    // A boolean takes "not zero" for each component: 0.5 becomes 1, where a cast to int would give
    // 0, and -1 becomes 1 too.
    device.setGlobalShaderConstant("flags", 0.0f, 0.5f, -1.0f, 0.0f);
    // Integers are truncated toward zero, so -2.7 gives -2; rounding down would give -3.
    device.setGlobalShaderConstant("count", -2.7f, 0, 0, 0);
    device.setGlobalShaderConstant("mat", 1, 1, 1, 1);
    device.setGlobalShaderConstant("hidden", 1, 1, 1, 1);

    device.bindShaderUniforms(&program);

    // The two matrix built-ins arrive through the matrix constants, apart from the applied
    // uniforms searched below.
    ASSERT_EQ(device.matrixConstants.size(), 2u);
    // Collects the records of one name in the order they were applied, so index 0 is the uniform's
    // own value and index 1 the global constant that overrides it.
    auto applied = [&](const char* name) {
        std::vector<KShaderUniform> found;
        const uint32_t key = KShaderUniformDB::hashName(name);
        for (const KShaderUniform& u : device.appliedUniforms)
            if (u.key == key)
                found.push_back(u);
        return found;
    };
    auto window = applied("kWindowParams");
    ASSERT_EQ(window.size(), 1u);
    EXPECT_EQ(window[0].value.f[0], 200.0f);
    // Width over height: 200 / 100 = 2.
    EXPECT_EQ(window[0].value.f[2], 2.0f);
    auto tex = applied("kTex0Params");
    ASSERT_EQ(tex.size(), 1u);
    EXPECT_EQ(tex[0].value.f[0], 1.0f);  // no texture on stage 0
    EXPECT_EQ(tex[0].value.f[2], 0.0f);

    auto gain = applied("gain");  // own value, then the constant
    ASSERT_EQ(gain.size(), 2u);
    EXPECT_EQ(gain[0].value.f[0], 0.25f);
    EXPECT_EQ(gain[1].value.f[0], 9.0f);
    auto tint = applied("tint");
    // One own value plus one constant; had the second "tint" been added instead of replacing the
    // first, there would be three records.
    ASSERT_EQ(tint.size(), 2u);
    EXPECT_EQ(tint[1].value.f[3], 8.0f);
    auto flags = applied("flags");
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[1].value.i[0], 0);
    EXPECT_EQ(flags[1].value.i[1], 1);
    EXPECT_EQ(flags[1].value.i[2], 1);
    auto count = applied("count");
    ASSERT_EQ(count.size(), 2u);
    EXPECT_EQ(count[1].value.i[0], -2);
    auto mat = applied("mat");
    ASSERT_EQ(mat.size(), 2u);
    EXPECT_EQ(mat[1].value.f[0], 0.0f);      // a matrix keeps its own value
    EXPECT_TRUE(applied("hidden").empty());  // location -1 receives nothing
}

}  // namespace
