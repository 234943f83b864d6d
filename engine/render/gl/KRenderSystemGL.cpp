/*
 * Runs the OpenGL back end: it creates the context for a game window, checks what the driver
 * offers, and keeps projection, clipping, 3D passes, programs and render targets in step with
 * OpenGL. prepareWindow runs before the window exists and leaves its sample count in file-level
 * variables; createGameWindow picks that up and goes through cleanup when a requirement fails. A
 * frame then runs from beginFrame through the drawing to flipBackBuffer, on the thread that made
 * the window. Size, matrix and target members carry state between calls, and state held by
 * KGLStateCache should be changed through it.
 */
#include "engine/render/gl/KRenderSystemGL.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/render/KGraphic.h"
#include "engine/render/KVertexCache.h"
#include "engine/render/gl/KBufferObjectGL.h"
#include "engine/render/gl/KGLContext.h"
#include "engine/render/gl/KGLDriver.h"
#include "engine/render/gl/KGLStateCache.h"
#include "engine/render/gl/KShaderProgramGL.h"
#include "engine/render/gl/KStaticGeometryGL.h"
#include "engine/render/gl/KTextureGL.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"

namespace {

// Set by prepareWindow: the probe already ran and the window was made with
// its attributes.
bool g_prepared = false;
// Kept at file level because the static prepareWindow can run before a renderer object exists;
// createGameWindow reads it later.
int32_t g_preparedSamples = 0;
uint64_t g_compilerReleases = 0;

const char* supported(bool yes)
{
    return yes ? "supported" : "NOT supported";
}

}  // namespace

// Compares the whole name first, then only the Mesa names as prefixes. "GDI Generic" becomes "gdi
// generic" and matches in the first loop; a longer name starting with "Microsoft Corporation"
// matches in neither.
bool KRenderSystemGL::isSoftwareRenderer(const KString& name)
{
    static const char* const kSoftware[] = {"gdi generic", "microsoft corporation", "llvmpipe", "softpipe", "swrast"};
    // Folds A-Z by hand, so the result does not depend on the C locale.
    KString lower;
    for (char c : name)
        lower += static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    for (const char* software : kSoftware) {
        if (lower == software)
            return true;
    }
    // Mesa names carry details after the word ("llvmpipe (LLVM 15.0.6, 256 bits)").
    for (const char* software : {"llvmpipe", "softpipe", "swrast"}) {
        if (std::strncmp(lower.c_str(), software, std::strlen(software)) == 0)
            return true;
    }
    return false;
}

namespace {

void readDisplayMode(KRenderSystemFields& fields)
{
    SDL_Window* window = static_cast<SDL_Window*>(fields.window);
    // Without a window, or when SDL returns a negative index for a failed lookup, display 0 is
    // used.
    const int display = window ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
        fields.colorBits = static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
        // SDL reports 0 for an unspecified refresh rate; the earlier displayFrequency is then
        // kept. When the mode query itself fails, both fields stay as they were.
        if (mode.refresh_rate > 0)
            fields.displayFrequency = mode.refresh_rate;
    }
}

}  // namespace

KList<KShaderProgram>& KRenderSystemGL::programs()
{
    static KList<KShaderProgram> list;
    return list;
}

// Has to run before SDL makes the window, because the attributes set here fix the visual. A
// negative knownSamples means no earlier result and runs the probe; 0 is a valid earlier result
// meaning no multisampling, and is reused like any other. The returned flag belongs in the
// window's creation flags.
uint32_t KRenderSystemGL::prepareWindow(uint32_t requestFlags, bool allowMultisample, int32_t knownSamples)
{
    if (!allowMultisample) {
        g_preparedSamples = 0;
    } else if (knownSamples >= 0) {
        g_preparedSamples = knownSamples;
        KLog::print("OpenGL: %dx MSAA, as probed before", knownSamples);
    } else {
        g_preparedSamples = KGLContext::probeMultisample();
    }
    KGLContext::setWindowAttributes((requestFlags & K_REQUEST_DEPTH) != 0, g_preparedSamples);
    g_prepared = true;
    return SDL_WINDOW_OPENGL;
}

int32_t KRenderSystemGL::getPreparedSamples()
{
    return g_preparedSamples;
}

// A function-local static is built on first use, so the list exists by the time the first
// constructor adds to it, whatever the order of static initialisation.
static std::vector<const KRenderSystemGL*>& liveSystems()
{
    static std::vector<const KRenderSystemGL*> live;
    return live;
}

// Only the address is compared and nothing is read through it, so a pointer to a renderer already
// destroyed may be passed.
bool KRenderSystemGL::isAlive(const KRenderSystemGL* renderSystem)
{
    if (renderSystem == nullptr)
        return false;
    const auto& live = liveSystems();
    return std::find(live.begin(), live.end(), renderSystem) != live.end();
}

