// Device creation on the hidden test window: the properties it logs, the
// thread its context belongs to, and the refusals reached through a scripted
// driver table.

#include <thread>

#include "tests/support/gl/GLTestSupport.h"

using namespace gltest;

// Follows a successful creation through its log. The test is tied to Mesa's software renderer: it
// requires the name llvmpipe and that driver's texture limit of 16384.
TEST(KRenderSystemGLCreate, LogsTheDeviceOnLlvmpipe)
{
    LogCapture log;
    GLWindow gl;
    ASSERT_NE(gl.window, nullptr) << SDL_GetError();
    ASSERT_TRUE(gl.create());
    KRenderSystemGL& rs = gl.device;

    EXPECT_EQ(rs.getType(), K_RENDER_OPENGL);
    EXPECT_TRUE(KGLContext::exists());
    // OpenGL needs no half-pixel shift to line texels up with pixels, unlike Direct3D 9.
    EXPECT_EQ(KRenderSystem::pixelOffset, 0.0f);
    EXPECT_GE(rs.fields().maxTextureSize, 2048);
    EXPECT_TRUE(rs.isCapable(K_CAPS_SHADERS));
    EXPECT_TRUE(rs.isCapable(K_CAPS_RENDER_TARGETS));
    EXPECT_TRUE(rs.isCapable(K_CAPS_NPOT_TEXTURES));
    ASSERT_NE(rs.getTexturedProgram(), nullptr);
    ASSERT_NE(rs.getColorProgram(), nullptr);
    EXPECT_NE(rs.getWhiteTexture(), nullptr);

    const std::string text = log.text();
    const std::string size = std::to_string(rs.fields().maxTextureSize);
    // Entries that stop at a space, a quote or a bracket are beginnings of lines whose remainder
    // depends on the driver.
    const char* const inOrder[] = {
        "OpenGL: game window successfully created, actual size is 1280x1024",
        "OpenGL: system supports version ",
        "OpenGL: display adapter is '",
        "OpenGL: driver seems to do software rendering",
        "OpenGL: non-square textures are supported",
        "OpenGL: wait for vertical blank is ",
        "OpenGL: multitexturing is supported",
        "OpenGL: clamp to edge is ",
        "OpenGL: render targets are supported",
        "OpenGL: VBOs are supported",
        "OpenGL: shader programs are supported [",
        "OpenGL: MSAA is NOT supported and set @ 0x",
    };
    size_t at = 0;
    for (const char* line : inOrder) {
        // Each search starts where the previous line was found, so a line logged too early counts
        // as missing.
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found;
    }
    EXPECT_NE(text.find("OpenGL: display adapter supports " + size + "x" + size + " textures"), std::string::npos);
    ASSERT_NE(text.find("llvmpipe"), std::string::npos) << text;
    EXPECT_NE(text.find("OpenGL: display adapter supports 16384x16384 textures"), std::string::npos) << text;
    // The 17 skips the length of "supports version ". Conversion ends at the first character that
    // is not part of a number, so text after the version does no harm.
    EXPECT_GE(std::strtod(text.substr(text.find("supports version ") + 17).c_str(), nullptr), 2.0);
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
}

