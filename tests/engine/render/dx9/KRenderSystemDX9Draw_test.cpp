/*
 * Drives the Direct3D 9 render back end against an in-memory device and checks what reaches it. A
 * typical test calls create(), works through m_rs, then reads either the resulting state from
 * device() or the recorded calls from m_runtime. Calls pile up from the start of a test, so
 * clearCalls() comes before a count that should cover one step only. The runtime also plays the
 * failures: it can be told to lose the device or to fail resets, and flipBackBuffer is where the
 * back end notices and recovers. The capture test builds its own runtime and render system for
 * each pixel format instead.
 */
#include "tests/engine/render/dx9/DX9TestSupport.h"

#include <filesystem>
#include <thread>

#include "engine/image/KImageBuffer.h"
#include "engine/render/KGraphic.h"
#include "engine/render/dx9/KShaderProgramD3D9.h"
#include "engine/render/dx9/KTextureDX9.h"
#include "tests/support/temp/TempFolder.h"

using namespace d3d9;

namespace {

// Sets only the coordinates that differ from a default KBatchVertex. Y grows upward, so the corner
// 10 units down is at -10. The optional normals become a second stream, which gives the draw test
// a layout with two streams to declare.
KGeometry triangle(bool withNormals)
{
    KBatchVertex vertices[3];
    vertices[1].x = 10;
    vertices[2].y = -10;
    KGeometry geometry;
    geometry.addVertices(vertices, 3, K_PRIMITIVE_TRIANGLE_LIST);
    if (withNormals) {
        const float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        geometry.addStream3f(normals, 3);
    }
    return geometry;
}

}  // namespace

TEST_F(DX9Fixture, ClippingMovesTheViewport)
{
    ASSERT_TRUE(create());
    const Opal::Matrix4 frameProjection = m_rs->projectionMatrix();
    // The rectangle is left, top, right, bottom: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    m_rs->setClipRect(true, 10, 20, 110, 70);
    const Viewport& v = device().viewport;
    EXPECT_EQ(v.x, 10u);
    EXPECT_EQ(v.y, 20u);
    EXPECT_EQ(v.width, 100u);
    EXPECT_EQ(v.height, 50u);
    // The projection shrinks with the viewport so that one unit stays one pixel. Clip space spans
    // 2, which gives 2 / 100 = 0.02 per unit across and 2 / 50 = 0.04 per unit up.
    EXPECT_FLOAT_EQ(m_rs->projectionMatrix()[0], 2.0f / 100.0f);
    EXPECT_FLOAT_EQ(m_rs->projectionMatrix()[5], 2.0f / 50.0f);
    // The clip's top-left corner lands on the viewport's top-left corner.
    const Opal::Vector3 corner = m_rs->projectionMatrix().TransformPoint(Opal::Vector3(10, -20, 0));
    EXPECT_NEAR(corner.x, -1.0f, 1e-5);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5);
    EXPECT_TRUE(device().inScene);

    // With the flag off the coordinates do not matter: zeros still give back the full 800x600
    // viewport, and the loop below compares the matrix with the copy taken before clipping.
    m_rs->setClipRect(false, 0, 0, 0, 0);
    EXPECT_EQ(device().viewport.width, 800u);
    EXPECT_EQ(device().viewport.height, 600u);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m_rs->projectionMatrix()[i], frameProjection[i]);

    // Edges outside the back buffer are pulled in to it: -5 becomes 0 and 5000 becomes 800, while
    // the bottom edge at 10 is kept.
    m_rs->setClipRect(true, -5, 0, 5000, 10);
    EXPECT_EQ(device().viewport.x, 0u);
    EXPECT_EQ(device().viewport.width, 800u);
    EXPECT_EQ(device().viewport.height, 10u);
    // A frame start restores the full viewport too.
    m_rs->beginFrame(false);
    EXPECT_EQ(device().viewport.height, 600u);
    // Nothing happens while the device is lost.
    m_rs->markDeviceLost();
    m_runtime.clearCalls();
    m_rs->setClipRect(true, 1, 1, 2, 2);
    EXPECT_EQ(m_runtime.countCalls("setViewport"), 0);
}

