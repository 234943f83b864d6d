#pragma once

// A rectangle of another image (the atlas), possibly stored turned by a
// quarter turn. It has no file and no picture of its own: drawing and hit
// tests go to the atlas, which it finds through the resource library on first
// use.

#include "engine/system/SharedItem.h"
#include "sources/opal/image/ImageCommon.h"

namespace Opal {

class ImageFrame final : public ImageCommon, public ImageState {
public:
    // Largest own hit mask a frame builds (bits per side).
    static constexpr int kMaxMaskSide = 4096;
    // Largest (points tested × polygon corners) spent on building it.
    static constexpr double kMaxMaskWork = 1 << 28;

    explicit ImageFrame(ImageLibrary* library) : m_library(library) {}
    ImageFrame(const ImageFrame&) = delete;
    ImageFrame& operator=(const ImageFrame&) = delete;
    ~ImageFrame() override = default;

    KGraphic* GetKGraphic() override;
    float GetRetinaScale() const override { return retinaScale; }
    // Stored as given (sizes treat 0 or less as 1).
    void SetRetinaScale(float scale) override { retinaScale = scale; }
    int GetWidth() const override;
    int GetHeight() const override;
    bool HasPixelHitMask() override;
    bool PixelHitTest(int x, int y) override;
    int GeometryHitTest(float x, float y) override;
    KString ParseDOM(const DOMNodeIterator& element, ImageLibrary* library, const KString& folder) override;
    void WriteDOM(DOMWriter& writer, bool open) override;
    bool IsImageFrame() const override { return true; }
    int GetWrapMode() const override;
    ImageOffset GetSourceOffset() const override { return {sourceRect.x, sourceRect.y}; }
    bool IsRotated() const override { return rotated; }
    ImageDrawInfo GetDrawInfo() override;

    // The atlas image, resolved on first use; none without one.
    Image* GetAtlas();

    RectD sourceRect;
    KString atlasName;
    bool rotated = false;
    bool bitmask = false;

protected:
    ImageState& State() override { return *this; }

private:
    // Maps a frame pixel (in source pixels, unrotated frame axes) to the
    // atlas; false when it lies outside the frame.
    bool FramePixelToAtlas(float px, float py, bool pixelCentre, float* ax, float* ay) const;
    void BuildOwnMask();

    SharedItem<Image> m_atlas;
    HitMask m_ownMask;
    ImageLibrary* m_library;
};

}  // namespace Opal
