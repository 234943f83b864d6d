#pragma once

// The image interface the drawing context draws: a device picture with its
// size, cels, animation, hit geometry and hit mask. It lives beside the
// drawing context so that graphics needs nothing of the image component;
// sources/opal/image implements it: ImageBase loads its own pixels;
// ImageFrame is a rectangle of an atlas image; RenderTexture is a render
// target.

#include <vector>

#include "engine/math/Polygon.h"
#include "engine/math/Rect.h"
#include "engine/system/KString.h"

class KGraphic;

namespace Opal {

class DOMNodeIterator;
class DOMWriter;
class ImageLibrary;

// Cel animation of an image. Times are integers in the unit of the delays.
struct AnimInfo {
    enum Type : int { None = 0, Once = 1, PingPong = 2, Loop = 3 };

    int type = None;
    int frameDelay = 1;
    int frameCount = 1;
    std::vector<int> perFrameDelays;
    std::vector<int> frameMap;  // cel indices
    int totalDuration = 0;

    bool operator==(const AnimInfo&) const = default;
};

// A frame's corner in its atlas, in atlas pixels.
struct ImageOffset {
    int x = 0;
    int y = 0;
    bool operator==(const ImageOffset&) const = default;
};

// Everything the drawing context reads of an image to draw one quad of it,
// gathered by one call: the picture (made on first use, as GetKGraphic), the
// size, the wrap mode and, for atlas frames, the corner, the retina scale and
// the quarter turn.
struct ImageDrawInfo {
    KGraphic* picture = nullptr;
    int width = 0;
    int height = 0;
    int wrapMode = 0;
    ImageOffset offset;
    float retinaScale = 1.0f;
    bool frame = false;
    bool rotated = false;
    bool noBlend = false;
};

class Image {
public:
    virtual ~Image() = default;
    // The picture, made from pending pixels on first use; none when the
    // image has none.
    virtual KGraphic* GetKGraphic() = 0;
    virtual void SetNoBlend(bool noBlend) = 0;
    virtual bool GetNoBlend() const = 0;
    virtual float GetRetinaScale() const = 0;
    virtual void SetRetinaScale(float scale) = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetRows() const = 0;
    virtual int GetCols() const = 0;
    virtual int GetCelCount() const = 0;
    virtual int GetCelWidth() const = 0;
    virtual int GetCelHeight() const = 0;
    virtual RectD GetCelRect(int index) const = 0;
    virtual RectD GetCelRect(int column, int row) const = 0;
    virtual int GetAnimCel(int time) const = 0;
    virtual RectD GetAnimCelRect(int time) const = 0;
    virtual void SetRows(int rows) = 0;
    virtual void SetCols(int cols) = 0;
    virtual void SetCelCount(int count) = 0;
    virtual void SetAnimInfo(const AnimInfo& info) = 0;
    virtual AnimInfo GetAnimInfo() const = 0;
    virtual void SetGeometry(const std::vector<Polygon>& polygons) = 0;
    virtual const std::vector<Polygon>& GetGeometry() const = 0;
    virtual bool HasGeometry() const = 0;
    virtual KString GetVariant() const = 0;
    virtual void SetVariant(const KString& variant) = 0;
    virtual bool HasPixelHitMask() = 0;
    // A point in image units against the hit mask.
    virtual bool PixelHitTest(int x, int y) = 0;
    // Index of the hit polygon, or -1.
    virtual int GeometryHitTest(float x, float y) = 0;
    // Reads a description element; returns the export name.
    virtual KString ParseDOM(const DOMNodeIterator& element, ImageLibrary* library, const KString& folder) = 0;
    virtual void WriteDOM(DOMWriter& writer, bool open) = 0;
    virtual bool IsImageFrame() const = 0;

    // What the drawing context reads of every kind of image: the wrap mode
    // (0 clamp, 1 repeat, 2 mirrored repeat) and, for atlas frames, the
    // frame's corner in the atlas and its quarter turn.
    virtual int GetWrapMode() const { return 0; }
    virtual ImageOffset GetSourceOffset() const { return {}; }
    virtual bool IsRotated() const { return false; }
    // The answers of the getters above in one call; the kinds drawn quad by
    // quad answer it directly, without a call per field.
    virtual ImageDrawInfo GetDrawInfo()
    {
        ImageDrawInfo info;
        info.picture = GetKGraphic();
        info.width = GetWidth();
        info.height = GetHeight();
        info.wrapMode = GetWrapMode();
        info.offset = GetSourceOffset();
        info.retinaScale = GetRetinaScale();
        info.frame = IsImageFrame();
        info.rotated = IsRotated();
        info.noBlend = GetNoBlend();
        return info;
    }
};

}  // namespace Opal