KRenderSystemGL::KRenderSystemGL()
{
    liveSystems().push_back(this);
}

// cleanup runs while this object is still listed, so isAlive answers true for it during the
// release of its programs and textures.
KRenderSystemGL::~KRenderSystemGL()
{
    cleanup();
    auto& live = liveSystems();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Releases whatever creation had made so far and returns false, so that a failing step can leave
// with one return statement.
bool KRenderSystemGL::failCreation()
{
    cleanup();
    return false;
}

bool KRenderSystemGL::createGameWindow()
{
    // Comes first because flipBackBuffer, called further down, asserts that it runs on the device
    // thread.
    claimDeviceThread();
    // Multisampling was chosen before the window existed; without that step
    // the probe runs now for the log only (the visual is fixed).
    m_multisampleFound = false;
    m_multisampleSamples = 0;
    if (g_prepared) {
        m_multisampleSamples = g_preparedSamples;
    } else {
        KGLContext::probeMultisample();
    }
    // Follows the prepared count alone: after the late probe above, whose result is not stored, it
    // stays false.
    m_multisampleFound = m_multisampleSamples > 0;

    // The context.
    if (!KGLContext::create(static_cast<SDL_Window*>(m_fields.window)))
        return failCreation();

    // The display mode and whether depth is wanted.
    readDisplayMode(m_fields);
    m_depthWanted = (m_fields.requestFlags & K_REQUEST_DEPTH) != 0;

    // The entry points.
    if (!KGLContext::initGlew()) {
        KLog::print("OpenGL: Glew init Failed.");
        return failCreation();
    }

    // Video memory and a clean state cache.
    m_fields.videoMemory = getAvailableVideoMemory();
    KGLStateCache& cache = KGLStateCache::get();
    // Has to follow initGlew, because reset calls glUseProgram and glBlendFuncSeparate, whose
    // addresses GLEW loads. It also has to follow the context's creation, which
    // KGLStateCache::get() asserts.
    cache.reset();
    cache.forgetTextures();
    clearStageTextures();

    const int32_t width = m_fields.backBufferWidth;
    const int32_t height = m_fields.backBufferHeight;
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);

    // Fixed-function defaults and the projections.
    m_renderWidth = width;
    m_renderHeight = height;
    m_intoTarget = false;
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    cache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, fw, 0, fh, -100, 100);
    // Ends in setMatrix, which loads its own projection over the glOrtho above and leaves
    // GL_MODELVIEW selected. The glOrtho result therefore stays only when setOrtho turns the size
    // down as too small.
    setOrtho(0, fw, 0, fh, -1, 1);
    cache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_worldMatrix.SetIdentity();
    m_viewMatrix.SetIdentity();

    // The viewport, in device pixels.
    const float scale = m_fields.pixelScale;
    glViewport(0, 0, static_cast<GLsizei>(fw * scale), static_cast<GLsizei>(fh * scale));
    KRenderSystem::pixelOffset = 0.0f;

    // Two cleared frames, so neither buffer shows old memory.
    for (int i = 0; i < 2; ++i) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        flipBackBuffer();
    }

    // What the driver offers, into the log and the capability bits.
    KLog::print("OpenGL: game window successfully created, actual size is %dx%d", width, height);
    // Fills the capability bits and maxTextureSize, so it must come before the shader check and
    // the texture size check below.
    logCapabilities();

    // Everything is drawn through shader programs.
    if (!isCapable(K_CAPS_SHADERS)) {
        KLog::print("OpenGL: minimum requirement of Shaders not met, ERROR");
        return failCreation();
    }

    // The built-in programs and the white texture.
    makeBuiltInObjects();

    // Drawing starts on the back buffer with no texture bound.
    m_renderWidth = width;
    m_renderHeight = height;
    m_intoTarget = false;
    resetClientState();
    cache.forgetTextures();
    clearStageTextures();
    std::fill(std::begin(m_targets), std::end(m_targets), nullptr);

    // The dynamic vertex cache, in buffer objects.
    KVertexCache::init(new KBufferObjectAllocatorGL());

    // The smallest texture size the game needs.
    if (m_fields.maxTextureSize > 0 && m_fields.maxTextureSize < m_fields.minTextureSize) {
        KLog::print("OpenGL: minimum requirement of %dx%d textures not met, ERROR", m_fields.minTextureSize,
                    m_fields.minTextureSize);
        return failCreation();
    }

    // Render targets, when the game asks for them.
    if (m_fields.requestFlags & K_REQUEST_RENDER_TARGET_TEST) {
        // The 256x256 target is made only as a test; the unique_ptr frees the graphic at the end
        // of the block, whether the test passes or not.
        const std::unique_ptr<KGraphic> graphic(createGraphic());
        const bool made = graphic && graphic->makeRenderTarget(256, 256, true, true, false);
        if (!made) {
            const char* extensions = KGLDriver::current().getString(GL_EXTENSIONS);
            const KString windowExtensions = KGLDriver::current().windowSystemExtensions();
            KLog::print("OpenGL: render target test failed");
            KLog::print("OpenGL: GL extensions: %s", extensions ? extensions : "");
            KLog::print("OpenGL: WGL extensions: %s", windowExtensions.c_str());
            KLog::print("OpenGL: minimum requirement of render targets support not met, ERROR");
            return failCreation();
        }
    }

    // The depth buffer the visual got.
    if (m_depthWanted)
        KLog::print("OpenGL: %d depth buffer bits", KGLDriver::current().getInteger(GL_DEPTH_BITS));
    return true;
}

