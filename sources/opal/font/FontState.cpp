/*
 * Holds a font's description and fills it from a DOM element or from another font. ParseDOM reads
 * the attributes first and then the child elements that list image planes and glyphs, because
 * glyphs take over the font's height. ParseAttributes applies a smaller set of overrides to a
 * state that already exists, and shares the shadow and outline keys with ParseDOM through
 * ParseEffectKey. Two copies serve different needs: CopyFrom takes the description with its glyphs
 * and planes, while CopyLoadState takes what came from the font file, including the page images.
 */
#include "sources/opal/font/FontState.h"

#include <cmath>
#include <cstdlib>

#include "engine/system/StringCompare.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/font/FontFiles.h"
#include "sources/opal/image/ImageState.h"
#include "sources/opal/shell/AppServices.h"

namespace Opal {

namespace {

// Attribute and element names are matched after lower-casing them.
KString LowerName(const KString& name)
{
    return name.toLower();
}

bool IsElement(const DOMNodeIterator& node)
{
    return node.IsValid() && node.GetType() == DOMNODE_ELEMENT;
}

template <typename Fn>
void ForEachChildElement(const DOMNodeIterator& element, Fn&& fn)
{
    // An invalid element counts as one without children.
    if (!element.IsValid())
        return;
    for (const DOMNodeIterator& child : Children(element)) {
        if (IsElement(child))
            fn(child);
    }
}

template <typename Fn>
void ForEachAttr(const DOMNodeIterator& element, Fn&& fn)
{
    for (const DOMAttributeIterator& it : Attributes(element))
        fn(it);
}

KString JoinResolved(ImageLibrary* library, const KString& prefix, const KString& value)
{
    // The two parts are joined as they are, with no separator added, so a prefix that names a
    // directory must bring its own.
    KString joined = prefix;
    joined += value;
    return library != nullptr ? library->ResolvePath(joined) : joined;
}

// A number truncated toward zero into 16 bits.
int16_t TruncShort(float v)
{
    // The limits come before the cast because converting an out-of-range float to an integer is
    // undefined in C++. So 12.9 gives 12, -3.7 gives -3, 40000 gives 32767, and NaN or infinity
    // gives 0.
    if (!std::isfinite(v))
        return 0;
    if (v > 32767.0f)
        return 32767;
    if (v < -32768.0f)
        return -32768;
    return static_cast<int16_t>(v);
}

int32_t TruncInt(float v)
{
    if (!std::isfinite(v))
        return 0;
    // 2147483520 is the largest float below 2^31. INT32_MAX itself would round up to 2^31 as a
    // float and no longer fit.
    if (v > 2147483520.0f)
        return 2147483520;
    if (v < -2147483520.0f)
        return -2147483520;
    return static_cast<int32_t>(v);
}

}  // namespace

FontState::FontState()
{
    Reset();
}

// Compares the description only: glyphs, planes and page images take no part. Both file paths are
// compared without regard to case.
bool FontState::operator==(const FontState& o) const
{
    return ascent == o.ascent && descent == o.descent && size == o.size && height == o.height && spacing == o.spacing &&
           smooth == o.smooth && effects == o.effects && spread == o.spread && shadow == o.shadow &&
           outline == o.outline && innerShadow == o.innerShadow && shadowColor == o.shadowColor &&
           outlineColor == o.outlineColor && shadowOffset == o.shadowOffset && shadowBlur == o.shadowBlur &&
           outlineSize == o.outlineSize && KString::compareNoCase(path, o.path) == 0 &&
           StringCompare(variant, o.variant) == 0 && StringCompare(exportName, o.exportName) == 0 &&
           StringCompare(shaderScript, o.shaderScript) == 0 && KString::compareNoCase(shaderPath, o.shaderPath) == 0;
}

// Expects a key already in lower case and returns whether it was one of the effect keys. Merely
// naming a shadow or outline key turns that effect on, whatever its value. turnEffectsOn lets
// ParseDOM enable effects with it, while ParseAttributes passes false.
bool FontState::ParseEffectKey(const KString& key, const DOMAttributeIterator& a, bool turnEffectsOn)
{
    if (key == "shadow_color") {
        shadowColor = ParseColor(a.GetString());
        shadow = true;
    } else if (key == "shadow_blur") {
        shadowBlur = a.AsFloat(0.0f);
        shadow = true;
    } else if (key == "shadow_offset") {
        shadowOffset = a.AsFloat(0.0f);
        shadow = true;
    } else if (key == "shadow_inner") {
        // Writes both flags, so a false value also switches off a shadow that an earlier attribute
        // turned on, and a later shadow key turns it on again. The order of the attributes counts.
        innerShadow = shadow = a.AsBool(false);
        return true;  // never changes the effects flag
    } else if (key == "outline_color") {
        outlineColor = ParseColor(a.GetString());
        outline = true;
    } else if (key == "outline_size") {
        outlineSize = a.AsFloat(0.0f);
        outline = true;
    } else {
        return false;
    }
    if (turnEffectsOn)
        effects = true;
    return true;
}

KString FontState::ParseDOM(KString& exportNameOut, const DOMNodeIterator& element, ImageLibrary* library,
                            const KString& planeDirectory, const KString& pathPrefix)
{
    // Cleared first, so the caller gets an empty name when the element has no export attribute.
    exportNameOut.clear();
    bool sizeGiven = false;
    ForEachAttr(element, [&](const DOMAttributeIterator& a) {
        const KString key = LowerName(a.GetName());
        if (key == "export") {
            exportName = a.GetString();
            exportNameOut = exportName;
        } else if (key == "variant") {
            variant = a.GetString();
        } else if (key == "smooth") {
            smooth = a.AsBool(false);
        } else if (key == "ascent") {
            ascent = a.AsInt(0);
        } else if (key == "descent") {
            const int d = a.AsInt(0);
            // Descent is kept as a positive distance: -4 becomes 4. INT32_MIN has no positive
            // counterpart, and abs would overflow on it, so it is capped.
            descent = d == INT32_MIN ? INT32_MAX : std::abs(d);
        } else if (key == "kerning") {
            spacing = a.AsFloat(0.0f);
        } else if (key == "size") {
            size = a.AsInt(0);
            sizeGiven = true;
        } else if (key == "height") {
            height = a.AsInt(0);
            // Derives a size from the height only while none was given: 32 * 0.75 - 0.25 = 23.75,
            // truncated to 23. An explicit size wins in either order, since one that comes later
            // simply overwrites this.
            if (!sizeGiven)
                size = TruncInt(static_cast<float>(height) * 0.75f - 0.25f);
        } else if (key == "path") {
            path = JoinResolved(library, pathPrefix, a.GetString());
        } else if (key == "sysfont") {
            // Writes the same member as the path attribute, so whichever comes last in the element
            // decides.
            path = ResolveSystemFont(a.GetString());
        } else if (key == "distance_field_spread") {
            // The presence of the attribute enables effects, even with a spread of 0.
            effects = true;
            spread = a.AsFloat(0.0f);
        } else if (key == "shader_script") {
            effects = true;
            shaderScript = a.GetString();
        } else if (key == "shader_path") {
            effects = true;
            shaderPath = JoinResolved(library, pathPrefix, a.GetString());
        } else {
            ParseEffectKey(key, a, true);
        }
    });
    // Runs after the attributes so that height is final when ParseGlyphTable copies it. Planes and
    // glyphs are appended to what the state already holds.
    ForEachChildElement(element, [&](const DOMNodeIterator& child) {
        const KString name = LowerName(child.GetName());
        if (name == "imageplanes")
            ParsePlanes(child, library, planeDirectory);
        else if (name == "fonttable")
            ParseGlyphTable(child);
    });
    return exportNameOut;
}

void FontState::ParseAttributes(const DOMNodeIterator& element)
{
    ForEachAttr(element, [&](const DOMAttributeIterator& a) {
        const KString key = LowerName(a.GetName());
        if (key == "smooth")
            smooth = a.AsBool(false);
        else if (key == "kerning")
            spacing = a.AsFloat(0.0f);
        else if (effects)
            ParseEffectKey(key, a, false);
    });
}

void FontState::ParsePlanes(const DOMNodeIterator& element, ImageLibrary* library, const KString& planeDirectory)
{
    ForEachChildElement(element, [&](const DOMNodeIterator& child) {
        if (LowerName(child.GetName()) != "plane")
            return;
        int id = 0;
        bool hasPath = false;
        KString planePath;
        ForEachAttr(child, [&](const DOMAttributeIterator& a) {
            const KString name = a.GetName();
            if (name == "id") {
                id = a.AsInt(0);
            } else if (name == "path") {
                hasPath = true;
                planePath = a.GetString();
            }
        });
        // A plane without an id counts as page 0, but one without a path is dropped. The id later
        // indexes the pages array, so out-of-range values are dropped here too.
        if (id < 0 || id >= kPageCount || !hasPath)
            return;
        AppServices* app = GetAppServices();
        // Planes are recorded only while there is a shared image source, which
        // LoadImagePlanesFromState needs to load them.
        if (app == nullptr || app->GetSharedImageSource() == nullptr)
            return;
        if (library != nullptr)
            planePath = library->ResolvePath(planePath);
        planes.push_back(FontPlane{id, planePath, planeDirectory});
    });
}

void FontState::ParseGlyphTable(const DOMNodeIterator& element)
{
    ForEachChildElement(element, [&](const DOMNodeIterator& child) {
        if (LowerName(child.GetName()) != "char")
            return;
        FontGlyph g;
        ForEachAttr(child, [&](const DOMAttributeIterator& a) {
            const KString key = LowerName(a.GetName());
            if (key == "code")
                g.code = a.AsUInt(0);
            else if (key == "graphic_id")
                g.page = a.AsInt(0);
            else if (key == "sx1")
                g.sx1 = TruncShort(a.AsFloat(0.0f));
            else if (key == "sy1")
                g.sy1 = TruncShort(a.AsFloat(0.0f));
            else if (key == "sx2")
                g.sx2 = TruncShort(a.AsFloat(0.0f));
            else if (key == "sy2")
                g.sy2 = TruncShort(a.AsFloat(0.0f));
            else if (key == "advance")
                g.advance = TruncShort(a.AsFloat(0.0f));
            else if (key == "x_offset")
                g.x_offset = TruncInt(a.AsFloat(0.0f));
            else if (key == "y_offset")
                g.y_offset = TruncInt(a.AsFloat(0.0f));
        });
        // Each glyph carries the font's height, not one of its own, narrowed to 16 bits.
        g.height = static_cast<int16_t>(height);
        // Glyphs keep the order of the file, and a code that appears twice is stored twice.
        glyphs.push_back(g);
    });
}

// Copies the description together with glyphs and planes, but not the page images; CopyLoadState
// is the one that carries those.
void FontState::CopyFrom(const FontState& o)
{
    if (this == &o)
        return;
    path = o.path;
    size = o.size;
    ascent = o.ascent;
    descent = o.descent;
    effects = o.effects;
    spread = o.spread;
    shaderScript = o.shaderScript;
    shaderPath = o.shaderPath;
    glyphs = o.glyphs;
    planes = o.planes;
    exportName = o.exportName;
    variant = o.variant;
    height = o.height;
    spacing = o.spacing;
    smooth = o.smooth;
    shadow = o.shadow;
    outline = o.outline;
    innerShadow = o.innerShadow;
    shadowColor = o.shadowColor;
    outlineColor = o.outlineColor;
    shadowOffset = o.shadowOffset;
    shadowBlur = o.shadowBlur;
    outlineSize = o.outlineSize;
}

// Takes over what fonts of one file and size share. Variant, export name, height, spacing,
// smoothing, shader script and the shadow and outline settings stay as they are, so a font filled
// from the cache keeps its own look. Effects, spread and shader path do come from the source.
void FontState::CopyLoadState(const FontLoadState& o)
{
    if (this == &o)
        return;
    ascent = o.ascent;
    descent = o.descent;
    size = o.size;
    path = o.path;
    effects = o.effects;
    spread = o.spread;
    shaderPath = o.shaderPath;
    glyphs = o.glyphs;
    planes = o.planes;
    // Page images go along with the glyphs, whose page numbers refer to them.
    for (int i = 0; i < kPageCount; ++i)
        pages[i] = o.pages[i];
}

// Restores the defaults of the look and drops glyphs and planes. Path, size, variant, export name,
// shader path and page images are left alone, so a caller that wants those changed must set them
// itself, as MakeDefaultFromSystem does with size.
void FontState::Reset()
{
    ascent = descent = height = 0;
    spacing = 0.0f;
    smooth = true;
    shadow = outline = innerShadow = false;
    effects = false;
    spread = 1.0f;
    shadowColor = Color(0.0f, 0.0f, 0.0f, 0.5f);
    outlineColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    shadowOffset = 2.0f;
    shadowBlur = 5.0f;
    outlineSize = 2.5f;
    shaderScript.clear();
    glyphs.clear();
    planes.clear();
}

}  // namespace Opal