TEST_F(DX9Fixture, RenderTargetsNestFourDeep)
{
    ASSERT_TRUE(create());
    std::vector<std::unique_ptr<KTextureDX9>> targets;
    for (int i = 0; i < 5; ++i) {
        // Widths from 32 to 36 make the targets recognisable through getRenderWidth(). The
        // unique_ptr keeps a texture at a fixed address while the vector grows.
        targets.push_back(std::make_unique<KTextureDX9>(m_rs.get()));
        ASSERT_TRUE(targets.back()->createRenderTarget(32 + i, 32, true, true, false));
    }
    // Red would show up in the clear count below if a target picked up the ordinary clear colour.
    m_rs->setClearColor(1, 0, 0, 1);
    m_runtime.clearCalls();
    for (auto& target : targets)
        target->beginRenderToTarget();
    // Five begins leave a depth of 4, because the fifth pushes targets[0] out at the bottom. The
    // width is the 36 asked for targets[4], not the power-of-two size that its texture is rounded
    // to.
    EXPECT_EQ(m_rs->targetDepth(), 4);
    EXPECT_EQ(m_rs->getRenderWidth(), 36);
    EXPECT_TRUE(m_rs->isRenderingToTarget());
    // Each first drawing clears to transparent black, whatever the clear colour.
    EXPECT_EQ(m_runtime.countCalls("clear 1 00000000"), 5);
    EXPECT_EQ(device().renderTarget, static_cast<MemoryTexture*>(targets[4]->texture())->levels[0]);

    targets[4]->endRenderToTarget();
    targets[3]->endRenderToTarget();
    // targets[1] and targets[2] remain, so the device returns to targets[2], which is 32 + 2 = 34
    // wide.
    EXPECT_EQ(m_rs->targetDepth(), 2);
    EXPECT_EQ(m_rs->getRenderWidth(), 34);
    EXPECT_EQ(device().renderTarget, static_cast<MemoryTexture*>(targets[2]->texture())->levels[0]);

    // The flip needs the back buffer, so it ends the targets still open and logs a line for each
    // of them: two here.
    m_rs->flipBackBuffer();
    EXPECT_EQ(m_log->count("D3D9: missing endRenderToTarget"), 2);
    EXPECT_EQ(m_rs->targetDepth(), 0);
    EXPECT_FALSE(m_rs->isRenderingToTarget());
    EXPECT_EQ(device().renderTarget, device().backBuffer);
    EXPECT_EQ(m_rs->getRenderWidth(), 800);
    // Content is lost until the end of the first drawing; the oldest target
    // fell off the stack and was never ended.
    EXPECT_FALSE(targets[4]->isContentLost());
    EXPECT_FALSE(targets[1]->isContentLost());
    EXPECT_TRUE(targets[0]->isContentLost());
}

TEST_F(DX9Fixture, TextureStagesAvoidRepeatedCalls)
{
    ASSERT_TRUE(create());
    KTextureDX9 texture(m_rs.get());
    const uint32_t pixel = 0xFFFFFFFFu;
    ASSERT_TRUE(texture.copyPixelsToTexture(&pixel, 1, 1, true, true, false));
    KTextureStageCommand command;
    command.kind = KTextureStageCommand::KIND_APPLY;
    command.state.m_currentTexture = &texture;
    command.state.m_filter = true;
    command.state.m_wrapMode = K_WRAP_REPEAT;
    command.state.setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
    m_runtime.clearCalls();
    // The first call sets up the stage and the second finds nothing to change. The counts cover
    // both calls together, so repeated work would show as 2 and 12 instead of 1 and 6.
    m_rs->applyTextureCommand(command);
    m_rs->applyTextureCommand(command);
    EXPECT_EQ(m_runtime.countCalls("setTexture 0"), 1);
    EXPECT_EQ(m_runtime.countCalls("setSamplerState 0"), 6);
    EXPECT_EQ(device().samplerStates[0][SAMP_MAGFILTER], FILTER_LINEAR);
    EXPECT_EQ(device().samplerStates[0][SAMP_ADDRESSU], ADDRESS_WRAP);
    EXPECT_EQ(device().renderStates[RS_SRCBLEND], BLEND_SRCALPHA);
    EXPECT_EQ(device().renderStates[RS_DESTBLEND], BLEND_INVSRCALPHA);
    // The requested factors apply to the colour channels. Alpha has its own pair, which is ONE and
    // ONE for this blend.
    EXPECT_EQ(device().renderStates[RS_SRCBLENDALPHA], BLEND_ONE);
    EXPECT_EQ(device().renderStates[RS_DESTBLENDALPHA], BLEND_ONE);
    EXPECT_EQ(m_runtime.countCalls("setRenderState " + std::to_string(RS_SRCBLEND)), 1);
    EXPECT_TRUE(m_rs->isStageTexture(0, &texture));

    // Stage 5: unbinding does nothing, applying acts on stage 3.
    m_runtime.clearCalls();
    // A stage past the end is handled by kind. An unbind is dropped, since clearing stage 3 in its
    // place would take away a texture bound there on purpose; an apply is clamped to 3.
    command.stage = 5;
    KTextureStageCommand unbind;
    unbind.kind = KTextureStageCommand::KIND_UNBIND;
    unbind.stage = 5;
    m_rs->applyTextureCommand(unbind);
    EXPECT_TRUE(m_runtime.calls().empty());
    m_rs->applyTextureCommand(command);
    EXPECT_EQ(m_runtime.countCalls("setTexture 3"), 1);
    // Blending off turns both blend switches off once.
    command.stage = 0;
    command.state.m_blend = false;
    m_rs->applyTextureCommand(command);
    m_rs->applyTextureCommand(command);
    EXPECT_EQ(device().renderStates[RS_ALPHABLENDENABLE], 0u);
    EXPECT_EQ(m_runtime.countCalls("setRenderState " + std::to_string(RS_ALPHABLENDENABLE) + " 0"), 1);
}