// Despite its name this also decides what the back end may use: it fills the renderer name,
// texture limit, capability bits, edge clamping and vertical blank fields as it logs them.
void KRenderSystemGL::logCapabilities()
{
    KGLDriver& driver = KGLDriver::current();

    const char* versionText = driver.getString(GL_VERSION);
    // strtod stops at the first character that is not part of a number, so "4.6 (Compatibility
    // Profile)" gives 4.6. A missing string counts as 1.0, which rules out the features that need
    // 2.0.
    const double version = versionText ? std::strtod(versionText, nullptr) : 1.0;
    KLog::print("OpenGL: system supports version %g", version);

    const char* vendor = driver.getString(GL_VENDOR);
    const char* renderer = driver.getString(GL_RENDERER);
    m_fields.rendererName = renderer ? renderer : "";
    KLog::print("OpenGL: display adapter is '%s' '%s'", vendor ? vendor : "", m_fields.rendererName.c_str());
    // Only logged; a software renderer does not stop creation.
    if (isSoftwareRenderer(m_fields.rendererName))
        KLog::print("OpenGL: driver seems to do software rendering");

    GLint maxTexture = driver.getInteger(GL_MAX_TEXTURE_SIZE);
    // A driver that answers 0 is taken to support 1024, so the size check in createGameWindow has
    // a usable limit.
    if (maxTexture == 0)
        maxTexture = 1024;
    m_fields.maxTextureSize = maxTexture;
    KLog::print("OpenGL: display adapter supports %dx%d textures", maxTexture, maxTexture);

    if (m_fields.videoMemory == 0)
        m_fields.videoMemory = getAvailableVideoMemory();

    uint32_t caps = 0;
    if (version >= 2.0)
        caps |= K_CAPS_NPOT_TEXTURES;
    const KString windowExtensions = driver.windowSystemExtensions();
    // One of the GLX swap control extensions is enough, and so is an extension string that begins
    // with "EGL_", with no particular extension needed.
    m_vsyncControl = KGLHasWord(windowExtensions.c_str(), "GLX_EXT_swap_control") ||
                     KGLHasWord(windowExtensions.c_str(), "GLX_MESA_swap_control") ||
                     KGLHasWord(windowExtensions.c_str(), "GLX_SGI_swap_control") ||
                     (std::strncmp(windowExtensions.c_str(), "EGL_", 4) == 0);
    if (driver.hasExtension("GL_ARB_multitexture"))
        caps |= K_CAPS_MULTITEXTURE;
    // 2 stands for the EXT form, 1 for the SGIS form and 0 for neither; EXT wins when both are
    // offered.
    if (driver.hasExtension("GL_EXT_texture_edge_clamp"))
        m_edgeClamping = 2;
    else if (driver.hasExtension("GL_SGIS_texture_edge_clamp"))
        m_edgeClamping = 1;
    else
        m_edgeClamping = 0;
    if (driver.hasExtension("GL_ARB_vertex_buffer_object"))
        caps |= K_CAPS_VERTEX_BUFFERS;
    // Shader programs need the GL 2.0 entry points as well as the extensions.
    if (version >= 2.0 && driver.hasExtension("GL_ARB_shading_language_100") &&
        driver.hasExtension("GL_ARB_shader_objects"))
        caps |= K_CAPS_SHADERS;
    if (driver.hasExtension("GL_ARB_framebuffer_object") || driver.hasExtension("GL_EXT_framebuffer_object"))
        caps |= K_CAPS_RENDER_TARGETS;
    if (KTextureGL::coverageTexturesOffered())
        caps |= K_CAPS_COVERAGE_TEXTURES;
    // The bits are collected in a local and stored together, so until this line the field still
    // holds its earlier value.
    m_fields.capabilities = caps;

    // These describe the framebuffer the context really has, which can differ from the sample
    // count asked for before the window was made.
    const GLint sampleBuffers = driver.getInteger(GL_SAMPLE_BUFFERS);
    const GLint samples = driver.getInteger(GL_SAMPLES);

    // The enum is valid only where shaders exist, so it is not queried without them.
    const char* language = (caps & K_CAPS_SHADERS) ? driver.getString(GL_SHADING_LANGUAGE_VERSION) : nullptr;
    KLog::print("OpenGL: non-square textures are %s", supported(caps & K_CAPS_NPOT_TEXTURES));
    KLog::print("OpenGL: wait for vertical blank is %s", supported(m_vsyncControl));
    KLog::print("OpenGL: multitexturing is %s", supported(caps & K_CAPS_MULTITEXTURE));
    KLog::print("OpenGL: clamp to edge is %s", supported(m_edgeClamping != 0));
    KLog::print("OpenGL: render targets are %s", supported(caps & K_CAPS_RENDER_TARGETS));
    KLog::print("OpenGL: VBOs are %s", supported(caps & K_CAPS_VERTEX_BUFFERS));
    KLog::print("OpenGL: coverage textures are %s", supported(caps & K_CAPS_COVERAGE_TEXTURES));
    KLog::print("OpenGL: shader programs are %s [%s]", supported(caps & K_CAPS_SHADERS), language ? language : "");
    KLog::print("OpenGL: MSAA is %s and set @ %ix", supported(sampleBuffers != 0), samples);
}

