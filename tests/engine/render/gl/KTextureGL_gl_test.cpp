// Textures and render targets on the device.

#include "tests/support/gl/GLTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/KGraphic.h"
#include "engine/render/KSplicePacker.h"
#include "engine/render/gl/KGLStateCache.h"
#include "engine/render/gl/KTextureGL.h"

using namespace gltest;

// Textures made here belong to the fixture's device and start without storage; each test gives
// them pixels or makes them render targets.
class KTextureGLTest : public GLFixture {
protected:
    std::unique_ptr<KTextureGL> texture() { return std::unique_ptr<KTextureGL>(new KTextureGL(&rs())); }
};

TEST(KTextureGLSizes, RenderTargetSizes)
{
    struct Case {
        int w, h;
        bool anySize;
        int expectW, expectH;
    };
    // Each side is rounded up to a power of two of at least 64, so 100 x 60 becomes 128 x 64 and
    // 30 x 20 becomes 64 x 64. When anySize is false both sides take the larger result, so 100 x
    // 60 becomes 128 x 128. 1000 x 700 gives 1024 x 1024 by rounding alone.
    const Case cases[] = {
        {100, 60, true, 128, 64}, {30, 20, true, 64, 64}, {100, 60, false, 128, 128},
        {64, 64, true, 64, 64},   {65, 1, true, 128, 64}, {1000, 700, true, 1024, 1024},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        KTextureGL::renderTargetSize(c.w, c.h, c.anySize, &w, &h);
        EXPECT_EQ(w, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.expectH) << c.w << "x" << c.h;
    }
}

