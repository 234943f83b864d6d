/*
 * Manages one OpenGL texture that is either filled from memory or drawn into through a framebuffer
 * object. Uploads share one path: make or bind the texture object, adjust its swizzle, then
 * specify the image. Filter and wrap setters only mark the sampler state dirty, and
 * applySamplerState() issues it later on the bound texture. Render targets are created first and
 * then used in begin/end pairs, which keep the render system's target stack and can nest. Because
 * some calls here bind textures directly, the state cache is told to forget its bindings
 * afterwards.
 */
#include "engine/render/gl/KTextureGL.h"

#include <cstdlib>

#include "engine/render/KRenderSystem.h"
#include "engine/render/gl/KGLContext.h"
#include "engine/render/gl/KGLDriver.h"
#include "engine/render/gl/KGLStateCache.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"

namespace {

bool arbOffered()
{
    return KGLDriver::current().hasExtension("GL_ARB_framebuffer_object");
}

bool extOffered()
{
    return KGLDriver::current().hasExtension("GL_EXT_framebuffer_object");
}

// Doubles from 64 until n fits, so 100 gives 128, and zero or a negative n gives 64. The second
// condition stops at 1 << 30, since one more shift would overflow int32_t.
int32_t powerOfTwoAtLeast64(int32_t n)
{
    int32_t size = 64;
    while (size < n && size < (1 << 30))
        size <<= 1;
    return size;
}

// Bit 2 is tested first and wins over bit 1: mode 3 mirrors, mode 1 repeats and mode 0 clamps to
// the edge.
GLint wrapParameter(int32_t mode)
{
    if (mode & 2)
        return GL_MIRRORED_REPEAT;
    if (mode & 1)
        return GL_REPEAT;
    return GL_CLAMP_TO_EDGE;
}

}  // namespace

KTextureGL::KTextureGL(KRenderSystemGL* renderSystem) : m_renderSystem(renderSystem)
{
    // A handle of -1 means that no texture object exists yet; bindForUpload() and destroy() both
    // test for it.
    m_handle = -1;
}

KTextureGL::~KTextureGL()
{
    destroy();
}

void KTextureGL::renderTargetSize(int32_t width, int32_t height, bool anySize, int32_t* outWidth, int32_t* outHeight)
{
    // A 300 x 100 request becomes 512 x 128 with any size allowed, and 512 x 512 without, where
    // the larger side decides both.
    if (anySize) {
        *outWidth = powerOfTwoAtLeast64(width);
        *outHeight = powerOfTwoAtLeast64(height);
    } else {
        *outWidth = *outHeight = powerOfTwoAtLeast64(width > height ? width : height);
    }
}

const char* KTextureGL::framebufferStatusName(GLenum status)
{
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE: return "";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "GL_FRAMEBUFFER_UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS: return "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS";
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_COUNT_EXT: return "GL_FRAMEBUFFER_INCOMPLETE_LAYER_COUNT";
    default: return "Unknown_Error";
    }
}

GLenum KTextureGL::uploadFormat(bool alpha, bool trueColor)
{
    // The sized formats ask for eight bits per channel, while the unsized ones leave the precision
    // to the driver.
    if (alpha)
        return trueColor ? GL_RGBA8 : GL_RGBA;
    return trueColor ? GL_RGB8 : GL_RGB;
}

void KTextureGL::bindFramebuffer(GLuint name) const
{
    if (m_arbFamily)
        glBindFramebuffer(GL_FRAMEBUFFER, name);
    else
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
}

GLenum KTextureGL::checkStatus() const
{
    return m_arbFamily ? glCheckFramebufferStatus(GL_FRAMEBUFFER) : glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
}

void KTextureGL::setFilter(bool smooth)
{
    // The flag is only ever raised here, so changing the filter and changing it back before the
    // next apply still reissues the parameters.
    if (smooth != m_filter)
        m_samplerDirty = true;
    m_filter = smooth;
}

void KTextureGL::setWrapMode(int32_t mode)
{
    if (mode != m_wrapMode)
        m_samplerDirty = true;
    m_wrapMode = mode;
}