// Failures are not returned: a program that does not load leaves its member null, and creation
// goes on. The white texture is tried only after the textured program has loaded, while the colour
// program is tried either way.
void KRenderSystemGL::makeBuiltInObjects()
{
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glGetError();  // the enum is refused where the extension is missing

    if (auto textured = std::make_unique<KShaderProgramGL>(this); textured->loadBuiltInShader(0)) {
        m_texturedProgram = std::move(textured);
        auto white = std::make_unique<KTextureGL>(this);
        // All four channels are full, so the pixel is opaque white whatever the channel order.
        const uint32_t pixel = 0xFFFFFFFFu;
        if (white->copyPixelsToTexture(&pixel, 1, 1, false, true, false))
            m_whiteTexture = std::move(white);
    }
    if (auto color = std::make_unique<KShaderProgramGL>(this); color->loadBuiltInShader(1))
        m_colorProgram = std::move(color);
}

// Programs and the texture go before KGLContext::release, because OpenGL names can be deleted only
// while their context exists. The user program, the stack and the targets are plain pointers, so
// they are just dropped. It runs from both failCreation and the destructor, so it must cope with
// parts that were never made.
void KRenderSystemGL::cleanup()
{
    // Read before the release below, since the later steps depend on whether there was a context
    // at the start.
    const bool hadContext = KGLContext::exists();
    m_texturedProgram.reset();
    m_colorProgram.reset();
    m_whiteTexture.reset();
    m_userProgram = nullptr;
    m_programStack.clear();
    std::fill(std::begin(m_targets), std::end(m_targets), nullptr);
    clearStageTextures();
    if (hadContext)
        KVertexCache::shutdown();
    KGLContext::release();
    if (hadContext && m_fields.fullscreen)
        KLog::print("OpenGL: switched back to windowed mode");
}

// Does not resize the window itself: it records the new size and mode, then rebuilds projection,
// viewport and client state for them. World and view matrices return to identity, and textures and
// targets are forgotten.
bool KRenderSystemGL::setBackBuffer(bool fullscreen, int32_t width, int32_t height)
{
    m_renderWidth = width;
    m_renderHeight = height;
    m_fields.backBufferWidth = width;
    m_fields.backBufferHeight = height;
    m_intoTarget = false;
    m_fields.fullscreen = fullscreen;

    KGLStateCache& cache = KGLStateCache::get();
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    cache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, fw, 0, fh, -1, 1);
    if (std::fabs(fw) >= 0.1f && std::fabs(fh) >= 0.1f)
        setOrtho(0, fw, 0, fh, -1, 1);
    cache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_worldMatrix.SetIdentity();
    m_viewMatrix.SetIdentity();

    // The projection stays in logical units and only the viewport is scaled: 800x600 with
    // pixelScale 2 gives a 1600x1200 viewport and still 800 units across.
    const float scale = m_fields.pixelScale;
    glViewport(0, 0, static_cast<GLsizei>(fw * scale), static_cast<GLsizei>(fh * scale));
    KRenderSystem::pixelOffset = 0.0f;
    KLog::print("OpenGL: back buffer set to %s : %d x %d", fullscreen ? "fullscreen" : "windowed", width, height);

    resetClientState();
    cache.forgetTextures();
    clearStageTextures();
    std::fill(std::begin(m_targets), std::end(m_targets), nullptr);
    // Must come before the clears, because glClear touches only the scissor box while the test is
    // on.
    disableScissor();

    glClearColor(0, 0, 0, 1);
    // Clearing on both sides of the swap covers the two buffers of a double-buffered window.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    flipBackBuffer();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    readDisplayMode(m_fields);
    return true;
}

