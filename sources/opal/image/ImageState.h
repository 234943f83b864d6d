#pragma once

// The description of an image: file, cel grid, animation, hit polygons and
// retina scale, with its document form (one element per image).

#include <vector>

#include "engine/math/Polygon.h"
#include "engine/system/KString.h"
#include "sources/opal/graphics/Image.h"

namespace Opal {

class ImageState {
public:
    KString path;
    KString exportName;
    KString variant;
    int rows = 1;
    int cols = 1;
    int celCount = 1;
    AnimInfo anim;
    bool noBlend = false;
    int hitThreshold = 0;           // 0..255, 0 = no pixel hit mask
    std::vector<Polygon> geometry;  // hit polygons in pixel units, closed
    float retinaScale = 1.0f;       // pixels per image unit

    ImageState() = default;
    ImageState(const ImageState&) = default;
    ImageState& operator=(const ImageState&) = default;
    virtual ~ImageState() = default;

    // Reads the description keys of an element; returns the export name.
    // "path" is joined to `folder` and expanded through the library (when
    // one is given).
    virtual KString ParseDOM(const DOMNodeIterator& element, ImageLibrary* library, const KString& folder);
    // Writes the description keys; starts (and stops) an "Image" element
    // when `open` is set or the writer has no element open.
    virtual void WriteDOM(DOMWriter& writer, bool open);
    void CopyFrom(const ImageState& other) { *this = other; }

    // The retina scale that sizes divide by: a scale of 0 or less (which a
    // description can hold) counts as 1.
    float SizeScale() const { return retinaScale > 0.0f ? retinaScale : 1.0f; }

    // A scale text: "25%" (percent), "50px" (pixels of `size`) or a plain
    // factor. Unreadable or non-positive texts give 1 with a log line.
    float GetScalar(const KString& text, int size) const;

    // Completes an animation after its keys were read: frame count, ping-pong
    // map, begin and end delays, total duration.
    static void CompleteAnimInfo(AnimInfo& info, int frameCount, int beginDelay, int endDelay);
    // The cel shown at a time.
    static int AnimCel(const AnimInfo& info, int time);
    // "{ x,y x,y ... }" polygon lists, as written and read by descriptions.
    // Malformed polygons are skipped with a warning naming `exportName`.
    static std::vector<Polygon> ParseGeometry(const KString& text, const KString& exportName);
    static KString FormatGeometry(const std::vector<Polygon>& polygons);

protected:
    // Starts an "Image"-like element under the open rule; true when started.
    static bool StartElementIfNeeded(DOMWriter& writer, bool open, const char* name);
};

// The first existing file among the name and the name followed by ".png",
// ".jpg", ".webp", ".tga", ".gif", ".psd", ".bmp"; the name itself when none.
KString ResolveImagePath(const KString& name);

// The folder prefix and the value joined and expanded by the library.
KString JoinImagePath(ImageLibrary* library, const KString& folder, const KString& value);

}  // namespace Opal
