#pragma once

// One OpenGL 2D texture, filled from 32-bit RGBA pixels or from one byte of
// coverage per texel (GL_R8 read as white with the byte as alpha through the
// texture swizzle), or drawn into as a render target through a framebuffer
// object (GL_ARB_framebuffer_object when offered, else
// GL_EXT_framebuffer_object).

#include <GL/glew.h>

#include "engine/render/KTexture.h"

class KRenderSystemGL;

class KTextureGL : public KTexture {
public:
    explicit KTextureGL(KRenderSystemGL* renderSystem);
    ~KTextureGL() override;

    void beginRenderToTarget() override;
    void endRenderToTarget() override;
    void setFilter(bool smooth) override;
    void setWrapMode(int32_t mode) override;
    // Issues the sampler parameters on the texture bound to the active stage
    // when filtering or wrapping changed since they were last issued.
    void applySamplerState() override;
    [[nodiscard]] bool createRenderTarget(int32_t width, int32_t height, bool trueColor, bool alpha,
                                          bool depth) override;
    bool copyPixelsToTexture(const uint32_t* pixels, int32_t width, int32_t height, bool trueColor, bool alpha,
                             bool mipmaps) override;
    bool copyCoverageToTexture(const uint8_t* coverage, int32_t width, int32_t height) override;
    void destroy() override;

    int32_t getFramebuffer() const { return m_framebuffer; }
    int32_t getDepthRenderbuffer() const { return m_depthRenderbuffer; }
    int32_t getInternalFormat() const { return m_format; }
    bool isSamplerDirty() const { return m_samplerDirty; }

    // The size a render target of width x height gets: powers of two, at
    // least 64; square (the larger side) without textures of any size.
    static void renderTargetSize(int32_t width, int32_t height, bool anySize, int32_t* outWidth, int32_t* outHeight);
    // The name of a framebuffer status for messages (empty when complete).
    static const char* framebufferStatusName(GLenum status);
    // The internal format of an upload.
    static GLenum uploadFormat(bool alpha, bool trueColor);
    // Whether the current context has what copyCoverageToTexture needs: a
    // one-channel format and the texture swizzle.
    static bool coverageTexturesOffered();

private:
    // Makes the texture object on the first upload and binds it.
    bool bindForUpload();
    // Gives the bound texture the swizzle of a coverage texture, or the
    // identity back when it held one and now gets colour.
    void setCoverageSwizzle(bool coverage);
    // Fills the bound texture: in place when size and format stay, else
    // re-specified.
    void specify(GLint format, int32_t width, int32_t height, GLenum sourceFormat, const void* data);
    // Framebuffer calls of the family that made this object.
    GLenum checkStatus() const;
    void bindFramebuffer(GLuint name) const;

    bool m_samplerDirty = true;
    bool m_coverageSwizzle = false;
    int32_t m_framebuffer = -1;
    int32_t m_depthRenderbuffer = -1;
    // The ARB family made the framebuffer (else the EXT family).
    bool m_arbFamily = true;
    KRenderSystemGL* m_renderSystem;
};
