// Frames on the device: the 2D projection into the back buffer and into
// targets, scissor clamping, matrices and the program stack.

#include "tests/support/gl/GLTestSupport.h"

#include "engine/render/KGraphic.h"
#include "engine/render/KTexture.h"
#include "engine/render/gl/KGLStateCache.h"
#include "engine/render/gl/KShaderProgramGL.h"
#include "engine/render/gl/KTextureGL.h"

using namespace gltest;

class KRenderSystemGLFrame : public GLFixture {};

// (x, y) of the back buffer lands at clip (2x/w - 1, 1 - 2y/h).
TEST_F(KRenderSystemGLFrame, ProjectionMapsScreenPixelsToClipSpace)
{
    struct Case {
        float x, y, clipX, clipY;
    };
    const Case cases[] = {
        {0, 0, -1, 1},
        {1280, 1024, 1, -1},
        {640, 512, 0, 0},
        {320, 768, -0.5f, -0.5f},
    };
    const Opal::Matrix4& p = rs().getModelViewProjection();
    for (const Case& c : cases) {
        // Positions are stored with y negated; row vector times matrix.
        const float x = c.x, y = -c.y;
        const float cx = x * p[0] + y * p[4] + p[12];
        const float cy = x * p[1] + y * p[5] + p[13];
        EXPECT_NEAR(cx, c.clipX, 1e-5) << c.x << "," << c.y;
        EXPECT_NEAR(cy, c.clipY, 1e-5) << c.x << "," << c.y;
    }
    // And what is drawn lands there: a quad at the top-left corner.
    ASSERT_TRUE(fillRect(rs(), 10, 20, 30, 40, {255, 0, 0, 255}));
    // One point inside the rectangle, then one below it and one to its left. An upside-down or
    // shifted projection would miss at least one of them.
    EXPECT_TRUE(near(readPixel(15, 25, kHeight), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(15, 45, kHeight), {0, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(5, 25, kHeight), {0, 0, 0, 255}));
}

// The frame's own projection is the reference; setOrtho with the same bounds has to reproduce it.
TEST_F(KRenderSystemGLFrame, SetOrthoMatchesTheFrameProjection)
{
    const Opal::Matrix4 fromFrame = rs().getProjection();
    rs().setOrtho(0, kWidth, 0, kHeight, -1, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(rs().getProjection()[i], fromFrame[i], 1e-6) << i;
    // A degenerate size leaves the projection as it was, for setOrtho and
    // for a frame started at such a render size.
    rs().setOrtho(0, 0.05f, 0, kHeight, -1, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(rs().getProjection()[i], fromFrame[i], 1e-6) << i;
    rs().setRenderTargetSize(0, kHeight, false);
    rs().beginFrame(false);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(rs().getProjection()[i], fromFrame[i], 1e-6) << i;
    rs().setRenderTargetSize(kWidth, kHeight, false);
}

// Callers give edges from the top, while OpenGL wants a corner from the bottom and a size. The
// first row's y is therefore kHeight - 150. In the last row the far corner is cut to 1280 x 1024,
// which leaves 1280 - 1200 = 80 by 1024 - 1000 = 24.
TEST_F(KRenderSystemGLFrame, ScissorClampsAndLeavesPixelsOutsideUntouched)
{
    struct Case {
        float x1, y1, x2, y2;
        GLint box[4];  // x, y from the bottom, width, height
    };
    const Case cases[] = {
        {100, 100, 200, 150, {100, kHeight - 150, 100, 50}},
        {-50, -20, 64, 32, {0, kHeight - 32, 64, 32}},
        {1200, 1000, 5000, 9000, {1200, 0, 80, 24}},
    };
    for (const Case& c : cases) {
        rs().setClipRect(true, c.x1, c.y1, c.x2, c.y2);
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(box[i], c.box[i]) << c.x1 << "," << c.y1 << " #" << i;
    }

    rs().setClipRect(true, 100, 100, 200, 150);
    // Fills the whole screen, so whatever stays black was kept out by the scissor. The black
    // samples lie directly outside each side; x = 200 and y = 150 show that the right and bottom
    // edges are excluded.
    ASSERT_TRUE(fillRect(rs(), 0, 0, kWidth, kHeight, {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(150, 120, kHeight), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(99, 120, kHeight), {0, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(150, 99, kHeight), {0, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(200, 120, kHeight), {0, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(150, 150, kHeight), {0, 0, 0, 255}));

    rs().setClipRect(false, 0, 0, 0, 0);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
}

// The clip rectangle is given in unscaled units and the scissor in device pixels. Width becomes
// (20 - 10) * 2 = 20 and height (30 - 10) * 2 = 40, and the distance from the bottom is doubled
// too.
TEST_F(KRenderSystemGLFrame, ScissorDoublesWithPixelScale)
{
    rs().fields().pixelScale = 2.0f;
    rs().setClipRect(true, 10, 10, 20, 30);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 20);
    EXPECT_EQ(box[1], (kHeight - 30) * 2);
    EXPECT_EQ(box[2], 20);
    EXPECT_EQ(box[3], 40);
    rs().fields().pixelScale = 1.0f;
}

TEST_F(KRenderSystemGLFrame, ClearColourAndScreenSize)
{
    rs().setClearColor(0, 0, 1, 1);
    rs().beginFrame(true);
    EXPECT_TRUE(near(readPixel(600, 500, kHeight), {0, 0, 255, 255}));
    float size[4];
    rs().getScreenSize(size);
    EXPECT_FLOAT_EQ(size[0], kWidth);
    EXPECT_FLOAT_EQ(size[1], kHeight);
    // The last two values are the aspect ratio and its inverse, 1.25 and 0.8 here.
    EXPECT_FLOAT_EQ(size[2], 1280.0f / 1024.0f);
    EXPECT_FLOAT_EQ(size[3], 1024.0f / 1280.0f);
}

TEST_F(KRenderSystemGLFrame, WorldMatrixMovesDrawing)
{
    Opal::Matrix4 world;
    world.Translation(100, -100, 0);  // y is stored negated
    rs().setWorldMatrix(world);
    ASSERT_TRUE(fillRect(rs(), 0, 0, 10, 10, {255, 255, 0, 255}));
    // The rectangle was given at the origin and must appear 100 pixels right and down, with
    // nothing left at its old place.
    EXPECT_TRUE(near(readPixel(105, 105, kHeight), {255, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(5, 5, kHeight), {0, 0, 0, 255}));
}

TEST_F(KRenderSystemGLFrame, BlendFactorsAndColour)
{
    ASSERT_TRUE(fillRect(rs(), 0, 0, 50, 50, {200, 0, 0, 255}));
    // Half-transparent green over red with source-alpha blending.
    ASSERT_TRUE(fillRect(rs(), 0, 0, 50, 50, {0, 200, 0, 128}));
    // An alpha of 128 weighs the new colour by about 0.502: red keeps 200 * 0.498, about 99, and
    // green gets about 100. The tolerance of 3 allows for rounding.
    EXPECT_TRUE(near(readPixel(25, 25, kHeight), {99, 100, 0, 255}, 3));
}

// Activating a program twice stacks it twice, and drawing leaves both entries. A single
// deactivation is enough to remove the pair, which is checked after the next draw.
TEST_F(KRenderSystemGLFrame, ProgramStackKeepsDuplicatesUntilDeactivated)
{
    std::unique_ptr<KShaderProgram> program(rs().createShaderProgram());
    ASSERT_TRUE(program->loadBuiltInShader(1));
    program->setActive(true);
    program->setActive(true);
    EXPECT_EQ(rs().programStackSize(), 2);
    ASSERT_TRUE(fillRect(rs(), 0, 0, 8, 8, {255, 255, 255, 255}));
    EXPECT_EQ(rs().programStackSize(), 2);
    program->setActive(false);
    ASSERT_TRUE(fillRect(rs(), 0, 0, 8, 8, {255, 255, 255, 255}));
    EXPECT_EQ(rs().programStackSize(), 0);
}

TEST_F(KRenderSystemGLFrame, UserProgramWithoutTextureBindsWhiteAndStopsBlending)
{
    std::unique_ptr<KShaderProgram> program(rs().createShaderProgram());
    ASSERT_TRUE(program->loadBuiltInShader(0));
    program->setActive(true);
    // Switched on beforehand so that finding it off afterwards shows the draw did it. With
    // source-alpha blending over black, the alpha of 64 would leave a blue of about 64 instead of
    // 255.
    glEnable(GL_BLEND);
    rs().setTextureStage(0);
    ASSERT_TRUE(drawQuad(rs(), 0, 0, 16, 16, {0, 0, 255, 64}));
    EXPECT_TRUE(rs().isStageTexture(0, rs().getWhiteTexture()));
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    // No blending: the colour is written as it is, whatever its alpha.
    EXPECT_TRUE(near(readPixel(8, 8, kHeight), {0, 0, 255, 255}));
    program->setActive(false);
}

// Stages above 3 are treated differently by the two commands. Applying to stage 5 lands on stage
// 3, but unbinding stage 5 leaves stage 3 alone; it takes an unbind of stage 3 itself to clear it.
// The state cache must agree each time, with -1 for nothing bound.
TEST_F(KRenderSystemGLFrame, TextureCommandsOnHighStages)
{
    std::unique_ptr<KTexture> texture(rs().createTexture());
    const uint32_t pixel = 0xFF00FF00u;
    ASSERT_TRUE(texture->copyPixelsToTexture(&pixel, 1, 1, true, true, false));
    KGraphicState state;
    state.m_currentTexture = texture.get();

    KTextureStageCommand apply;
    apply.kind = KTextureStageCommand::KIND_APPLY;
    apply.stage = 5;
    apply.state.copyStateFrom(state);
    rs().applyTextureCommand(apply);
    EXPECT_TRUE(rs().isStageTexture(3, texture.get()));
    int32_t handle = -1;
    texture->getHandle(&handle);
    EXPECT_EQ(KGLStateCache::get().getBoundTexture(3), handle);

    KTextureStageCommand unbind;
    unbind.kind = KTextureStageCommand::KIND_UNBIND;
    unbind.stage = 5;
    rs().applyTextureCommand(unbind);
    EXPECT_TRUE(rs().isStageTexture(3, texture.get()));

    unbind.stage = 3;
    rs().applyTextureCommand(unbind);
    EXPECT_TRUE(rs().isStageTexture(3, nullptr));
    EXPECT_EQ(KGLStateCache::get().getBoundTexture(3), -1);
}

// A new size has to reach the projection and the viewport together, or drawing would be scaled
// wrongly. The scales become 2/640 and 2/480 without a new frame being started.
TEST_F(KRenderSystemGLFrame, BackBufferChangeResetsTheProjection)
{
    LogCapture log;
    ASSERT_TRUE(rs().setBackBuffer(false, 640, 480));
    EXPECT_TRUE(log.contains("OpenGL: back buffer set to windowed : 640 x 480"));
    EXPECT_EQ(rs().getRenderWidth(), 640);
    EXPECT_NEAR(rs().getProjection()[0], 2.0f / 640, 1e-7);
    EXPECT_NEAR(rs().getProjection()[5], 2.0f / 480, 1e-7);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
}

// The cache's setters return true when they pass a call on and false when the value is already
// set.
TEST(KGLStateCacheTest, SkipsCallsThatChangeNothing)
{
    GLWindow gl(64, 64, 0, 512);
    ASSERT_TRUE(gl.create());
    KGLStateCache& cache = KGLStateCache::get();
    // The cache is shared by the whole process and may remember bindings from an earlier context,
    // so it is emptied before the first bind is expected to go through.
    cache.forgetTextures();
    GLuint names[2];
    glGenTextures(2, names);
    const auto a = static_cast<int32_t>(names[0]);
    EXPECT_TRUE(cache.bindTexture(a, GL_TEXTURE_2D, 0));
    EXPECT_FALSE(cache.bindTexture(a, GL_TEXTURE_2D, 0));
    // Stages are remembered separately, so the same texture is new to stage 1. Stage 0 is the
    // active one again afterwards.
    EXPECT_TRUE(cache.bindTexture(a, GL_TEXTURE_2D, 1));
    EXPECT_EQ(cache.getBoundTexture(1), a);
    EXPECT_EQ(cache.activeStage(), 0);
    EXPECT_EQ(cache.getBoundTexture(9), -1);

    EXPECT_TRUE(cache.setColor(0.5f, 0.5f, 0.5f, 1, false));
    EXPECT_FALSE(cache.setColor(0.5f, 0.5f, 0.5f, 1, false));
    // The colour is unchanged; the last argument makes the call go through anyway.
    EXPECT_TRUE(cache.setColor(0.5f, 0.5f, 0.5f, 1, true));
    // The first call may return either value, depending on the state found. If it returns true the
    // second must return false, so the two can never both be true.
    EXPECT_FALSE(cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) &&
                 cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(cache.setScissor(1, 2, 3, 4) && cache.setScissor(1, 2, 3, 4));
    glDeleteTextures(2, names);
}

// Device objects deleted after their device are freed without reaching it.
TEST(KRenderSystemGLLifetime, ObjectsMayOutliveTheirDevice)
{
    // Declared outside the block so that they survive the device, which goes away while the target
    // is still being rendered to and the program is still active.
    std::unique_ptr<KTexture> target;
    std::unique_ptr<KShaderProgram> program;
    {
        GLWindow gl(128, 128, 0, 512);
        ASSERT_TRUE(gl.create());
        target.reset(gl.device.createTexture());
        ASSERT_TRUE(target->createRenderTarget(64, 64, true, true, false));
        target->beginRenderToTarget();
        program.reset(gl.device.createShaderProgram());
        ASSERT_TRUE(program->loadBuiltInShader(1));
        program->setActive(true);
    }
    EXPECT_FALSE(KGLContext::exists());
    // There is no context any more, so these calls and the deletions must get by without OpenGL.
    // Reaching the end without a crash is the result being tested.
    target->endRenderToTarget();
    program->setActive(true);
    target.reset();
    program.reset();
}