// Ends a frame: after the swap the texture knowledge is dropped, so the first real bind of the
// next frame always reaches OpenGL. The target list is emptied too, so a render target does not
// stay recorded across a flip.
void KRenderSystemGL::flipBackBuffer()
{
    VELTRA_ASSERT(onDeviceThread(), "a render back end is used only by the thread that made its window");
    KGLContext::swap();
    releaseShaderCompiler();
    KGLStateCache& cache = KGLStateCache::get();
    cache.forgetTextures();
    clearStageTextures();
    std::fill(std::begin(m_targets), std::end(m_targets), nullptr);
    // forgetTextures issues no OpenGL call, so texturing has to be switched off here directly.
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    cache.setColor(1, 1, 1, 1, false);
}

uint64_t KRenderSystemGL::compilerReleaseCount()
{
    return g_compilerReleases;
}

void KRenderSystemGL::releaseShaderCompiler()
{
    if (!m_compilerUsed)
        return;
    // Cleared before the entry point is checked, so a driver without it is asked once per use of
    // the compiler and not at every flip.
    m_compilerUsed = false;
    // The entry point comes with OpenGL 4.1 or ARB_ES2_compatibility; where
    // it is missing the compiler keeps its memory, as it always did.
    if (glReleaseShaderCompiler == nullptr || !(GLEW_VERSION_4_1 || GLEW_ARB_ES2_compatibility))
        return;
    // This is only a hint that the compiler's resources may go; OpenGL brings the compiler back by
    // itself at the next compile.
    glReleaseShaderCompiler();
    ++g_compilerReleases;
}

void KRenderSystemGL::setClearColor(float r, float g, float b, float a)
{
    m_clearColor[0] = r;
    m_clearColor[1] = g;
    m_clearColor[2] = b;
    m_clearColor[3] = a;
}

void KRenderSystemGL::getClearColor(float* rgba) const
{
    for (int i = 0; i < 4; ++i)
        rgba[i] = m_clearColor[i];
}

