#pragma once

// The loadable image: reads its file (and an optional separate alpha file)
// into 32-bit pixels, post-processes them (colourise, mirror, hue, rescale),
// builds its hit mask and hit polygons, and keeps the pixels pending until the
// drawing thread first asks for the picture, which is then made under the
// image's lock.

#include <atomic>

#include "engine/image/KImageBuffer.h"
#include "engine/threads/KSysLock.h"
#include "engine/math/Color.h"
#include "sources/opal/image/ImageCommon.h"

class KRenderSystem;

namespace Opal {

class ImageBase : public ImageCommon, public ImageState {
public:
    // The picture is made through the render system of the application's
    // window; without one the image has no picture.
    ImageBase();
    // The picture is made through the given render system (none: no picture).
    explicit ImageBase(KRenderSystem* renderSystem);
    ImageBase(const ImageBase&) = delete;
    ImageBase& operator=(const ImageBase&) = delete;
    ~ImageBase() override;

    KGraphic* GetKGraphic() override;
    float GetRetinaScale() const override { return retinaScale; }
    // Clamped to 1..5; also sets the picture's scale.
    void SetRetinaScale(float scale) override;
    int GetWidth() const override;
    int GetHeight() const override;
    bool HasPixelHitMask() override { return m_hitMask.HasBits(); }
    bool PixelHitTest(int x, int y) override;
    KString ParseDOM(const DOMNodeIterator& element, ImageLibrary* library, const KString& folder) override;
    void WriteDOM(DOMWriter& writer, bool open) override;
    bool IsImageFrame() const override { return false; }
    int GetWrapMode() const override { return m_wrapMode; }
    ImageDrawInfo GetDrawInfo() override;

    // Stores the three, then ReloadFromState.
    [[nodiscard]] bool Load(const KString& path, bool companionAlpha, int hitThreshold);
    // Loads and prepares the pixels; the picture is made by the first
    // GetKGraphic. False when no file could be read or decoded.
    bool ReloadFromState();
    // Decodes an image file held in memory.
    virtual bool SetCompressedBits(const unsigned char* bytes, int size);
    // Takes ready 32-bit pixels (bytes R, G, B, A).
    virtual void SetBits(const KPixelArray& pixels, int width, int height);
    // Stores the mode and sets it on the picture.
    void SetWrapMode(int mode);
    virtual void SetTrueColor(bool trueColor) { m_trueColor = trueColor; }
    bool GetSplice() const { return m_splice; }
    void SetSplice(bool splice) { m_splice = splice; }
    // The pixels are white wherever they are not fully transparent: the
    // picture may keep their alpha only (KGraphic::setCoverageOnly).
    void SetCoverageOnly(bool coverageOnly) { m_coverageOnly = coverageOnly; }
    KString GetPath() const { return path; }
    // False when the image has a picture that is not a render target.
    bool HasValidTexture();

    int GetPixelWidth() const { return m_pixelWidth; }
    int GetPixelHeight() const { return m_pixelHeight; }
    bool HasAlpha() const { return m_hasAlpha; }
    bool HasPendingPixels() const { return m_hasPending.load(std::memory_order_acquire); }

    // Load-time processing (description keys of the image element).
    KString alphaImage;
    bool companionAlpha = true;
    bool bitmask = false;
    Color colorize = Color(1.0f, 1.0f, 1.0f, 1.0f);
    bool mirrorX = false;
    bool mirrorY = false;
    int hue = 0;
    KString scaleX;
    KString scaleY;
    KString autoGeometry;

protected:
    ImageState& State() override { return *this; }
    // Makes the picture from the pending pixels; releases them on success.
    [[nodiscard]] bool CreateKGraphicFromBits();
    void SetPending(const KPixelArray& pixels, int width, int height, bool hasAlpha);
    void DropPending();

    KGraphic* m_picture = nullptr;
    int m_pixelWidth = 0;
    int m_pixelHeight = 0;
    bool m_splice = true;
    bool m_coverageOnly = false;
    int m_wrapMode = 0;
    bool m_trueColor = true;
    bool m_hasAlpha = false;
    KPixelArray m_pending;
    // Tested without the lock by GetKGraphic; written under it.
    std::atomic<bool> m_hasPending{false};
    HitMask m_hitMask;
    KSysLock m_lock;

private:
    void BuildHitMask(const KImageBuffer& buffer);
    void TraceGeometry(const KImageBuffer& buffer);
    void BuildMaskFromGeometry();
};

}  // namespace Opal