void KTextureGL::applySamplerState()
{
    if (!m_samplerDirty)
        return;
    m_samplerDirty = false;
    GLint minFilter;
    // Only minification can use mipmaps, so the magnification filter below ignores them. Without
    // smoothing, a mipmapped texture still filters linearly inside the nearest level.
    if (m_mipmaps)
        minFilter = m_filter ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    else
        minFilter = m_filter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_filter ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = wrapParameter(m_wrapMode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

bool KTextureGL::coverageTexturesOffered()
{
    KGLDriver& driver = KGLDriver::current();
    const char* versionText = driver.getString(GL_VERSION);
    // strtod() stops at the first character that cannot continue the number, so a text starting
    // with "3.1.0" counts as 3.1. That version has one-channel formats in core but still needs a
    // swizzle extension; from 3.3 on both are core. A missing version text counts as 1.0.
    const double version = versionText ? std::strtod(versionText, nullptr) : 1.0;
    if (version >= 3.3)
        return true;
    const bool swizzle = driver.hasExtension("GL_ARB_texture_swizzle") || driver.hasExtension("GL_EXT_texture_swizzle");
    const bool oneChannel = version >= 3.0 || driver.hasExtension("GL_ARB_texture_rg");
    return swizzle && oneChannel;
}

// Callers set m_mipmaps before this call, because a new texture object takes its mipmap generation
// setting from it here. On failure the handle stays -1, so a later upload tries again.
bool KTextureGL::bindForUpload()
{
    VELTRA_ASSERT(KGLContext::isCurrentOnThisThread(), "a texture is filled only where the context is current");
    if (m_handle == -1) {
        glEnable(GL_TEXTURE_2D);
        glLoadIdentity();
        GLuint name = 0;
        glGenTextures(1, &name);
        if (name == 0)
            return false;
        m_handle = static_cast<int32_t>(name);
        m_samplerDirty = true;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, m_mipmaps ? GL_TRUE : GL_FALSE);
    }
    // Rows are tightly packed. With OpenGL's default alignment of 4, a coverage row 5 texels wide
    // would be read as 8 bytes, skewing the image and running past the data.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_handle));
    return true;
}

void KTextureGL::setCoverageSwizzle(bool coverage)
{
    if (coverage == m_coverageSwizzle)
        return;
    // Red, green and blue read as one and alpha takes the stored red channel, so a coverage byte
    // of 128 samples as (1, 1, 1, 128/255).
    const GLint white[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    const GLint identity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, coverage ? white : identity);
    m_coverageSwizzle = coverage;
}

void KTextureGL::specify(GLint format, int32_t width, int32_t height, GLenum sourceFormat, const void* data)
{
    // The existing storage is reused only when size and format both match. destroy() sets the size
    // to 1 x 1 but the format to -1, so even a 1 x 1 upload after it allocates storage with
    // glTexImage2D.
    if (width == static_cast<int32_t>(m_width) && height == static_cast<int32_t>(m_height) && format == m_format)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, sourceFormat, GL_UNSIGNED_BYTE, data);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, sourceFormat, GL_UNSIGNED_BYTE, data);
    m_format = format;
    m_samplerDirty = true;
    m_width = static_cast<float>(width);
    m_height = static_cast<float>(height);
}

bool KTextureGL::copyPixelsToTexture(const uint32_t* pixels, int32_t width, int32_t height, bool trueColor, bool alpha,
                                     bool mipmaps)
{
    m_trueColor = trueColor;
    m_alpha = alpha;
    m_mipmaps = mipmaps;
    if (!bindForUpload())
        return false;
    // A texture that held coverage has the white swizzle and mipmap generation switched off, so
    // both are set again before colour goes in.
    if (m_coverageSwizzle) {
        setCoverageSwizzle(false);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, mipmaps ? GL_TRUE : GL_FALSE);
    }
    specify(static_cast<GLint>(uploadFormat(alpha, trueColor)), width, height, GL_RGBA, pixels);
    return true;
}