TEST(KRenderSystemDX9Blend, FactorsMapToDeviceValues)
{
    // The position in the table is the engine's factor: 4 gives BLEND_SRCALPHA and 10 gives
    // BLEND_INVSRCCOLOR. The last entry, for 11, repeats the value of 4, and -1 gives that same
    // value below.
    const uint32_t expected[] = {BLEND_ZERO,        BLEND_ONE,         BLEND_DESTCOLOR,   BLEND_INVDESTCOLOR,
                                 BLEND_SRCALPHA,    BLEND_INVSRCALPHA, BLEND_DESTALPHA,   BLEND_INVDESTALPHA,
                                 BLEND_SRCALPHASAT, BLEND_SRCCOLOR,    BLEND_INVSRCCOLOR, BLEND_SRCALPHA};
    for (int32_t f = 0; f <= 11; ++f)
        EXPECT_EQ(KRenderSystemDX9::mapBlendFactor(f), expected[f]) << f;
    EXPECT_EQ(KRenderSystemDX9::mapBlendFactor(-1), BLEND_SRCALPHA);
}

TEST_F(DX9Fixture, DrawsDeclareStreamsAndPickPrograms)
{
    ASSERT_TRUE(create());
    // The draw list must hold exactly one entry after drawGeometry, so this flush may not add a
    // draw of its own.
    m_rs->flushDynamicGeometry();
    KGeometry geometry = triangle(true);
    ASSERT_TRUE(m_rs->drawGeometry(geometry));
    ASSERT_EQ(device().draws.size(), 1u);
    const MemoryDraw& draw = device().draws[0];
    EXPECT_EQ(draw.type, PRIMITIVE_TRIANGLE_LIST);
    EXPECT_EQ(draw.primitiveCount, 1u);
    // A vertex takes 36 bytes: position in 0 to 11, texture coordinates in 12 to 19 and colour in
    // 20 to 35. The offsets checked below follow from this, and the normals stay out of it because
    // they have a stream of their own.
    EXPECT_EQ(draw.stream0Stride, 36u);
    // No texture: the colour program.
    EXPECT_EQ(device().pixelShader, static_cast<MemoryShader*>(m_rs->builtInProgram(1)->pixelShader()));
    const std::vector<VertexElement>& elements = device().declaration->elements;
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].usage, USAGE_POSITION);
    EXPECT_EQ(elements[1].usage, USAGE_TEXCOORD);
    EXPECT_EQ(elements[1].offset, 12u);
    EXPECT_EQ(elements[2].usage, USAGE_COLOR);
    EXPECT_EQ(elements[2].offset, 20u);
    EXPECT_EQ(elements[3].usage, USAGE_NORMAL);
    EXPECT_EQ(elements[3].stream, 1u);
    // The declaration is made once per layout; the MVP reaches register 0.
    KGeometry again = triangle(true);
    // A separate geometry with the same layout shows that declarations are cached by layout and
    // not by geometry object. The matrix is not cached that way: a draw uploads its 4 registers
    // again, so two draws make two uploads.
    m_rs->drawGeometry(again);
    EXPECT_EQ(m_rs->declarationCacheSize(), 1);
    EXPECT_EQ(m_runtime.countCalls("createVertexDeclaration"), 1);
    EXPECT_EQ(m_runtime.countCalls("setVertexShaderConstantF 0 4"), 2);

    // A textured stage takes the textured program; an active user program wins.
    KTextureDX9 texture(m_rs.get());
    const uint32_t pixel = 0xFF00FF00u;
    ASSERT_TRUE(texture.copyPixelsToTexture(&pixel, 1, 1, true, true, false));
    KGraphicState state;
    state.m_currentTexture = &texture;
    // This binding on stage 0 lasts for the rest of the test, which is why the later fallbacks are
    // compared with program 0, the textured one, and not with program 1.
    m_rs->setTexture(&state, 0);
    KGeometry textured = triangle(false);
    m_rs->drawGeometry(textured);
    EXPECT_EQ(device().pixelShader, static_cast<MemoryShader*>(m_rs->builtInProgram(0)->pixelShader()));
    // The caller owns what createShaderProgram() returns. Both programs here are switched off
    // before their delete, so that a later draw cannot pick one that is gone.
    KShaderProgramD3D9* user = static_cast<KShaderProgramD3D9*>(m_rs->createShaderProgram());
    ASSERT_TRUE(user->loadBuiltInShader(9));
    user->setActive(true);
    KGeometry mine = triangle(false);
    m_rs->drawGeometry(mine);
    EXPECT_EQ(device().pixelShader, static_cast<MemoryShader*>(user->pixelShader()));
    // An active program that failed to load draws with the built-ins, not
    // with the shaders bound before it.
    KShaderProgramD3D9* broken = static_cast<KShaderProgramD3D9*>(m_rs->createShaderProgram());
    EXPECT_FALSE(broken->loadShaderProgramStr("", "00"));
    m_runtime.clearViolations();  // the device was handed the bad blob on purpose
    broken->setActive(true);
    KGeometry failed = triangle(false);
    m_rs->drawGeometry(failed);
    EXPECT_EQ(device().pixelShader, static_cast<MemoryShader*>(m_rs->builtInProgram(0)->pixelShader()));
    broken->setActive(false);
    delete broken;
    user->setActive(false);
    KGeometry after = triangle(false);
    m_rs->drawGeometry(after);
    EXPECT_EQ(device().pixelShader, static_cast<MemoryShader*>(m_rs->builtInProgram(0)->pixelShader()));
    delete user;
    // Nothing is drawn while the device is lost.
    const size_t before = device().draws.size();
    m_rs->markDeviceLost();
    KGeometry lost = triangle(false);
    EXPECT_FALSE(m_rs->drawGeometry(lost));
    EXPECT_EQ(device().draws.size(), before);
}

