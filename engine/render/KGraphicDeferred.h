#pragma once

// The picture the recording renderer hands out. It answers sizes and flags
// from its own fields at once, while every call that would touch the device
// is recorded and runs on the device picture when the main thread replays
// the frame (outside recording, on the main thread, it goes straight to the
// device picture). Its texture pieces are the device picture's own and never
// owned here. When it dies the device picture lives three more frames.
//
// Whether it is a render target and whether its content was lost are
// answered from the device piece it holds (the flags a piece lets any thread
// read), never from the device picture, whose fields the main thread changes
// at replay.

#include "engine/render/KGraphic.h"

class KDeferredRenderer;
struct KRenderCommand;

class KGraphicDeferred : public KGraphic {
public:
    KGraphicDeferred(KDeferredRenderer* renderer, KGraphic* device);
    ~KGraphicDeferred() override;

    void setFilter(bool smooth) override;
    void setWrapMode(int32_t mode) override;
    void selectTexture() override;
    void setUploadCallback(KUploadCallback callback, void* userValue) override;
    void setMipmaps(bool mipmaps) override;
    void setCoverageOnly(bool coverageOnly) override;
    bool makePictureFromArray(const KPixelRef& pixels, int32_t width, int32_t height, bool trueColor, bool alpha,
                              bool allowSplice = true, const KSplice* splices = nullptr) override;
    void freePicture() override {}
    bool makeRenderTarget(int32_t width, int32_t height, bool trueColor, bool alpha, bool depth) override;
    void setClearOnBegin() override;
    void beginRenderToTarget() override;
    void endRenderToTarget() override;
    void setScale(float scale) override;
    // Recorded with its values: the pieces are the device picture's, whose
    // scale the main thread reads when it binds them at replay.
    void setTextureScale(float u, float v) override;
    // Only forgets the wrapper's reference: the piece belongs to the device
    // picture.
    void freeTexture(int32_t index) override;
    void updateTexture(int32_t index, int32_t width, int32_t height, const uint32_t* pixels) override;
    KRenderSystem* getRenderSystem() override;
    // The sizes the wrapper gave its pieces, so texture coordinates are right
    // in the frame that records an upload, before the device piece has them.
    float getTextureWidth(int32_t index) override;
    float getTextureHeight(int32_t index) override;

    KGraphic* getDevicePicture() const { return m_device; }

private:
    bool recordSimple(int32_t code, int32_t value);
    static bool execute(KRenderCommand& command, bool skipDrawing);
    static bool release(KRenderCommand& command, bool flag);

    KGraphic* m_device;
    KDeferredRenderer* m_renderer;
    int32_t m_pieceWidth[K_MAX_PICTURE_TEXTURES] = {};
    int32_t m_pieceHeight[K_MAX_PICTURE_TEXTURES] = {};
};