// Sets up the projection for the current render size and returns world and view to identity, so
// callers set their own matrices afterwards. Without clear the pixels already drawn stay, which
// restoreBackBufferDrawing relies on.
void KRenderSystemGL::beginFrame(bool clear)
{
    VELTRA_ASSERT(onDeviceThread(), "a render back end is used only by the thread that made its window");
    // A scissor left on would also limit the glClear below.
    if (m_scissorOn)
        setClipRect(false, 0, 0, 0, 0);
    KGLStateCache& cache = KGLStateCache::get();
    const float w = static_cast<float>(m_renderWidth);
    const float h = static_cast<float>(m_renderHeight);
    cache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (m_intoTarget)
        glOrtho(0, w, h, 0, -1, 1);
    else
        glOrtho(0, w, 0, h, -1, 1);
    if (std::fabs(w) >= 0.1f && std::fabs(h) >= 0.1f) {
        // A target is drawn upside down in clip space, so its texture rows
        // come out top-first.
        Opal::Matrix4 p;
        p[0] = 2.0f / w;
        // With a height of 600, y from -600 to 0 maps to -1 to 1 on the back buffer and to 1 to -1
        // in a target. Scale and offset change sign together; changing just one would push the
        // picture out of view.
        p[5] = m_intoTarget ? -2.0f / h : 2.0f / h;
        p[10] = -1.0f;
        p[12] = -1.0f;
        p[13] = m_intoTarget ? -1.0f : 1.0f;
        p[14] = -0.0f;
        // Replaces the glOrtho result above through setMatrix, so that result stays only for sizes
        // under 0.1.
        applyProjection(p);
    }
    if (clear) {
        glClearColor(m_clearColor[0], m_clearColor[1], m_clearColor[2], m_clearColor[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    cache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_worldMatrix.SetIdentity();
    m_viewMatrix.SetIdentity();
}

void KRenderSystemGL::applyProjection(const Opal::Matrix4& projection)
{
    setMatrix(K_MATRIX_PROJECTION, projection);
    updateMatrices();
}

void KRenderSystemGL::setOrtho(float l, float r, float b, float t, float n, float f)
{
    // Keeps the divisions below away from zero. A range that is too small leaves the earlier
    // projection in force, without a message.
    if (std::fabs(l - r) < 0.1f || std::fabs(t - b) < 0.1f || std::fabs(n - f) < 0.1f)
        return;
    Opal::Matrix4 p;
    p[0] = 2.0f / (r - l);
    p[12] = -(l + r) / (r - l);
    p[5] = 2.0f / (t - b);
    p[10] = -2.0f / (f - n);
    // For 0 to 600 on the back buffer this is -1 + 2 = 1, the same offset beginFrame uses there.
    p[13] = -(b + t) / (t - b) + (m_intoTarget ? -2.0f : 2.0f);
    p[14] = -(n + f) / (f - n);
    applyProjection(p);
}

// Only records the size and direction. The projection follows at the next beginFrame, and the
// viewport has to be set separately.
void KRenderSystemGL::setRenderTargetSize(int32_t width, int32_t height, bool intoTarget)
{
    m_renderWidth = width;
    m_renderHeight = height;
    m_intoTarget = intoTarget;
}

// Issues the call whatever m_scissorOn says, unlike setClipRect(false), so the flag and OpenGL
// agree afterwards.
void KRenderSystemGL::disableScissor()
{
    glDisable(GL_SCISSOR_TEST);
    m_scissorOn = false;
}

void KRenderSystemGL::restoreBackBufferDrawing()
{
    // Must precede beginFrame, which builds its projection from the size and direction stored
    // here.
    setRenderTargetSize(m_fields.backBufferWidth, m_fields.backBufferHeight, false);
    const float scale = m_fields.pixelScale;
    glViewport(0, 0, static_cast<GLsizei>(static_cast<float>(m_fields.backBufferWidth) * scale),
               static_cast<GLsizei>(static_cast<float>(m_fields.backBufferHeight) * scale));
    disableScissor();
    beginFrame(false);
}

// Stores the matrix only; the combined matrices keep their values until updateMatrices runs.
void KRenderSystemGL::setWorldMatrix(const Opal::Matrix4& matrix)
{
    m_worldMatrix = matrix;
}

// Takes a rectangle in render coordinates, clamps it to the render size and cuts off fractions,
// then converts it to a scissor box, which OpenGL measures from the lower left corner.
void KRenderSystemGL::setClipRect(bool enable, float x1, float y1, float x2, float y2)
{
    if (!enable) {
        if (m_scissorOn) {
            glDisable(GL_SCISSOR_TEST);
            m_scissorOn = false;
        }
        return;
    }
    const float rw = static_cast<float>(m_renderWidth);
    const float rh = static_cast<float>(m_renderHeight);
    auto clampTo = [](float v, float most) { return std::min(std::max(v, 0.0f), most); };
    const auto ix1 = static_cast<int64_t>(clampTo(x1, rw));
    const auto ix2 = static_cast<int64_t>(clampTo(x2, rw));
    const auto iy1 = static_cast<int64_t>(clampTo(y1, rh));
    const auto iy2 = static_cast<int64_t>(clampTo(y2, rh));

    int64_t left, right, bottom, top;
    if (m_intoTarget) {
        left = ix1;
        bottom = iy1;
        right = ix2;
        top = iy2;
    } else {
        // 64-bit integers keep the products below from overflowing; 50000 * 50000 already exceeds
        // 32 bits.
        const int64_t bw = m_fields.backBufferWidth;
        const int64_t bh = m_fields.backBufferHeight;
        const int64_t w = m_renderWidth > 0 ? m_renderWidth : 1;
        const int64_t h = m_renderHeight > 0 ? m_renderHeight : 1;
        left = ix1 * bw / w;
        right = ix2 * bw / w;
        // Turns y over, since the back buffer's rows count from the bottom. At 600 high, y1 = 10
        // and y2 = 110 give bottom 490 and top 590, a box 100 high; with pixelScale 2 it is issued
        // as 980 and 200.
        bottom = bh - iy2 * bh / h;
        top = bh - iy1 * bh / h;
    }
    const float s = m_fields.pixelScale;
    KGLStateCache::get().setScissor(static_cast<GLint>(static_cast<float>(left) * s),
                                    static_cast<GLint>(static_cast<float>(bottom) * s),
                                    static_cast<GLsizei>(static_cast<float>(right - left) * s),
                                    static_cast<GLsizei>(static_cast<float>(top - bottom) * s));
    glEnable(GL_SCISSOR_TEST);
    m_scissorOn = true;
}

// Opens a 3D pass, which end3D must close before the next one. The state set here is not saved
// anywhere: end3D puts fixed values back, not the ones found here.
void KRenderSystemGL::begin3D(bool clearDepth, bool depthWrite, int32_t cullMode)
{
    VELTRA_ASSERT(onDeviceThread(), "a render back end is used only by the thread that made its window");
    VELTRA_ASSERT(!m_in3D, "begin3D is not nested: end3D comes first");
    m_in3D = true;
    glEnable(GL_DEPTH_TEST);
    // The depth mask also governs glClear, so clearDepth takes effect only together with
    // depthWrite.
    glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    glEnable(GL_MULTISAMPLE);
    // 0 turns culling off, 2 makes counter-clockwise faces the front, and any other value makes
    // clockwise faces the front.
    if (cullMode == 0) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(cullMode == 2 ? GL_CCW : GL_CW);
    }
    glClearDepth(1.0);
    if (clearDepth)
        glClear(GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LEQUAL);
    // A clip rectangle set earlier does not limit the 3D drawing, and end3D does not bring it
    // back.
    disableScissor();
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void KRenderSystemGL::end3D()
{
    VELTRA_ASSERT(onDeviceThread(), "a render back end is used only by the thread that made its window");
    VELTRA_ASSERT(m_in3D, "end3D follows its begin3D");
    m_in3D = false;
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    // Leaves depth testing and depth writes off, so 2D drawing that follows is layered by draw
    // order alone.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    const GLfloat ambient[4] = {0, 0, 0, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glDisable(GL_MULTISAMPLE);
}

// Projection and view are kept twice: one copy for the shader matrices and one for the
// fixed-function stack. beginFrame resets m_viewMatrix directly, so the fixed copy keeps its value
// until the next call with K_MATRIX_VIEW. Unknown kinds are ignored.
void KRenderSystemGL::setMatrix(int32_t kind, const Opal::Matrix4& matrix)
{
    KGLStateCache& cache = KGLStateCache::get();
    switch (kind) {
    case K_MATRIX_PROJECTION:
    case K_MATRIX_VIEW:
        if (kind == K_MATRIX_PROJECTION) {
            m_projectionMatrix = matrix;
            m_fixedProjection = matrix;
        } else {
            m_viewMatrix = matrix;
            m_fixedView = matrix;
        }
        cache.setMatrixMode(GL_PROJECTION);
        // OpenGL's projection stack receives projection times view, so it is rebuilt from both
        // copies when either changes.
        glLoadMatrixf(m_fixedProjection.Data());
        glMultMatrixf(m_fixedView.Data());
        cache.setMatrixMode(GL_MODELVIEW);
        break;
    case K_MATRIX_WORLD: setWorldMatrix(matrix); break;
    case K_MATRIX_NORMAL: m_normalMatrix = matrix; break;
    default: break;
    }
}

// Call this after changing world, view or projection and before sending a combined matrix. The
// model-view product comes first because the second line uses it.
void KRenderSystemGL::updateMatrices()
{
    m_modelViewMatrix = m_viewMatrix.Multiply(m_worldMatrix);
    m_mvpMatrix = m_modelViewMatrix.Multiply(m_projectionMatrix);
}

// Writes to the program in use, so that program must be bound first; OpenGL ignores location -1.
void KRenderSystemGL::setShaderConstant4f(int32_t location, float x, float y, float z, float w)
{
    const GLfloat value[4] = {x, y, z, w};
    glUniform4fv(location, 1, value);
}

// World, projection and normal matrices are sent as last set, but the combined ones are as old as
// the last updateMatrices. An unknown kind sends nothing.
void KRenderSystemGL::setMatrixConstant(int32_t location, int32_t kind)
{
    const Opal::Matrix4* matrix = nullptr;
    switch (kind) {
    case K_CONSTANT_MVP: matrix = &m_mvpMatrix; break;
    case K_CONSTANT_WORLD: matrix = &m_worldMatrix; break;
    case K_CONSTANT_MODELVIEW: matrix = &m_modelViewMatrix; break;
    case K_CONSTANT_PROJECTION: matrix = &m_projectionMatrix; break;
    case K_CONSTANT_NORMAL: matrix = &m_normalMatrix; break;
    default: return;
    }
    glUniformMatrix4fv(location, 1, GL_FALSE, matrix->Data());
}

int32_t KRenderSystemGL::getAvailableVideoMemory()
{
    KGLDriver& driver = KGLDriver::current();
    // The ATI query writes four integers, so the array needs all four although only the first is
    // returned. Both extensions report kilobytes, and 0 means neither is offered.
    GLint values[4] = {0, 0, 0, 0};
    if (driver.hasExtension("GL_NVX_gpu_memory_info")) {
        glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, values);
        return values[0];
    }
    if (driver.hasExtension("GL_ATI_meminfo")) {
        glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, values);
        return values[0];
    }
    return 0;
}

// Fills width, height, width/height and height/width: 800x600 gives 800, 600, about 1.33 and 0.75.
// A ratio whose divisor is zero becomes 0.
void KRenderSystemGL::getScreenSize(float* size4)
{
    const float w = static_cast<float>(m_renderWidth);
    const float h = static_cast<float>(m_renderHeight);
    size4[0] = w;
    size4[1] = h;
    size4[2] = h != 0.0f ? w / h : 0.0f;
    size4[3] = w != 0.0f ? h / w : 0.0f;
}

void KRenderSystemGL::getRenderTargetTextureSize(int32_t width, int32_t height, int32_t* textureWidth,
                                                 int32_t* textureHeight) const
{
    KTextureGL::renderTargetSize(width, height, isCapable(K_CAPS_NPOT_TEXTURES), textureWidth, textureHeight);
}

// The caller owns the result, as the render target test in createGameWindow does with its
// unique_ptr.
KGraphic* KRenderSystemGL::createGraphic()
{
    return new KGraphic(this);
}

KTexture* KRenderSystemGL::createTexture()
{
    return new KTextureGL(this);
}

KShaderProgram* KRenderSystemGL::createShaderProgram()
{
    return new KShaderProgramGL(this);
}

KStaticGeometry* KRenderSystemGL::createStaticGeometry()
{
    return new KStaticGeometryGL(this);
}

void KRenderSystemGL::setShaderProgram(KShaderProgram* program)
{
    m_userProgram = program;
    if (program == nullptr) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        // Takes away the error that glDisable raises where the extension is missing, so a later
        // check does not blame an unrelated call.
        glGetError();
        return;
    }
    // A program of another type is recorded as the user program but not bound.
    if (auto* gl = dynamic_cast<KShaderProgramGL*>(program))
        gl->bind();
}