TEST_F(DX9Fixture, LostDeviceIsResetAndItsObjectsRebuilt)
{
    ASSERT_TRUE(create());
    KTextureDX9 target(m_rs.get());
    ASSERT_TRUE(target.createRenderTarget(64, 64, true, true, false));
    // One finished drawing is enough for a newly created target to count as filled. The loop at
    // the end shows that a rebuilt one needs three.
    target.beginRenderToTarget();
    target.endRenderToTarget();
    EXPECT_FALSE(target.isContentLost());
    // The old addresses serve for comparison only. The objects behind them are replaced during the
    // recovery and must not be used after the flip.
    Texture* before = target.texture();
    VertexShader* shaderBefore = m_rs->builtInProgram(0)->vertexShader();
    m_rs->flushDynamicGeometry();

    m_runtime.loseDevice(1);  // one "lost" answer, then "not reset"
    // A single flip goes through the whole recovery: it meets the "lost" answer and waits, gets
    // "not reset" from a later query, resets once and rebuilds the textures and shaders.
    m_rs->flipBackBuffer();
    EXPECT_TRUE(logged("D3D9: device lost, waiting..."));
    EXPECT_TRUE(logged("D3D9: device lost, resetting!"));
    EXPECT_EQ(device().resets, 1);
    EXPECT_FALSE(m_rs->isDeviceLost());
    EXPECT_TRUE(m_rs->isDeviceUsable());
    ASSERT_NE(target.texture(), nullptr);
    EXPECT_NE(target.texture(), before);
    EXPECT_NE(m_rs->builtInProgram(0)->vertexShader(), nullptr);
    EXPECT_NE(m_rs->builtInProgram(0)->vertexShader(), shaderBefore);
    // Opaque black tells these clears from those of a render target, which are recorded as
    // 00000000.
    EXPECT_EQ(m_runtime.countCalls("clear 1 FF000000"), 2);
    // A recreated target reports its content lost until its third drawing ends.
    for (int drawing = 1; drawing <= 3; ++drawing) {
        // The flag is read before the drawing, so it is still set going into the third one and
        // drops when that one ends.
        EXPECT_TRUE(target.isContentLost()) << drawing;
        target.beginRenderToTarget();
        target.endRenderToTarget();
    }
    EXPECT_FALSE(target.isContentLost());
    // Drawing works again.
    m_rs->flushDynamicGeometry();
    KGeometry geometry = triangle(false);
    EXPECT_TRUE(m_rs->drawGeometry(geometry));
}

