/*
 * Presents a rectangle of an atlas image as an image of its own. ParseDOM stores the atlas name
 * and the rectangle; GetAtlas looks the atlas up in the library when it is first needed, and
 * drawing then uses the atlas's picture. Hit tests ask the frame's own mask or polygons first,
 * then pass the point through FramePixelToAtlas to the atlas. A rotated frame lies turned in the
 * atlas, so its width as drawn is the height of the source rectangle and the reverse.
 */
#include "sources/opal/image/ImageFrame.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/image/ImageAttributes.h"
#include "sources/opal/shell/AppServices.h"

namespace Opal {

namespace {
// ceil(v) limited to 0..limit (document values may be huge or not numbers).
int CeilWithin(float v, int limit)
{
    // Written as a negation so that NaN gives 0 as well. The limit is tested before the cast,
    // because casting a float beyond the int range is undefined.
    if (!(v > 0.0f))
        return 0;
    if (v >= static_cast<float>(limit))
        return limit;
    return static_cast<int>(std::ceil(v));
}
}  // namespace

// Remembers the atlas once found. While it is not found, each call asks the library again, so an
// atlas that becomes available later is still picked up; callers must expect null.
Image* ImageFrame::GetAtlas()
{
    if (!m_atlas && !atlasName.empty() && m_library != nullptr)
        m_atlas = m_library->GetImage(atlasName);
    return m_atlas.Get();
}

KGraphic* ImageFrame::GetKGraphic()
{
    Image* atlas = GetAtlas();
    return atlas != nullptr ? atlas->GetKGraphic() : nullptr;
}

// Being const, it uses only an atlas that is already resolved and answers 0 until GetAtlas has
// found one.
int ImageFrame::GetWrapMode() const
{
    const Image* atlas = m_atlas.Get();
    return atlas != nullptr ? atlas->GetWrapMode() : 0;
}

// Without an atlas, the picture and wrap mode keep the defaults of ImageDrawInfo, while the size
// and the other fields are still filled in.
ImageDrawInfo ImageFrame::GetDrawInfo()
{
    ImageDrawInfo info;
    if (Image* atlas = GetAtlas()) {
        info.picture = atlas->GetKGraphic();
        info.wrapMode = atlas->GetWrapMode();
    }
    if (SizeScale() == 1.0f) {
        // GetWidth and GetHeight without their divide by 1.
        info.width = static_cast<int>(static_cast<float>(rotated ? sourceRect.height : sourceRect.width));
        info.height = static_cast<int>(static_cast<float>(rotated ? sourceRect.width : sourceRect.height));
    } else {
        info.width = GetWidth();
        info.height = GetHeight();
    }
    info.offset = GetSourceOffset();
    info.retinaScale = retinaScale;
    info.frame = true;
    info.rotated = rotated;
    info.noBlend = noBlend;
    return info;
}

// A source rectangle of 30 x 50 stored turned is drawn 50 wide and 30 high.
int ImageFrame::GetWidth() const
{
    const int size = rotated ? sourceRect.height : sourceRect.width;
    return static_cast<int>(static_cast<float>(size) / SizeScale());
}

int ImageFrame::GetHeight() const
{
    const int size = rotated ? sourceRect.width : sourceRect.height;
    return static_cast<int>(static_cast<float>(size) / SizeScale());
}

bool ImageFrame::HasPixelHitMask()
{
    if (bitmask)
        return true;
    Image* atlas = GetAtlas();
    return atlas != nullptr && atlas->HasPixelHitMask();
}

// Maps a point in the frame's own pixels to the atlas, or gives false when it lies outside the
// frame. Take a turned frame with source rectangle (100, 200, 30, 50), so w is 50. Its pixel (0,
// 0) is atlas pixel (100, 249), the lowest row of the rectangle; as a continuous point, without
// pixelCentre, it maps to y = 250, the bottom edge itself.
bool ImageFrame::FramePixelToAtlas(float px, float py, bool pixelCentre, float* ax, float* ay) const
{
    // The frame's own axes: width and height as drawn.
    const float w = static_cast<float>(rotated ? sourceRect.height : sourceRect.width);
    const float h = static_cast<float>(rotated ? sourceRect.width : sourceRect.height);
    if (!(px >= 0.0f && py >= 0.0f && px < w && py < h))
        return false;
    // Stored turned: the frame's x runs up the atlas from the bottom of the
    // source rectangle and the frame's y runs right along it, the same turn
    // by which the drawing context maps the frame's texture corners.
    if (!rotated) {
        *ax = px + static_cast<float>(sourceRect.x);
        *ay = py + static_cast<float>(sourceRect.y);
    } else {
        *ax = static_cast<float>(sourceRect.x) + py;
        *ay = static_cast<float>(sourceRect.y) + (pixelCentre ? w - 1.0f - px : w - px);
    }
    // Atlas points beyond the int range (from extreme documents) hit nothing.
    const float limit = 2147483520.0f;
    // The limit is the largest float below 2^31, which keeps the int casts in PixelHitTest
    // defined.
    return *ax > -limit && *ax<limit&& * ay> - limit && *ay < limit;
}

bool ImageFrame::PixelHitTest(int x, int y)
{
    const float r = SizeScale();
    const float fx = std::trunc(static_cast<float>(x) * r);
    const float fy = std::trunc(static_cast<float>(y) * r);
    if (m_ownMask.HasBits() && fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(sourceRect.width) &&
        fy < static_cast<float>(sourceRect.height)) {
        const std::size_t index =
            static_cast<std::size_t>(fx) + static_cast<std::size_t>(fy) * static_cast<std::size_t>(sourceRect.width);
        // A set bit answers at once; a clear one still asks the atlas, as the
        // frame's own hit polygons do.
        if (m_ownMask.Test(index))
            return true;
    }
    Image* atlas = GetAtlas();
    float ax = 0.0f;
    float ay = 0.0f;
    if (atlas == nullptr || !FramePixelToAtlas(fx, fy, true, &ax, &ay))
        return false;
    return atlas->PixelHitTest(static_cast<int>(ax), static_cast<int>(ay));
}

// The frame's own polygons take precedence. An index that comes from the atlas counts in the
// atlas's list, not in this frame's geometry.
int ImageFrame::GeometryHitTest(float x, float y)
{
    const int own = OwnGeometryHitTest(x, y);
    if (own != -1)
        return own;
    Image* atlas = GetAtlas();
    const float r = SizeScale();
    float ax = 0.0f;
    float ay = 0.0f;
    if (atlas == nullptr || !FramePixelToAtlas(x * r, y * r, false, &ax, &ay))
        return -1;
    return atlas->GeometryHitTest(ax, ay);
}

KString ImageFrame::ParseDOM(const DOMNodeIterator& element, ImageLibrary* library, const KString& folder)
{
    const KString name = ImageState::ParseDOM(element, library, folder);
    // A frame takes its pixels from the atlas, so it keeps no file path of its own.
    path.clear();
    ForEachAttribute(element, [&](const DOMAttributeIterator& a, const KString& key) {
        if (KeyIs(key, "image"))
            atlasName = a.GetString();
        else if (KeyIs(key, "source_rect")) {
            std::vector<std::string> parts;
            SplitString(a.GetString(), parts, " ,;\t");
            // Missing numbers stay 0 and extra ones are ignored: "10,20,30" gives a height of 0,
            // for which BuildOwnMask makes no mask.
            int v[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < parts.size() && k < 4; ++k)
                v[k] = static_cast<int>(std::strtol(parts[k].c_str(), nullptr, 10));
            sourceRect = RectD(v[0], v[1], v[2], v[3]);
        } else if (KeyIs(key, "rotated"))
            rotated = a.AsBool(false);
        else if (KeyIs(key, "bitmask"))
            bitmask = a.AsBool(false);
    });
    // Done after the loop because attributes may come in any order, and the mask needs the source
    // rectangle as well as the polygons.
    if (bitmask && !geometry.empty())
        BuildOwnMask();
    return name;
}

void ImageFrame::BuildOwnMask()
{
    // Cleared first, so that a refusal below leaves no mask and PixelHitTest goes straight to the
    // atlas.
    m_ownMask.Clear();
    const int sw = sourceRect.width;
    const int sh = sourceRect.height;
    // The size comes from the document: refuse negative and oversized
    // rectangles rather than allocating sw × sh bits blindly.
    if (sw <= 0 || sh <= 0 || sw > kMaxMaskSide || sh > kMaxMaskSide) {
        LogPrintf("Opal::ImageFrame::ParseDOM: no hit mask for a source rectangle of %d x %d in %s", sw, sh,
                  exportName.c_str());
        return;
    }
    // Only the points inside a polygon's bounds can be in it: walk those.
    // The work (points tested × polygon corners) is bounded too, so that a
    // document cannot stall loading.
    double work = 0.0;
    for (const Polygon& polygon : geometry) {
        const RectF& b = polygon.bounds;
        // Counted in double so that large products cannot overflow. Bounds covering 100 x 50
        // points with 8 corners add 40000.
        work += static_cast<double>(CeilWithin(b.x + b.width, sw) - CeilWithin(b.x, sw)) *
                static_cast<double>(CeilWithin(b.y + b.height, sh) - CeilWithin(b.y, sh)) *
                static_cast<double>(polygon.points.size());
    }
    if (work > kMaxMaskWork) {
        LogPrintf("Opal::ImageFrame::ParseDOM: hit polygons too complex for a hit mask in %s", exportName.c_str());
        return;
    }
    m_ownMask.Resize(static_cast<std::size_t>(sw) * sh);
    for (const Polygon& polygon : geometry) {
        const RectF& b = polygon.bounds;
        // Rounding both ends up picks exactly the whole points inside the half-open bounds: x =
        // 2.3 and width 3 give 3 up to but not including 6, and 6 is indeed beyond 5.3.
        const int i0 = CeilWithin(b.x, sw);
        const int j0 = CeilWithin(b.y, sh);
        const int i1 = CeilWithin(b.x + b.width, sw);
        const int j1 = CeilWithin(b.y + b.height, sh);
        for (int j = j0; j < j1; ++j)
            for (int i = i0; i < i1; ++i) {
                const std::size_t bit = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * sw;
                const float x = static_cast<float>(i);
                const float y = static_cast<float>(j);
                // A bit set by an earlier polygon is not tested again, which saves work where
                // polygons overlap.
                if (!m_ownMask.Test(bit) && x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height &&
                    polygon.ContainsPoint(x, y))
                    m_ownMask.Set(bit);
            }
    }
}

// The source rectangle is written in every case, in the order ParseDOM reads it: x, y, width,
// height. The element is closed only if this call opened it.
void ImageFrame::WriteDOM(DOMWriter& writer, bool open)
{
    const bool started = StartElementIfNeeded(writer, open, "ImageFrame");
    if (!atlasName.empty())
        writer.WriteAttribute("image", atlasName);
    writer.WriteAttribute("source_rect", KString(FormatString("%d, %d, %d, %d", sourceRect.x, sourceRect.y,
                                                              sourceRect.width, sourceRect.height)));
    if (rotated)
        writer.WriteAttribute("rotated", true);
    ImageState::WriteDOM(writer, false);
    if (started)
        writer.StopElement();
}

}  // namespace Opal
