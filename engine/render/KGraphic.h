#pragma once

// The engine's drawable picture: the pixels of one image, or the surface of
// one render target, in one texture or (when larger than the device allows) in
// up to 32 texture pieces placed by the splice packer. It carries its own
// drawing state, uploads pixels with format conversion and draws textured
// quads and triangles of itself through its render system. Pictures are made
// only by KRenderSystem::createGraphic.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/render/KGraphicState.h"
#include "engine/render/KSplice.h"
#include "engine/system/CountedRef.h"

class KRenderSystem;
class KTexture;

// A shared array of 32-bit pixels, bytes R, G, B, A in memory, rows top to
// bottom.
using KPixelRef = Opal::CountedRef<uint32_t[]>;

using KUploadCallback = void (*)(void* userValue);

// Destination formats of copyImage.
enum : int32_t {
    K_COPY_BGRA_BLEED = 1,
    K_COPY_RGBA_BLEED = 2,
    K_COPY_BGRA = 3,
    K_COPY_RGBA = 4,
    K_COPY_ARGB4444_BLEED = 5,
    K_COPY_ARGB1555_BLEED = 6,
    K_COPY_RGB565 = 7,
    K_COPY_XRGB1555 = 8,
};

// Copies columns x1..x2-1 and rows y1..y2-1 of a source picture to the
// destination (pitch in bytes) at (dx, dy), converting to the format. Formats
// 1, 2, 5 and 6 give fully transparent pixels the colour of an opaque
// neighbour (below, above, above-left, above-right, below-left, below-right,
// left, right) so filtering at edges does not darken them.
bool copyImage(const uint32_t* source, int32_t sourceWidth, int32_t sourceHeight, void* destination,
               int32_t destinationPitch, int32_t format, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx,
               int32_t dy);

// Copies the alpha bytes of columns x1..x2-1 and rows y1..y2-1 of a source
// picture to the one-byte-per-pixel destination (pitch in bytes) at (dx,
// dy). False, with the destination partly written, at the first pixel that
// is not fully transparent and not white: its colour would be lost.
bool copyCoverage(const uint32_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                  int32_t destinationPitch, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy);

// Smallest power of two >= n for n > 0.
uint32_t nextPowerOfTwo(uint32_t n);

class KGraphic : public KGraphicState {
public:
    explicit KGraphic(KRenderSystem* renderSystem);

    ~KGraphic() override;
    void setFilter(bool smooth) override;
    void setWrapMode(int32_t mode) override;
    void selectTexture() override;
    virtual void setUploadCallback(KUploadCallback callback, void* userValue);
    virtual void setMipmaps(bool mipmaps) { m_mipmaps = mipmaps; }
    // Says that the pixels of the next uploads are white wherever they are
    // not fully transparent (glyph pages: the shape is in alpha, the colour
    // comes from the drawing colour). Where the device has coverage textures
    // (K_CAPS_COVERAGE_TEXTURES) and the picture has no mipmaps, its
    // textures then keep the alpha only, a quarter of the bytes, and sample
    // as (1, 1, 1, alpha). Only texels of alpha 0 read otherwise (white where
    // the RGBA copy may hold black), which no blend mode that weighs the
    // source colour by its alpha shows (alpha, additive, erase). An upload
    // whose pixels turn out coloured goes as RGBA.
    virtual void setCoverageOnly(bool coverageOnly) { m_coverageOnly = coverageOnly; }
    // Uploads width x height pixels (the caller keeps its handle). With
    // allowSplice a picture larger than one texture is split; `splices`, when
    // given, is a caller-made placement ending at the first entry whose x2 is
    // not greater than its x1. A picture on one texture larger than itself
    // has its last row and column copied once more beyond them (spliced
    // pieces get such borders from the packer), so that filtered sampling
    // along its bottom and right edges reads its own colour, not the
    // transparent rest of the texture. When the device is lost nothing is
    // presented: the upload fails and the pixels stay pending
    // (retryPendingUpload).
    virtual bool makePictureFromArray(const KPixelRef& pixels, int32_t width, int32_t height, bool trueColor,
                                      bool alpha, bool allowSplice = true, const KSplice* splices = nullptr);
    virtual void freePicture();
    virtual bool makeRenderTarget(int32_t width, int32_t height, bool trueColor, bool alpha, bool depth);
    virtual void setClearOnBegin();
    virtual void beginRenderToTarget();
    virtual void endRenderToTarget();
    virtual bool isContentLost();
    virtual bool isRenderTarget();
    virtual float getWidth() { return m_width; }
    virtual float getHeight() { return m_height; }
    virtual float getFirstTextureWidth() { return getTextureWidth(0); }
    virtual float getFirstTextureHeight() { return getTextureHeight(0); }
    virtual float getScale() { return m_scale; }
    // Clamped to 1..5.
    virtual void setScale(float scale);
    // Source corners in texels of the picture, destination corners in screen
    // pixels.
    virtual void blitQuad(float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3, float x0,
                          float y0, float x1, float y1, float x2, float y2, float x3, float y3);
    virtual void blitTriangle(float u0, float v0, float u1, float v1, float u2, float v2, float x0, float y0, float x1,
                              float y1, float x2, float y2);
    // A piece's size divided by the scale; 1 when the piece does not exist.
    virtual float getTextureWidth(int32_t index);
    virtual float getTextureHeight(int32_t index);
    virtual bool isSpliced() { return m_spliceCount != 0; }
    virtual bool makeSplicedPicture(const uint32_t* pixels, int32_t width, int32_t height, bool trueColor, bool alpha,
                                    bool allowSplice, const KSplice* splices);
    virtual void freeTexture(int32_t index);
    virtual void updateTexture(int32_t index, int32_t width, int32_t height, const uint32_t* pixels);
    virtual KRenderSystem* getRenderSystem() { return m_renderSystem; }