TEST_F(DX9Fixture, FailedResetLeavesTheDeviceLost)
{
    ASSERT_TRUE(create());
    m_runtime.loseDevice();
    // Only the next reset fails. The first flip therefore leaves the device lost, and the second
    // flip tries again and succeeds.
    m_runtime.failResets(1, result(RESULT_DRIVER_INTERNAL_ERROR));
    m_rs->flipBackBuffer();
    EXPECT_TRUE(logged("D3D9: Reset returned 0xA3D90004 for flipBackBuffer, ERROR"));
    EXPECT_TRUE(m_rs->isDeviceLost());
    // Read after the failed flip, so the sum below covers the second flip alone: its own present
    // and two more that go with the recovery.
    const int presents = device().presents;
    m_rs->flipBackBuffer();
    EXPECT_FALSE(m_rs->isDeviceLost());
    EXPECT_EQ(device().presents, presents + 1 + 2);
}

TEST_F(DX9Fixture, DisplayChangeWaitsForTheDeviceButNotForever)
{
    ASSERT_TRUE(create());
    ASSERT_TRUE(m_rs->setBackBuffer(false, 640, 480));
    EXPECT_TRUE(logged("D3D9: toggling display mode to windowed, depth 32"));
    EXPECT_EQ(device().parameters.backBufferWidth, 640u);
    EXPECT_EQ(m_rs->getRenderWidth(), 640);
    EXPECT_TRUE(device().inScene);

    // This wait limit is static and so shared with other tests. It is cut to 30 ms to keep the
    // timeouts short and put back to 5000 below; an ASSERT in between could return early and leave
    // the short limit in force.
    KRenderSystemDX9::resetWaitMilliseconds = 30;
    // This many "lost" answers outlast the wait, so the change gives up while still querying the
    // device and returns false.
    m_runtime.loseDevice(1 << 30);
    EXPECT_FALSE(m_rs->setBackBuffer(false, 320, 200));
    EXPECT_TRUE(logged("D3D9: waiting for device in toggleFullScreen, TestCooperativeLevel returned 0xA3D90002"));
    EXPECT_TRUE(m_rs->isDeviceLost());

    // Now the device may be reset, but the resets run out of video memory. The wait ends one stage
    // later, and the log names the result of the reset instead.
    m_runtime.loseDevice();
    m_runtime.failResets(1 << 30, result(RESULT_OUT_OF_VIDEO_MEMORY));
    EXPECT_FALSE(m_rs->setBackBuffer(false, 320, 200));
    EXPECT_TRUE(logged("D3D9: waiting for device in resizeDevice, reset returned 0xA3D90005"));
    EXPECT_TRUE(logged("D3D9: Out of Video Memory"));
    KRenderSystemDX9::resetWaitMilliseconds = 5000;
    // Once resets can succeed, an ordinary flip brings the device back, so a failed display change
    // is not final.
    m_runtime.failResets(0, RESULT_OK);
    m_rs->flipBackBuffer();
    EXPECT_FALSE(m_rs->isDeviceLost());
}