void KRenderSystemGL::pushProgram(KShaderProgramGL* program)
{
    m_programStack.push_back(program);
}

// The stack does not own its programs, so one about to go away must be removed here. Every
// occurrence goes, because pushProgram accepts duplicates.
void KRenderSystemGL::forgetProgram(KShaderProgramGL* program)
{
    m_programStack.erase(std::remove(m_programStack.begin(), m_programStack.end(), program), m_programStack.end());
    if (m_userProgram == program)
        m_userProgram = nullptr;
}

// Slot 0 is the newest target. Moving from the far end keeps entries from being overwritten early,
// and a fifth push drops the oldest: A, B, C, D plus E becomes E, A, B, C.
void KRenderSystemGL::pushRenderTarget(KTextureGL* target)
{
    for (int i = 3; i > 0; --i)
        m_targets[i] = m_targets[i - 1];
    m_targets[0] = target;
}

// Only the list changes, with no OpenGL call. An entry that an earlier push dropped does not
// return; the last slot becomes null.
void KRenderSystemGL::popRenderTarget()
{
    for (int i = 0; i < 3; ++i)
        m_targets[i] = m_targets[i + 1];
    m_targets[3] = nullptr;
}

void KRenderSystemGL::forgetTexture(KTexture* texture)
{
    for (KTexture*& stage : m_fields.stageTextures) {
        if (stage == texture)
            stage = nullptr;
    }
    for (int i = 0; i < 4; ++i) {
        if (m_targets[i] == texture) {
            for (int j = i; j < 3; ++j)
                m_targets[j] = m_targets[j + 1];
            m_targets[3] = nullptr;
            // Looks at the same slot again, since the shift moved a new entry into it. Forgetting
            // T in A, T, T, B gives A, T, B, null first and then A, B, null, null.
            --i;
        }
    }
}

void KRenderSystemGL::resetClientState()
{
    KGLStateCache& cache = KGLStateCache::get();
    cache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // Must come before the pointer calls: with a buffer bound, OpenGL takes a pointer as an offset
    // into that buffer.
    cache.bindArrayBuffer(0);
    cache.setVertexPointer(2, GL_FLOAT, 0, nullptr);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cache.setColor(1, 1, 1, 1, false);
    // Rows are read without padding. At OpenGL's default of 4, a 5-byte row would be taken as 8
    // bytes and the following rows would shift.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Only the pointers are cleared; the textures themselves and OpenGL's bindings stay as they are.
void KRenderSystemGL::clearStageTextures()
{
    for (KTexture*& stage : m_fields.stageTextures)
        stage = nullptr;
}