    // The piece, created through the render system when missing and `create`
    // is set (the piece count grows to index + 1).
    KTexture* getTexture(int32_t index, bool create);
    // Gives every piece the (u, v) scale that shaders receive with the
    // piece's texture parameters (KRenderSystem::getTextureParams).
    virtual void setTextureScale(float u, float v);

    // An upload refused because the device was lost keeps its pixels here
    // until it is retried.
    bool hasPendingUpload() const { return m_pending.active; }
    // Retries a pending upload; true when it went through.
    bool retryPendingUpload();

    int32_t getPieceCount() const { return m_pieceCount; }
    int32_t getSpliceCount() const { return m_spliceCount; }
    const KSplice* getSplices() const { return m_splices; }
    bool isTrueColor() const { return m_trueColor; }
    bool hasAlpha() const { return m_alpha; }

    // Non-overlapping drawing cells of a spliced picture of w x h pixels, in
    // a sweep from the top left; out has room for 32. Returns their number.
    static int32_t spliceCells(int32_t count, const KSplice* splices, float width, float height, KSplice* out);

protected:
    void drawTriangles(const float* uv, const float* xy, int32_t triangleCount);
    // Fills piece `index` (w x h texels) from the parts of `pixels` (width x
    // height) that `parts` place on it, as coverage when the picture may be
    // and is, else converted to `format`. False when out of memory.
    bool uploadPiece(int32_t index, int32_t w, int32_t h, const uint32_t* pixels, int32_t width, int32_t height,
                     const KSplice* parts, int32_t partCount, int32_t format);

    bool m_trueColor = false;
    bool m_alpha = false;
    // A recorded frame's thread asks for a piece ahead of the replay that
    // fills it (updateTexture on a recorded picture) while the replay thread
    // walks the pieces (filter, wrap mode, drawing), so the table and its
    // count are atomic.
    std::atomic<int32_t> m_pieceCount{0};
    std::atomic<KTexture*> m_pieces[K_MAX_PICTURE_TEXTURES] = {};
    int32_t m_spliceCount = 0;
    KSplice m_splices[K_MAX_SPLICES];
    bool m_clearOnBegin = false;
    bool m_coverageOnly = false;
    bool m_isRenderTarget = false;
    bool m_contentLostFlag = false;
    bool m_depth = false;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_scale = 1.0f;
    // The upload callback and its value are set by the picture's owner and
    // read by whichever thread uploads (the replay thread of a recorded
    // frame): they change and are read as one pair under this lock, which
    // is not held while the callback runs. A callback read just before
    // setUploadCallback may still run after it returns.
    mutable std::mutex m_uploadCallbackLock;
    KUploadCallback m_uploadCallback = nullptr;
    void* m_uploadUserValue = nullptr;
    KRenderSystem* m_renderSystem = nullptr;

private:
    struct PendingUpload {
        bool active = false;
        KPixelRef pixels;
        int32_t width = 0;
        int32_t height = 0;
        bool trueColor = false;
        bool alpha = false;
        bool allowSplice = false;
        bool hasSplices = false;
        KSplice splices[K_MAX_SPLICES];
    };
    PendingUpload m_pending;
};