TEST_F(DX9Fixture, CaptureReadsThePaddedSurface)
{
    struct Case {
        const char* name;
        Format format;
        // Written as A, R, G, B from the high byte down. 0xFF336699 is red 33, green 66, blue 99;
        // its image bytes are 33 66 99 FF, which a little-endian word reads as 0xFF996633.
        uint32_t clear;
        uint32_t expected;  // R, G, B, A bytes in memory
    };
    // The 16-bit rows use channels of 00 or FF, which survive storage in 5 or 6 bits. A value such
    // as 66 need not come back exactly.
    const Case cases[] = {
        {"32 bits", FORMAT_X8R8G8B8, 0xFF336699u, 0xFF996633u},
        {"R5G6B5", FORMAT_R5G6B5, 0xFFFF0000u, 0xFF0000FFu},
        {"X1R5G5B5", FORMAT_X1R5G5B5, 0xFF00FF00u, 0xFF00FF00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRuntime runtime;
        // Extra bytes after each row make the pitch larger than the visible row, so a copy has to
        // step by pitch and not by width: 30 pixels of 32 bits take 120 bytes, and the next row
        // starts 20 bytes further on.
        runtime.script.pitchPadding = 20;
        runtime.script.desktop.format = c.format;
        // The back buffer takes its format from the desktop when the window is made, hence a new
        // render system per case. The runtime is declared first because it must outlive the render
        // system that points to it.
        KRenderSystemDX9 rs(&runtime);
        rs.fields().backBufferWidth = 30;
        rs.fields().backBufferHeight = 20;
        // Larger than the 30x20 back buffer, yet the image must come back as 30x20 and not at a
        // texture size.
        rs.fields().minTextureSize = 64;
        ASSERT_TRUE(rs.createGameWindow());
        runtime.device()->backBuffer->fill(c.clear);
        KImageBuffer image;
        ASSERT_TRUE(rs.getBackBufferAsImage(30, 20, &image));
        ASSERT_EQ(image.GetWidth(), 30);
        ASSERT_EQ(image.GetHeight(), 20);
        EXPECT_EQ(image.GetPixels()[0], c.expected);
        EXPECT_EQ(image.GetPixels()[30 * 20 - 1], c.expected);
        EXPECT_TRUE(runtime.violations().empty());
    }
}

TEST_F(DX9Fixture, SavingReportsWhatHappened)
{
    ASSERT_TRUE(create());
    device().backBuffer->fill(0xFF808080u);
    TempFolder dir("dx9save");
    const std::string good = dir / "shot.png";
    EXPECT_TRUE(m_rs->saveBackBuffer(good.c_str(), K_IMAGE_PNG, 0, 0));
    EXPECT_GT(std::filesystem::file_size(good), 0u);
    // The subfolder does not exist and saving does not create it, so this is a failure to write.
    const std::string bad = dir / "missing/shot.png";
    EXPECT_FALSE(m_rs->saveBackBuffer(bad.c_str(), K_IMAGE_PNG, 100, 50));
    // The same path was written successfully above, so this failure comes from the format: GIF is
    // refused and logged by its number, 4.
    EXPECT_FALSE(m_rs->saveBackBuffer(good.c_str(), K_IMAGE_GIF, 0, 0));
    EXPECT_TRUE(logged("D3D9: failed to encode image in format 4 for saveBackBuffer"));
}

#if defined(VELTRA_ASSERTS)
// Sanitizer builds check the rules of use the render interface states.
TEST_F(DX9Fixture, BrokenRulesOfUseAbort)
{
    ASSERT_TRUE(create());
    // EXPECT_DEATH runs its statement in a child process, so the abort leaves this process and its
    // begin3D state as they were. That is why begin3D can be opened normally on the next line and
    // closed again after the nested attempt.
    EXPECT_DEATH(m_rs->end3D(), "ASSERTION FAILED: end3D follows its begin3D");
    m_rs->begin3D(true, true, 0);
    EXPECT_DEATH(m_rs->begin3D(true, true, 0), "ASSERTION FAILED: begin3D is not nested");
    m_rs->end3D();
    EXPECT_DEATH(std::thread([this] { m_rs->beginFrame(false); }).join(),
                 "ASSERTION FAILED: a render back end is used only by the thread that made its window");
}
#endif
