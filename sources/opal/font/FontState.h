#pragma once

// Font descriptions: which file a font comes from and how it is drawn.
// FontLoadState is what loading fills and every font of one file shares
// (metrics, glyph table, glyph pages); FontState adds the drawing settings
// (spacing, smoothing, distance-field shadow and outline).

#include <cstdint>
#include <vector>

#include "engine/system/KString.h"
#include "engine/math/Color.h"
#include "engine/system/SharedItem.h"
#include "sources/opal/graphics/Image.h"

namespace Opal {

class DOMNodeIterator;
class Image;
class ImageLibrary;

// One drawable code point: its pixel box on a glyph page (right and bottom
// inclusive) and its placement.
struct FontGlyph {
    uint32_t code = 0;
    int16_t sx1 = 0;
    int16_t sy1 = 0;
    int16_t sx2 = 0;
    int16_t sy2 = 0;
    int16_t advance = 0;
    int16_t height = 0;
    int32_t page = 0;
    int32_t x_offset = 0;
    int32_t y_offset = 0;
};

// A glyph-page file to load: page number 0-7, the path as written (or as
// the library resolved it) and the folder to try when the path alone is
// not found.
struct FontPlane {
    int id = 0;
    KString path;
    KString directory;
};

class FontLoadState {
public:
    static constexpr int kPageCount = 8;

    FontLoadState() = default;
    FontLoadState(const FontLoadState&) = default;
    FontLoadState& operator=(const FontLoadState&) = default;
    virtual ~FontLoadState() = default;

    KString path;
    int size = 0;
    int ascent = 0;
    int descent = 0;
    bool effects = false;
    float spread = 1.0f;
    KString shaderScript;
    KString shaderPath;
    std::vector<FontGlyph> glyphs;
    std::vector<FontPlane> planes;
    SharedItem<Image> pages[kPageCount];
};

class FontState : public FontLoadState {
public:
    FontState();
    FontState(const FontState&) = default;
    FontState& operator=(const FontState&) = default;
    ~FontState() override = default;

    virtual bool operator==(const FontState& other) const;
    virtual bool operator!=(const FontState& other) const { return !(*this == other); }
    // Reads a font element: attributes, then its "imageplanes" and
    // "fonttable" children. Returns the export name ("" when none).
    virtual KString ParseDOM(KString& exportNameOut, const DOMNodeIterator& element, ImageLibrary* library,
                             const KString& planeDirectory, const KString& pathPrefix);
    // Per-object overrides of a text object's element.
    virtual void ParseAttributes(const DOMNodeIterator& element);
    // Every field of both classes but the page handles.
    virtual void CopyFrom(const FontState& other);
    // Drawing settings and metrics back to their defaults; path, variant,
    // export name, size and shader path stay.
    virtual void Reset();
    virtual void ParsePlanes(const DOMNodeIterator& element, ImageLibrary* library, const KString& planeDirectory);
    virtual void ParseGlyphTable(const DOMNodeIterator& element);

    // What a font made ready from an already loaded one takes over: metrics,
    // path, size, effects, spread, shader path, glyphs, planes and the pages
    // (shared); not the shader script.
    void CopyLoadState(const FontLoadState& other);
    const FontLoadState& GetLoadState() const { return *this; }

    KString exportName;
    KString variant;
    int height = 0;
    float spacing = 0.0f;
    bool smooth = true;
    bool shadow = false;
    bool outline = false;
    bool innerShadow = false;
    Color shadowColor{0.0f, 0.0f, 0.0f, 0.5f};
    Color outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float shadowOffset = 2.0f;
    float shadowBlur = 5.0f;
    float outlineSize = 2.5f;

private:
    // Applies one effect key; returns false when the key is not one of them.
    bool ParseEffectKey(const KString& key, const class DOMAttributeIterator& value, bool turnEffectsOn);
};

// The path a "sysfont" value names: the value is a list of plain file names
// separated by ';', ',' or spaces; the first ".ttf"/".otf" name (no folder
// part, no "..") found in the fonts folders wins. Names that are not plain
// font file names are refused with a log line. When none exists the result
// is the fonts folder followed by the whole value, which then fails to load.
KString ResolveSystemFont(const KString& value);

// Looks a plain font file name up in the fonts folder and its direct
// subfolders (ASCII case ignored in the file name); "" when absent or when
// the name is not a plain ".ttf"/".otf" name.
KString FindSystemFontFile(const KString& fileName);

// True for a plain ".ttf"/".otf" file name: no separators, no "..", no
// control characters.
bool IsPlainFontFileName(const KString& fileName);

}  // namespace Opal