bool KTextureGL::copyCoverageToTexture(const uint8_t* coverage, int32_t width, int32_t height)
{
    if (!KRenderSystemGL::isAlive(m_renderSystem) || !m_renderSystem->isCapable(K_CAPS_COVERAGE_TEXTURES))
        return false;
    const bool created = m_handle == -1;
    m_trueColor = true;
    m_alpha = true;
    m_mipmaps = false;
    if (!bindForUpload())
        return false;
    // A texture object made just now already got this setting in bindForUpload(), as m_mipmaps is
    // false by then; only an older one may still generate mipmaps.
    if (!created)
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    setCoverageSwizzle(true);
    specify(GL_R8, width, height, GL_RED, coverage);
    return true;
}

bool KTextureGL::createRenderTarget(int32_t width, int32_t height, bool trueColor, bool alpha, bool depth)
{
    // Releases what an earlier creation or upload left behind, so the names stored below do not
    // overwrite live ones. The old content is gone even when creation then returns false.
    destroy();
    if (!KRenderSystemGL::isAlive(m_renderSystem))
        return false;
    const bool arb = arbOffered();
    if (!arb && !extOffered())
        return false;
    m_arbFamily = arb;
    m_trueColor = trueColor;
    m_alpha = alpha;
    m_depth = depth;
    m_mipmaps = false;

    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    // The texture can be larger than requested, and m_width and m_height later hold this texture
    // size, not the requested one.
    m_renderSystem->getRenderTargetTextureSize(width, height, &textureWidth, &textureHeight);

    glLoadIdentity();
    glFlush();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    m_handle = static_cast<int32_t>(texture);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), textureWidth, textureHeight, 0, format, GL_UNSIGNED_BYTE,
                 nullptr);
    m_format = static_cast<int32_t>(format);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapParameter(m_wrapMode));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapParameter(m_wrapMode));

    GLuint framebuffer = 0;
    if (arb) {
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    } else {
        glGenFramebuffersEXT(1, &framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    }
    m_framebuffer = static_cast<int32_t>(framebuffer);
    // Tests the framebuffer with the colour attachment alone, before depth is considered. An
    // incomplete status is logged here, and beginRenderToTarget() tests again before drawing.
    GLenum status = checkStatus();
    if (status != GL_FRAMEBUFFER_COMPLETE)
        KLog::print("KTextureGL::createRenderTarget error: %s", framebufferStatusName(status));
    bindFramebuffer(0);

    if (m_renderSystem->isDepthWanted()) {
        bindFramebuffer(framebuffer);
        GLuint renderbuffer = 0;
        if (arb) {
            glGenRenderbuffers(1, &renderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, textureWidth, textureHeight);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
        } else {
            // The EXT family has no combined depth-stencil attachment point:
            // the one packed buffer is attached to both points.
            glGenRenderbuffersEXT(1, &renderbuffer);
            glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
            glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, textureWidth, textureHeight);
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                         renderbuffer);
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                         renderbuffer);
        }
        m_depthRenderbuffer = static_cast<int32_t>(renderbuffer);
        status = checkStatus();
        if (status != GL_FRAMEBUFFER_COMPLETE)
            KLog::print("KTextureGL::createRenderTarget error: %s", framebufferStatusName(status));
        bindFramebuffer(0);
    }

    // The texture was bound directly above, so the cache's record of bound textures no longer
    // holds. The clear request makes the first beginRenderToTarget() clear the target.
    KGLStateCache::get().forgetTextures();
    m_samplerDirty = true;
    m_clearRequested = true;
    m_renderTarget = true;
    m_width = static_cast<float>(textureWidth);
    m_height = static_cast<float>(textureHeight);
    return true;
}