// The check the OpenGL objects assert their thread with.
TEST(KRenderSystemGLCreate, TheContextIsCurrentOnlyOnTheThreadThatMadeIt)
{
    ASSERT_FALSE(KGLContext::exists());
    EXPECT_TRUE(KGLContext::isCurrentOnThisThread());  // no context yet: any thread
    GLWindow gl;
    ASSERT_NE(gl.window, nullptr) << SDL_GetError();
    ASSERT_TRUE(gl.create());
    EXPECT_TRUE(KGLContext::isCurrentOnThisThread());
    // Starts as true, the wrong answer, so the check passes only if the other thread really wrote
    // false. The join makes the write visible before it is read.
    bool elsewhere = true;
    std::thread([&elsewhere] { elsewhere = KGLContext::isCurrentOnThisThread(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(KRenderSystemGLCreate, ProbesMultisamplingBeforeTheWindowExists)
{
    initVideo();
    LogCapture log;
    const int32_t samples = KGLContext::probeMultisample();
    // The result depends on the driver, so the expected line is chosen from the returned count,
    // and the test holds with 4, 2 or no samples.
    const char* expected = samples == 4   ? "OpenGL: 4x MSAA supported."
                           : samples == 2 ? "OpenGL: 2x MSAA supported."
                                          : "OpenGL: MSAA NOT supported.";
    EXPECT_TRUE(log.contains(expected)) << log.text();
    // The probe needs OpenGL for its answer but must leave no context behind, or the real window
    // would start from a state it did not set up.
    EXPECT_EQ(KGLContext::exists(), false);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

// Each refusal logs its messages in order, cleans up (no context, no
// built-in objects) and fails.
struct Refusal {
    // Becomes part of the test's name, so it has to be unique and free of spaces and punctuation.
    const char* name;
    std::vector<std::string> hidden;
    // Rows that are about something other than the texture size pass -1.
    GLint maxTextureSize;
    std::vector<std::string> messages;
};

class KRenderSystemGLRefusal : public ::testing::TestWithParam<Refusal> {};

// Runs creation against a driver table that lacks one requirement and then checks both the log and
// the cleanup.
TEST_P(KRenderSystemGLRefusal, LogsInOrderAndReleasesTheContext)
{
    const Refusal& r = GetParam();
    ScriptedDriver driver;
    driver.hidden = r.hidden;
    driver.maxTextureSize = r.maxTextureSize;
    // The table must be in place before the device is created. Since gl is declared last it is
    // destroyed first, so the scripted driver is still there while the window goes away.
    DriverScope scope(&driver);
    LogCapture log;
    GLWindow gl;
    ASSERT_NE(gl.window, nullptr);

    EXPECT_FALSE(gl.create());

    const std::string text = log.text();
    size_t at = 0;
    for (const std::string& message : r.messages) {
        const size_t found = text.find(message, at);
        ASSERT_NE(found, std::string::npos) << message << "\n" << text;
        // Continues behind the matched text, so two messages cannot be satisfied by the same
        // stretch of log.
        at = found + message.size();
    }
    EXPECT_FALSE(KGLContext::exists());
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_EQ(gl.device.getTexturedProgram(), nullptr);
    EXPECT_EQ(gl.device.getColorProgram(), nullptr);
    EXPECT_EQ(gl.device.getWhiteTexture(), nullptr);
}

// Each row removes a single requirement. Render targets can come from the ARB or the EXT
// extension, so that row hides both; hiding one would leave the other to answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, KRenderSystemGLRefusal,
    ::testing::Values(Refusal{"NoShaders",
                              {"GL_ARB_shader_objects"},
                              -1,
                              {"OpenGL: shader programs are NOT supported []",
                               "OpenGL: minimum requirement of Shaders not met, ERROR"}},
                      Refusal{"SmallTextures",
                              {},
                              1024,
                              {"OpenGL: display adapter supports 1024x1024 textures",
                               "OpenGL: minimum requirement of 2048x2048 textures not met, ERROR"}},
                      Refusal{"NoRenderTargets",
                              {"GL_ARB_framebuffer_object", "GL_EXT_framebuffer_object"},
                              -1,
                              {"OpenGL: render targets are NOT supported", "OpenGL: render target test failed",
                               "OpenGL: GL extensions: ", "OpenGL: WGL extensions: ",
                               "OpenGL: minimum requirement of render targets support not met, ERROR"}}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A driver that reports 0 is treated as offering 1024. With 512 as the window's last argument the
// device is accepted at that size, the same 1024 that makes the SmallTextures case fail with the
// default arguments.
TEST(KRenderSystemGLCreate, ZeroTextureSizeCountsAs1024)
{
    ScriptedDriver driver;
    driver.maxTextureSize = 0;
    DriverScope scope(&driver);
    LogCapture log;
    GLWindow gl(1280, 1024, 0, 512);
    ASSERT_TRUE(gl.create());
    EXPECT_EQ(gl.device.fields().maxTextureSize, 1024);
    EXPECT_TRUE(log.contains("OpenGL: display adapter supports 1024x1024 textures"));
}

TEST(KRenderSystemGLCreate, WindowWithoutOpenGLIsRefused)
{
    initVideo();
    LogCapture log;
    // Created without SDL_WINDOW_OPENGL, so no OpenGL context can be made on it. The device's
    // window and size are filled in by hand below.
    SDL_Window* window = SDL_CreateWindow("plain", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    KRenderSystemGL rs;
    rs.fields().window = window;
    rs.fields().backBufferWidth = 64;
    rs.fields().backBufferHeight = 64;
    EXPECT_FALSE(rs.createGameWindow());
    EXPECT_TRUE(log.contains("OpenGL: SetPixelFormat ERROR"));
    EXPECT_FALSE(KGLContext::exists());
    SDL_DestroyWindow(window);
}

// The number of bits is the driver's choice, so the test looks for the line and then rules out a
// count of 0.
TEST(KRenderSystemGLCreate, DepthRequestLogsDepthBits)
{
    LogCapture log;
    GLWindow gl(256, 256, K_REQUEST_DEPTH, 512);
    ASSERT_TRUE(gl.create());
    EXPECT_TRUE(gl.device.isDepthWanted());
    EXPECT_TRUE(log.contains(" depth buffer bits")) << log.text();
    EXPECT_FALSE(log.contains("OpenGL: 0 depth buffer bits")) << log.text();
}

// With multisampling allowed the window gets the format the probe found,
// and the device reports it.
TEST(KRenderSystemGLCreate, MultisampledWindowWhenTheProbeFindsOne)
{
    initVideo();
    LogCapture log;
    // Has to come before SDL_CreateWindow: a window's pixel format is settled when it is created,
    // and the returned flags are part of that call.
    const uint32_t flags = KRenderSystemGL::prepareWindow(0, true);
    SDL_Window* window = SDL_CreateWindow("msaa", 0, 0, 128, 128, flags | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The device lives in its own block so that it is gone before its window is destroyed.
        KRenderSystemGL rs;
        rs.fields().window = window;
        rs.fields().backBufferWidth = 128;
        rs.fields().backBufferHeight = 128;
        ASSERT_TRUE(rs.createGameWindow());
        const int32_t samples = rs.getMultisampleSamples();
        // Mesa's llvmpipe offers 4x multisampling.
        if (rs.fields().rendererName.find("llvmpipe") != std::string::npos) {
            EXPECT_EQ(samples, 4);
        }
        // With no samples the probe logs a different line, so a count of 0 is let through here and
        // checked by the next expectation.
        EXPECT_TRUE(log.contains("OpenGL: " + std::to_string(samples) + "x MSAA supported.") || samples == 0);
        const std::string expected = samples > 0
                                         ? "OpenGL: MSAA is supported and set @ " + std::to_string(samples) + "x"
                                         : std::string("OpenGL: MSAA is NOT supported");
        EXPECT_TRUE(log.contains(expected)) << log.text();
    }
    SDL_DestroyWindow(window);
}
