#pragma once

// An image whose picture is a render target: owners draw into it between
// BeginRenderToTarget and EndRenderToTarget and then draw it like any image.

#include "sources/opal/image/ImageBase.h"

namespace Opal {

class RenderTexture : public ImageBase {
public:
    RenderTexture() = default;
    explicit RenderTexture(KRenderSystem* renderSystem) : ImageBase(renderSystem) {}

    // Makes the render target; on success the pixel size becomes the given
    // size and the content counts as lost until drawn.
    [[nodiscard]] bool Create(int width, int height);
    bool BeginRenderToTarget();
    bool EndRenderToTarget();
    // The target is cleared when the next rendering begins.
    void ClearOnNextBegin();
    // True without a picture, while the dirty flag is set (from Create until
    // the next rendering begins, or set by the owner), or when the device
    // lost the target's content.
    bool NeedsRedraw();
    // Marks the texture for re-rendering.
    void SetDirty() { m_dirty = true; }

    // Pixel data is refused: the picture is a render target.
    bool SetCompressedBits(const unsigned char* bytes, int size) override;
    void SetBits(const KPixelArray& pixels, int width, int height) override;
    void SetTrueColor(bool trueColor) override { targetTrueColor = trueColor; }

    bool alpha = true;  // owners set it before Create
    bool targetTrueColor = true;

private:
    bool m_dirty = true;
};

// Rendering into a texture for the life of a scope: begins on construction
// (with a texture) and ends on every way out.
class AutoRTTContext {
public:
    explicit AutoRTTContext(RenderTexture* texture) : m_texture(texture)
    {
        if (m_texture != nullptr)
            m_texture->BeginRenderToTarget();
    }
    ~AutoRTTContext()
    {
        if (m_texture != nullptr)
            m_texture->EndRenderToTarget();
    }
    AutoRTTContext(const AutoRTTContext&) = delete;
    AutoRTTContext& operator=(const AutoRTTContext&) = delete;

private:
    RenderTexture* m_texture;
};

}  // namespace Opal
