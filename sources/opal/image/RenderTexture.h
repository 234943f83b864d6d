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
    // True without a picture, before the first rendering, or when the
    // device lost the target's content.
    bool IsContentLost();

    // Pixel data is refused: the picture is a render target.
    bool SetCompressedBits(const unsigned char* bytes, int size) override;
    void SetBits(const KPixelArray& pixels, int width, int height) override;
    void SetTrueColor(bool trueColor) override { targetTrueColor = trueColor; }

    bool alpha = true;  // owners set it before Create
    bool targetTrueColor = true;

private:
    bool m_contentLost = true;
};

}  // namespace Opal
