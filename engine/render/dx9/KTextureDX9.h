#pragma once

// A Direct3D 9 texture or render target. Plain textures live in the managed
// pool and survive device resets; render targets live in the default pool,
// stay in their render system's list from their first creation until
// destruction, and are rebuilt (content lost) after each reset.

#include <cstdint>

#include "engine/render/KTexture.h"
#include "platform/d3d9/D3D9Api.h"

class KRenderSystemDX9;

class KTextureDX9 : public KTexture {
public:
    explicit KTextureDX9(KRenderSystemDX9* renderSystem);
    ~KTextureDX9() override;

    void getHandle(int32_t* handle) override;
    void beginRenderToTarget() override;
    void endRenderToTarget() override;
    [[nodiscard]] bool createRenderTarget(int32_t width, int32_t height, bool trueColor, bool alpha,
                                          bool depth) override;
    bool copyPixelsToTexture(const uint32_t* pixels, int32_t width, int32_t height, bool trueColor, bool alpha,
                             bool mipmaps) override;
    void destroy() override;

    // Makes a render target again after a device reset.
    void recreate();

    // The render-target size rule: each side rounded up to a power of two
    // (at least 64), or a square of the larger side without capability 1.
    static void targetSize(int32_t width, int32_t height, bool anySize, int32_t* outWidth, int32_t* outHeight);

    d3d9::Texture* texture() const { return m_texture; }
    d3d9::Surface* surface() const { return m_surface; }
    d3d9::Surface* depthSurface() const { return m_depthSurface; }
    int32_t requestedWidth() const { return m_requestedWidth; }
    int32_t requestedHeight() const { return m_requestedHeight; }
    int32_t format() const { return m_format; }
    bool takeClearRequest();
    int32_t resetCounter() const { return m_resetCounter; }

private:
    [[nodiscard]] bool createDeviceTexture(int32_t width, int32_t height, bool trueColor, bool alpha, bool renderTarget,
                                           bool mipmaps);
    d3d9::Format chooseFormat(bool trueColor, bool alpha, bool renderTarget) const;

    int32_t m_resetCounter = 0;
    int32_t m_requestedWidth = 0;
    int32_t m_requestedHeight = 0;
    d3d9::Surface* m_surface = nullptr;
    d3d9::Surface* m_depthSurface = nullptr;
    KRenderSystemDX9* m_renderSystem;
    d3d9::Texture* m_texture = nullptr;
    bool m_listed = false;
};