TEST(KTextureGLSizes, FormatsAndStatusNames)
{
    // The first flag chooses between formats with and without alpha, the second between sized and
    // unsized names.
    EXPECT_EQ(KTextureGL::uploadFormat(true, true), static_cast<GLenum>(GL_RGBA8));
    EXPECT_EQ(KTextureGL::uploadFormat(true, false), static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(KTextureGL::uploadFormat(false, true), static_cast<GLenum>(GL_RGB8));
    EXPECT_EQ(KTextureGL::uploadFormat(false, false), static_cast<GLenum>(GL_RGB));
    // A complete framebuffer gives an empty name, and a status outside the known ones gives a
    // fixed text, so the result can go into a message in either case.
    EXPECT_STREQ(KTextureGL::framebufferStatusName(GL_FRAMEBUFFER_COMPLETE), "");
    EXPECT_STREQ(KTextureGL::framebufferStatusName(GL_FRAMEBUFFER_UNSUPPORTED), "GL_FRAMEBUFFER_UNSUPPORTED");
    EXPECT_STREQ(KTextureGL::framebufferStatusName(0x1234), "Unknown_Error");
}

TEST_F(KTextureGLTest, NewTextureIsEmpty)
{
    auto t = texture();
    // The start value differs from -1, so the check fails if getHandle() writes nothing.
    int32_t handle = 0;
    t->getHandle(&handle);
    EXPECT_EQ(handle, -1);
    // An empty texture reports a width of 1 and not 0, which keeps a division by it defined.
    EXPECT_FLOAT_EQ(t->getWidth(), 1.0f);
    EXPECT_TRUE(t->isContentLost());
    EXPECT_FALSE(t->isRenderTarget());
}

TEST_F(KTextureGLTest, UploadDrawsAndSubImageReplacesInPlace)
{
    auto t = texture();
    // Pixels hold red in the lowest byte and alpha in the highest, so 0xFF0000FF is opaque red and
    // 0xFFFF0000 below is opaque blue.
    std::vector<uint32_t> red(4 * 4, 0xFF0000FFu);
    ASSERT_TRUE(t->copyPixelsToTexture(red.data(), 4, 4, true, true, false));
    int32_t first = -1;
    t->getHandle(&first);
    EXPECT_EQ(t->getInternalFormat(), GL_RGBA8);
    ASSERT_TRUE(drawTexture(rs(), t.get(), 0, 0, 40, 40));
    EXPECT_TRUE(near(readPixel(20, 20, kHeight), {255, 0, 0, 255}));

    // Same size and format: the pixels are replaced, the storage stays.
    std::vector<uint32_t> blue(4 * 4, 0xFFFF0000u);
    ASSERT_TRUE(t->copyPixelsToTexture(blue.data(), 4, 4, true, true, false));
    int32_t second = -1;
    t->getHandle(&second);
    EXPECT_EQ(first, second);
    ASSERT_TRUE(drawTexture(rs(), t.get(), 0, 0, 40, 40));
    EXPECT_TRUE(near(readPixel(20, 20, kHeight), {0, 0, 255, 255}));

    // Another size re-specifies it.
    std::vector<uint32_t> green(8 * 2, 0xFF00FF00u);
    // 8 x 2 has as many texels as 4 x 4, so the change has to be noticed from the sides and the
    // format, not from the amount of data. The two false flags select the unsized format without
    // alpha.
    ASSERT_TRUE(t->copyPixelsToTexture(green.data(), 8, 2, false, false, false));
    EXPECT_FLOAT_EQ(t->getWidth(), 8.0f);
    EXPECT_FLOAT_EQ(t->getHeight(), 2.0f);
    EXPECT_EQ(t->getInternalFormat(), GL_RGB);
    ASSERT_TRUE(drawTexture(rs(), t.get(), 0, 0, 40, 40));
    EXPECT_TRUE(near(readPixel(20, 20, kHeight), {0, 255, 0, 255}));
}

TEST_F(KTextureGLTest, SamplerParametersFollowFilterAndWrap)
{
    auto t = texture();
    const uint32_t pixel = 0xFFFFFFFFu;
    ASSERT_TRUE(t->copyPixelsToTexture(&pixel, 1, 1, true, true, false));
    int32_t handle = -1;
    t->getHandle(&handle);

    // One expected wrap value serves both axes, since a wrap mode applies to S and T alike.
    struct Case {
        bool filter;
        int32_t wrap;
        GLint minFilter, magFilter, wrapS;
    };
    // Wrap modes 2 and 3 both give mirrored repeat. Each row differs from the one before in
    // filter, wrap mode or both, so there is something new to apply each time.
    const Case cases[] = {
        {false, 0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE},
        {true, 1, GL_LINEAR, GL_LINEAR, GL_REPEAT},
        {true, 3, GL_LINEAR, GL_LINEAR, GL_MIRRORED_REPEAT},
        {false, 2, GL_NEAREST, GL_NEAREST, GL_MIRRORED_REPEAT},
    };
    for (const Case& c : cases) {
        t->setFilter(c.filter);
        t->setWrapMode(c.wrap);
        // The queries below read the texture bound to the active unit, so this one has to be bound
        // first.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(handle));
        t->applySamplerState();
        // Applying the state clears the dirty mark; until then a changed filter or wrap mode is
        // only remembered by the object.
        EXPECT_FALSE(t->isSamplerDirty());
        GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        EXPECT_EQ(minFilter, c.minFilter);
        EXPECT_EQ(magFilter, c.magFilter);
        EXPECT_EQ(wrapS, c.wrapS);
        EXPECT_EQ(wrapT, c.wrapS);
    }
    // The same values again leave the sampler clean.
    t->setFilter(false);
    // The last row of the table left the filter off and the wrap mode at 2, so neither call
    // changes anything.
    t->setWrapMode(2);
    EXPECT_FALSE(t->isSamplerDirty());
}

TEST_F(KTextureGLTest, DestroyingABoundTextureUnbindsIt)
{
    auto t = texture();
    const uint32_t pixel = 0xFFFFFFFFu;
    ASSERT_TRUE(t->copyPixelsToTexture(&pixel, 1, 1, true, true, false));
    int32_t handle = -1;
    t->getHandle(&handle);
    // The texture is entered in two places, the state cache's unit 2 and the device's stage 2.
    // destroy() has to clear both, or a later draw could take the deleted handle for a bound
    // texture.
    KGLStateCache::get().bindTexture(handle, GL_TEXTURE_2D, 2);
    rs().setStageTexture(2, t.get());

    t->destroy();

    // In the cache, -1 means that no texture is bound to the unit.
    EXPECT_EQ(KGLStateCache::get().getBoundTexture(2), -1);
    EXPECT_TRUE(rs().isStageTexture(2, nullptr));
    // OpenGL itself is asked as well, because the cache could say "unbound" while the context
    // still holds the name. Unit 0 is made active again afterwards.
    glActiveTexture(GL_TEXTURE2);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(glIsTexture(static_cast<GLuint>(handle)), GL_FALSE);
    // After destroy() the object reports the same handle and width as a new one.
    int32_t after = 0;
    t->getHandle(&after);
    EXPECT_EQ(after, -1);
    EXPECT_FLOAT_EQ(t->getWidth(), 1.0f);
}

TEST_F(KTextureGLTest, RenderTargetsOfRequestedSizes)
{
    struct Case {
        int w, h;
        float expectW, expectH;
    };
    // The first two sizes are already powers of two and stay as they are; 100 x 60 grows to 128 x
    // 64. The expected sides are floats because getWidth() and getHeight() are compared as such.
    const Case cases[] = {{128, 64, 128, 64}, {64, 64, 64, 64}, {100, 60, 128, 64}};
    for (const Case& c : cases) {
        auto t = texture();
        ASSERT_TRUE(t->createRenderTarget(c.w, c.h, true, true, false));
        EXPECT_FLOAT_EQ(t->getWidth(), c.expectW);
        EXPECT_FLOAT_EQ(t->getHeight(), c.expectH);
        EXPECT_TRUE(t->isRenderTarget());
        EXPECT_NE(t->getFramebuffer(), -1);
        EXPECT_EQ(t->getInternalFormat(), GL_RGBA);

        // Between begin and end the device takes its render size and projection from the target,
        // not from the window.
        t->beginRenderToTarget();
        EXPECT_TRUE(rs().isDrawingIntoTarget());
        EXPECT_EQ(rs().getRenderWidth(), static_cast<int>(c.expectW));
        // Drawn upside down in clip space: rows come out top-first.
        EXPECT_FLOAT_EQ(rs().getProjection()[5], -2.0f / c.expectH);
        // Element 13 is the vertical offset of a column-major matrix. With it y = 0 lands on clip
        // -1, which is the framebuffer's first row, so the top of the picture is stored first.
        EXPECT_FLOAT_EQ(rs().getProjection()[13], -1.0f);
        // Cleared to transparent black, then drawn into.
        EXPECT_TRUE(near(readPixel(1, 1, 0, false), {0, 0, 0, 0}));
        // The rectangle covers only the top left 16 x 8 pixels, so a flip in either direction
        // would move it away from where it is read below.
        ASSERT_TRUE(fillRect(rs(), 0, 0, 16, 8, {255, 0, 0, 255}));
        t->endRenderToTarget();
        EXPECT_FALSE(rs().isDrawingIntoTarget());
        // Finishing a pass marks the content as present, and the render size goes back to the
        // window's.
        EXPECT_FALSE(t->isContentLost());
        EXPECT_EQ(rs().getRenderWidth(), kWidth);

        // The target's top rows hold what was drawn at the top: showing it
        // on the back buffer puts the red corner at the top left.
        ASSERT_TRUE(drawTexture(rs(), t.get(), 0, 0, c.expectW, c.expectH));
        // The first point lies inside the 16 x 8 rectangle, the second below it at y = 12, the
        // third to its right at x = 20. The last two show black where the target kept its clear
        // colour.
        EXPECT_TRUE(near(readPixel(4, 2, kHeight), {255, 0, 0, 255}));
        EXPECT_TRUE(near(readPixel(4, 12, kHeight), {0, 0, 0, 255}));
        EXPECT_TRUE(near(readPixel(20, 2, kHeight), {0, 0, 0, 255}));
    }
}

TEST_F(KTextureGLTest, NestedTargetKeepsTheOuterContent)
{
    auto outer = texture();
    auto inner = texture();
    ASSERT_TRUE(outer->createRenderTarget(64, 64, true, true, false));
    ASSERT_TRUE(inner->createRenderTarget(64, 64, true, true, false));

    // Targets nest like a stack: the inner one begins while the outer is still open and must end
    // before it.
    outer->beginRenderToTarget();
    // Only the left half is filled before the nested pass, and the right half follows after it.
    // Green at x = 10 in the end therefore shows that returning to the outer target did not clear
    // it.
    ASSERT_TRUE(fillRect(rs(), 0, 0, 32, 64, {0, 255, 0, 255}));
    inner->beginRenderToTarget();
    EXPECT_EQ(rs().currentRenderTarget(), inner.get());
    ASSERT_TRUE(fillRect(rs(), 0, 0, 64, 64, {0, 0, 255, 255}));
    inner->endRenderToTarget();
    // Back in the outer target, which was not cleared again.
    EXPECT_EQ(rs().currentRenderTarget(), outer.get());
    EXPECT_TRUE(rs().isDrawingIntoTarget());
    ASSERT_TRUE(fillRect(rs(), 32, 0, 64, 64, {255, 0, 0, 255}));
    outer->endRenderToTarget();
    // A null current target means that drawing goes to the window again.
    EXPECT_EQ(rs().currentRenderTarget(), nullptr);

    ASSERT_TRUE(drawTexture(rs(), outer.get(), 0, 0, 64, 64));
    EXPECT_TRUE(near(readPixel(10, 10, kHeight), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(50, 10, kHeight), {255, 0, 0, 255}));
    // The inner target is shown beside the outer one, from x = 100 to 164, to check that the outer
    // pass did not draw into it.
    ASSERT_TRUE(drawTexture(rs(), inner.get(), 100, 0, 164, 64));
    EXPECT_TRUE(near(readPixel(130, 30, kHeight), {0, 0, 255, 255}));
}

TEST_F(KTextureGLTest, WithoutFramebuffersNoTarget)
{
    ScriptedDriver driver;
    // Both extension families have to be hidden; with only one gone the other could still provide
    // framebuffers.
    driver.hidden = {"GL_ARB_framebuffer_object", "GL_EXT_framebuffer_object"};
    // The scope is declared after the driver and before the texture, so the texture goes first and
    // the scope ends while the driver still exists.
    DriverScope scope(&driver);
    auto t = texture();
    EXPECT_FALSE(t->createRenderTarget(64, 64, true, true, false));
    EXPECT_FALSE(t->isRenderTarget());
    t->beginRenderToTarget();  // nothing happens
    EXPECT_FALSE(rs().isDrawingIntoTarget());
}

TEST(KTextureGLExt, TargetWithDepthIsComplete)
{
    // The EXT family attaches depth and stencil separately.
    ScriptedDriver driver;
    // Hiding only the ARB family leaves the EXT path as the one to use.
    driver.hidden = {"GL_ARB_framebuffer_object"};
    DriverScope scope(&driver);
    LogCapture log;
    // The test opens its own window once the scope is in place, so the device is created with the
    // ARB extension already hidden. The window asks for depth too.
    GLWindow depthWindow(128, 128, K_REQUEST_DEPTH, 512);
    ASSERT_TRUE(depthWindow.create());
    // Declared after the window, so the texture is destroyed while its device still exists.
    KTextureGL t(&depthWindow.device);
    // The last flag asks for depth, which the other render target tests leave off; it has to
    // produce a depth renderbuffer.
    ASSERT_TRUE(t.createRenderTarget(64, 64, true, true, true));
    EXPECT_NE(t.getDepthRenderbuffer(), -1);
    // Missing error lines in the log stand for a complete framebuffer, first at creation and again
    // when the target is begun.
    EXPECT_FALSE(log.contains("KTextureGL::createRenderTarget error")) << log.text();
    t.beginRenderToTarget();
    EXPECT_TRUE(depthWindow.device.isDrawingIntoTarget());
    t.endRenderToTarget();
    EXPECT_FALSE(log.contains("KTextureGL::beginRenderToTarget error")) << log.text();
}

// A picture made and drawn through the device the way the drawing layer
// does it.
TEST_F(KTextureGLTest, PictureUploadAndBlit)
{
    std::unique_ptr<KGraphic> picture(rs().createGraphic());
    KPixelRef pixels;
    ASSERT_TRUE(pixels.Allocate(4 * 2));
    // The index modulo 4 is the column, so columns 0 and 1 of both rows are red and columns 2 and
    // 3 green.
    for (int i = 0; i < 8; ++i)
        pixels.Get()[i] = (i % 4) < 2 ? 0xFF0000FFu : 0xFF00FF00u;  // left half red, right half green
    ASSERT_TRUE(picture->makePictureFromArray(pixels, 4, 2, true, true));
    // Four source corners come first and then four destination corners, both clockwise from the
    // top left. The 4 x 2 picture is drawn ten times larger, so red covers x 100 to 120, green 120
    // to 140, and x = 150 lies outside.
    picture->blitQuad(0, 0, 4, 0, 4, 2, 0, 2, 100, 100, 140, 100, 140, 120, 100, 120);
    EXPECT_TRUE(near(readPixel(105, 110, kHeight), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(135, 110, kHeight), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(150, 110, kHeight), {0, 0, 0, 255}));
}

// A picture larger than the packer's textures is spliced into pieces; drawn
// enlarged with filtering it looks as the same picture on one texture does,
// to its last row and column. (The pieces along the picture's bottom and
// right edges lacked the repeated last row and column that a picture on one
// texture has beyond them: filtering there read the transparent texels
// that follow, and a 1000 x 700 picture drawn 1.2 times its size darkened
// its last rows and columns by up to 74 levels.)
TEST_F(KTextureGLTest, ASplicedPictureDrawnEnlargedKeepsItsEdgesAsOneTextureDoes)
{
    // The packer's limits are static settings and must be in place before the pictures are made,
    // since the splitting is done with them.
    KSplicePacker::setMaxTextureSize(512, 512);
    KSplicePacker::setNonSquareAllowed(false);
    constexpr float kScale = 1.2f;
    struct Case {
        int width, height;
    };
    // Both sides of each size exceed the 512 limit, so the picture is split in both directions.
    // The last height, 520, is only 8 above it, which leaves very little for the bottom pieces.
    const Case cases[] = {{1000, 700}, {700, 850}, {1050, 850}, {600, 520}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Smooth colours: a seam or an edge that reads a wrong texel shows.
        KPixelRef pixels;
        ASSERT_TRUE(pixels.Allocate(static_cast<size_t>(c.width) * static_cast<size_t>(c.height)));
        // Red rises with x, while green rises and blue falls with y. In the 1000 x 700 picture the
        // texel at 500, 350 has red 30 + 110 = 140, green 40 + 100 = 140 and blue 200 - 75 = 125.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                pixels.Get()[static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)] =
                    0xFF000000u | uint32_t(200 - 150 * y / c.height) << 16 | uint32_t(40 + 200 * y / c.height) << 8 |
                    uint32_t(30 + 220 * x / c.width);
        const int shownWidth = static_cast<int>(static_cast<float>(c.width) * kScale);
        const int shownHeight = static_cast<int>(static_cast<float>(c.height) * kScale);
        // The enlarged picture must fit in the back buffer, because its pixels are read back from
        // there. The widest case, 1050, is shown about 1260 pixels wide.
        ASSERT_LE(shownWidth, kWidth);
        ASSERT_LE(shownHeight, kHeight);
        // Index 0 holds the picture drawn from one texture, which serves as the reference, and
        // index 1 the spliced one.
        std::vector<uint32_t> shown[2];
        for (const bool spliced : {false, true}) {
            std::unique_ptr<KGraphic> picture(rs().createGraphic());
            ASSERT_TRUE(picture->makePictureFromArray(pixels, c.width, c.height, true, true, spliced));
            // Without this check, a picture that was not split would be compared with its equal
            // and the test would pass for nothing.
            ASSERT_EQ(picture->isSpliced(), spliced);
            // Filtering mixes neighbouring texels, and this is what makes a wrong texel at a seam
            // or an edge visible.
            picture->setFilter(true);
            rs().beginFrame(true);
            const float w = static_cast<float>(c.width);
            const float h = static_cast<float>(c.height);
            const float sw = static_cast<float>(shownWidth);
            const float sh = static_cast<float>(shownHeight);
            picture->blitQuad(0, 0, w, 0, w, h, 0, h, 0, 0, sw, 0, sw, sh, 0, sh);
            // Rows bottom first; both pictures are read alike.
            std::vector<uint32_t>& read = shown[spliced ? 1 : 0];
            read.resize(static_cast<size_t>(kWidth) * static_cast<size_t>(kHeight));
            // A row of four-byte pixels is always a multiple of 4 long, so no padding is added and
            // the data fits the vector exactly.
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
        }
        // Every pixel of the drawn picture, its edges first among them.
        int wrong = 0;
        int worst = 0;
        for (int y = 0; y < shownHeight; ++y)
            for (int x = 0; x < shownWidth; ++x) {
                // Rows were read from the bottom, so the picture's row y is row kHeight - 1 - y of
                // the data.
                const size_t at = static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x);
                const uint32_t whole = shown[0][at];
                const uint32_t pieces = shown[1][at];
                int difference = 0;
                // Shifts 0, 8 and 16 compare red, green and blue; alpha is left out. The pixel's
                // difference is the largest of the three.
                for (int shift = 0; shift < 24; shift += 8)
                    difference =
                        std::max(difference, std::abs(int((whole >> shift) & 0xFF) - int((pieces >> shift) & 0xFF)));
                worst = std::max(worst, difference);
                // Differences of up to 2 levels pass as rounding. Every larger one is counted, but
                // only the first five are printed, so a broken edge does not flood the output.
                if (difference > 2 && ++wrong <= 5)
                    ADD_FAILURE() << "at " << x << ", " << y << " (of " << shownWidth << " x " << shownHeight
                                  << "): " << std::hex << pieces << " spliced, " << whole << " whole";
            }
        EXPECT_EQ(wrong, 0) << "the largest difference is " << worst;
    }
}

