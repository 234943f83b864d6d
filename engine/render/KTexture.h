#pragma once

// One device texture or render target: a piece of a picture. Who implements
// it: KTextureGL and KTextureDX9. Pieces belong to the main thread, except
// that the recording thread may ask whether one is a render target and
// whether its content was lost (both flags are atomic for that).

#include <atomic>
#include <cstdint>

class KTexture {
public:
    KTexture() = default;
    KTexture(const KTexture&) = delete;
    KTexture& operator=(const KTexture&) = delete;

    virtual ~KTexture() = default;
    virtual void getHandle(int32_t* handle) { *handle = m_handle; }
    virtual void requestClear() { m_clearRequested = true; }
    virtual void beginRenderToTarget() = 0;
    virtual void endRenderToTarget() = 0;
    virtual bool isContentLost() { return m_contentLost; }
    virtual void markContentLost() { m_contentLost = true; }
    virtual bool isRenderTarget() { return m_renderTarget; }
    virtual float getWidth() { return m_width; }
    virtual float getHeight() { return m_height; }
    virtual bool getMipmaps() { return m_mipmaps; }
    virtual void setFilter(bool smooth) { m_filter = smooth; }
    virtual bool getFilter() { return m_filter; }
    virtual void setWrapMode(int32_t mode) { m_wrapMode = mode; }
    virtual int32_t getWrapMode() { return m_wrapMode; }
    virtual void setUVScale(float u, float v)
    {
        m_uScale = u;
        m_vScale = v;
    }
    virtual void getUVScale(float* u, float* v)
    {
        *u = m_uScale;
        *v = m_vScale;
    }
    virtual void applySamplerState() {}
    [[nodiscard]] virtual bool createRenderTarget(int32_t width, int32_t height, bool trueColor, bool alpha,
                                                  bool depth) = 0;
    // pixels: width x height 32-bit pixels, bytes R, G, B, A in memory.
    virtual bool copyPixelsToTexture(const uint32_t* pixels, int32_t width, int32_t height, bool trueColor, bool alpha,
                                     bool mipmaps) = 0;
    // coverage: width x height bytes, one per texel, sampled as (1, 1, 1,
    // coverage), without mipmaps. False where the back end has no such
    // texture (K_CAPS_COVERAGE_TEXTURES unset); nothing is changed then.
    virtual bool copyCoverageToTexture(const uint8_t* coverage, int32_t width, int32_t height)
    {
        (void)coverage;
        (void)width;
        (void)height;
        return false;
    }
    // Frees the device storage; the object stays usable.
    virtual void destroy() = 0;

protected:
    int32_t m_handle = 0;
    float m_width = 1.0f;
    float m_height = 1.0f;
    int32_t m_format = -1;
    int32_t m_wrapMode = 0;
    bool m_filter = false;
    bool m_trueColor = false;
    bool m_alpha = false;
    bool m_mipmaps = false;
    bool m_clearRequested = false;
    std::atomic<bool> m_renderTarget{false};
    bool m_depth = false;
    std::atomic<bool> m_contentLost{true};
    float m_uScale = 1.0f;
    float m_vScale = 1.0f;
};