void KTextureGL::beginRenderToTarget()
{
    if (!m_renderTarget || !KRenderSystemGL::isAlive(m_renderSystem))
        return;
    VELTRA_ASSERT(KGLContext::isCurrentOnThisThread(),
                  "a render target is drawn into only where the context is current");
    // Pushed before the status test, so the failure path has to pop it again. That path also
    // clears m_renderTarget, which makes the matching endRenderToTarget() return early and not pop
    // a second time.
    m_renderSystem->pushRenderTarget(this);
    glFlush();
    bindFramebuffer(static_cast<GLuint>(m_framebuffer));
    const GLenum status = checkStatus();
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        KLog::print("KTextureGL::beginRenderToTarget error: %s", framebufferStatusName(status));
        bindFramebuffer(0);
        m_renderSystem->popRenderTarget();
        m_renderTarget = false;
        return;
    }
    m_renderSystem->setRenderTargetSize(static_cast<int32_t>(m_width), static_cast<int32_t>(m_height), true);

    // The target is cleared to transparent black, so the caller's clear colour is put aside and
    // restored once beginFrame() has run.
    float kept[4];
    m_renderSystem->getClearColor(kept);
    m_renderSystem->setClearColor(0, 0, 0, 0);
    glViewport(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height));
    m_renderSystem->disableScissor();
    m_renderSystem->beginFrame(m_clearRequested);
    // The request is used up by one frame, so beginning the same target again keeps what was
    // drawn.
    m_clearRequested = false;
    m_renderSystem->setClearColor(kept[0], kept[1], kept[2], kept[3]);
    KGLStateCache::get().setColor(1, 1, 1, 1, false);
}

void KTextureGL::endRenderToTarget()
{
    if (!m_renderTarget || !KRenderSystemGL::isAlive(m_renderSystem))
        return;
    glFlush();
    bindFramebuffer(0);
    KGLStateCache::get().forgetTextures();
    m_renderSystem->restoreBackBufferDrawing();
    m_renderSystem->popRenderTarget();
    m_samplerDirty = true;
    m_contentLost = false;
    // An outer target that was being drawn into when this one began takes
    // the drawing back, keeping its content.
    if (KTextureGL* outer = m_renderSystem->currentRenderTarget()) {
        // beginRenderToTarget() pushes the outer target itself, so its old entry goes first. With
        // A and then B on the stack, ending B leaves A; A is popped and pushed again, and the
        // stack holds A once.
        m_renderSystem->popRenderTarget();
        outer->beginRenderToTarget();
    }
}

void KTextureGL::destroy()
{
    if (m_handle != -1) {
        KGLStateCache& cache = KGLStateCache::get();
        // Unbinds the texture from every stage that still records it. OpenGL may hand out a
        // deleted name again, and a stale record would then match the wrong texture.
        for (int32_t stage = 0; stage < KGLStateCache::kStages; ++stage) {
            if (cache.getBoundTexture(stage) == m_handle)
                cache.bindTexture(-1, -1, stage);
        }
        // The texture may outlive its render system, so the pointer is used only after the alive
        // check.
        if (KRenderSystemGL::isAlive(m_renderSystem))
            m_renderSystem->forgetTexture(this);
        const auto name = static_cast<GLuint>(m_handle);
        glDeleteTextures(1, &name);
    }
    if (m_depthRenderbuffer != -1 && (arbOffered() || extOffered())) {
        const auto name = static_cast<GLuint>(m_depthRenderbuffer);
        if (m_arbFamily)
            glDeleteRenderbuffers(1, &name);
        else
            glDeleteRenderbuffersEXT(1, &name);
    }
    if (m_framebuffer != -1) {
        const auto name = static_cast<GLuint>(m_framebuffer);
        // Deletes through the same family of calls that generated the object, as recorded by
        // createRenderTarget().
        if (m_arbFamily)
            glDeleteFramebuffers(1, &name);
        else
            glDeleteFramebuffersEXT(1, &name);
    }
    // With the names back at -1, a second destroy(), such as the one from the destructor, finds
    // nothing to delete.
    m_handle = -1;
    m_format = -1;
    m_coverageSwizzle = false;
    m_width = 1.0f;
    m_height = 1.0f;
    m_framebuffer = -1;
    m_depthRenderbuffer = -1;
    m_mipmaps = false;
}