TEST_F(KTextureGLTest, CoverageSamplesWhiteAndColourUploadsRestoreTheChannels)
{
    // The capability is required here, since the last part of the test takes it away to see the
    // upload refused.
    ASSERT_TRUE(rs().isCapable(K_CAPS_COVERAGE_TEXTURES));
    auto t = texture();
    // Coverage is one byte per texel, here about half.
    const std::vector<uint8_t> half(4 * 4, 0x80);
    ASSERT_TRUE(t->copyCoverageToTexture(half.data(), 4, 4));
    // Only one channel is stored. Sampled as it is, it would show as dark red (128, 0, 0); white
    // shows that the colour channels are read as one and the coverage goes elsewhere.
    EXPECT_EQ(t->getInternalFormat(), GL_R8);
    // Drawn unblended into the back buffer, which keeps no alpha.
    ASSERT_TRUE(drawTexture(rs(), t.get(), 0, 0, 40, 40));
    EXPECT_TRUE(near(readPixel(20, 20, kHeight), {255, 255, 255, 255}));

    // The same texture given colour samples its own channels again.
    std::vector<uint32_t> red(4 * 4, 0x400000FFu);
    // The texture object is reused, so the channel setup for coverage has to be undone, or red
    // would still come out white. The alpha of 0x40 does not dim the result because the draw is
    // not blended.
    ASSERT_TRUE(t->copyPixelsToTexture(red.data(), 4, 4, true, true, false));
    EXPECT_EQ(t->getInternalFormat(), GL_RGBA8);
    ASSERT_TRUE(drawTexture(rs(), t.get(), 0, 0, 40, 40));
    EXPECT_TRUE(near(readPixel(20, 20, kHeight), {255, 0, 0, 255}));

    // Without the capability nothing is uploaded.
    rs().fields().capabilities &= ~K_CAPS_COVERAGE_TEXTURES;
    // The refused upload also leaves the earlier colour storage in place, as its format shows.
    EXPECT_FALSE(t->copyCoverageToTexture(half.data(), 4, 4));
    EXPECT_EQ(t->getInternalFormat(), GL_RGBA8);
}

// A picture whose pixels are said to be white keeps their alpha only, unless
// one of them is coloured or the picture has mipmaps.
TEST_F(KTextureGLTest, CoverageOnlyPictureKeepsAlphaWhenItsPixelsAreWhite)
{
    struct Case {
        const char* name;
        uint32_t corner;
        bool mipmaps;
        GLint format;
        float height;  // mipmapped pictures are square
    };
    // The second row's corner is opaque yellow, whose colour would be lost in one channel, so the
    // picture stays RGBA. The third row's corner is red with alpha 0; it cannot be seen and does
    // not count. Sides of 6 x 3 round up to 8 x 4, and mipmaps make that 8 x 8.
    const Case cases[] = {
        {"white", 0xFFFFFFFFu, false, GL_R8, 4.0f},
        {"coloured pixel", 0xFF00FFFFu, false, GL_RGBA8, 4.0f},
        {"transparent colour", 0x000000FFu, false, GL_R8, 4.0f},
        {"mipmaps", 0xFFFFFFFFu, true, GL_RGBA8, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KGraphic> picture(rs().createGraphic());
        // Both settings come before the pixels, because the storage format is already decided when
        // makePictureFromArray() returns.
        picture->setCoverageOnly(true);
        picture->setMipmaps(c.mipmaps);
        KPixelRef pixels;
        ASSERT_TRUE(pixels.Allocate(6 * 3));
        // All texels are white at alpha 0x80; only the first one is then replaced by the row's
        // corner value.
        std::fill_n(pixels.Get(), 6 * 3, 0x80FFFFFFu);
        pixels.Get()[0] = c.corner;
        ASSERT_TRUE(picture->makePictureFromArray(pixels, 6, 3, true, true, false));
        // Splicing was turned off above, so piece 0 holds the whole picture. The cast is checked
        // because getInternalFormat() is read from the OpenGL class.
        auto* piece = dynamic_cast<KTextureGL*>(picture->getTexture(0, false));
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->getInternalFormat(), c.format);
        EXPECT_FLOAT_EQ(piece->getWidth(), 8.0f);
        EXPECT_FLOAT_EQ(piece->getHeight(), c.height);
        // Half-covered white over black, whichever way it was kept.
        rs().beginFrame(true);
        // The picture is drawn ten times larger, so the point 130, 115 falls on texel 3, 1, well
        // away from the changed corner. White at 128 of 255 blended over black gives 128 in each
        // channel.
        picture->blitQuad(0, 0, 6, 0, 6, 3, 0, 3, 100, 100, 160, 100, 160, 130, 100, 130);
        EXPECT_TRUE(near(readPixel(130, 115, kHeight), {128, 128, 128, 255}));
    }
}
