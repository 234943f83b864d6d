#pragma once

// The placement and colour record of one display object: position, size,
// three rotations with their centres, scale, skew, mirroring, name,
// visibility, alpha, shades, highlight, blend mode, clipping, z-order and
// five free animation values. Key frames hold one per animated target.
//
// Document attributes (names matched without regard to case): name,
// position, x, y, width, height, size, rect, scale_x, scale_y, scale, skew_x,
// skew_y, skew, blendmode, rotation_center / rot_c, rotation / rotation_rad /
// rot / rot_rad, rotation_deg / rot_deg, the same three groups for x_ and y_
// rotations, alpha, shade, highlight, r_shade, g_shade, b_shade (0-255),
// rgb_shade, mirror_x, mirror_y, visible, mouse_visible, clip_rect,
// clip_children, clip_ignore, z_order, animation_value / animation_value1 to
// animation_value5. Numbers are formulas (except blendmode and z_order); the
// formulas of one element share one script box in document order, so a
// variable one attribute assigns is visible to later single numbers, never to
// pairs and rectangles, which evaluate in a box of their own.
//
// Rotation centres are stored relative to the middle point
// (floor(width / 2), floor(height / 2)).

#include <string>

#include "engine/math/Rect.h"
#include "engine/math/Vector.h"
#include "engine/system/KString.h"
#include "sources/opal/document/DOM.h"

namespace Opal {
class ObjectLibrary;
}

namespace OpalAnimation {

class DisplayObjectState {
public:
    static constexpr int kAnimationValues = 5;
    // Degrees to radians as the documents have always converted them.
    static constexpr float kDegreesToRadians = 0.017453292f;

    DisplayObjectState() = default;
    DisplayObjectState(const DisplayObjectState&) = default;
    DisplayObjectState& operator=(const DisplayObjectState&) = default;
    virtual ~DisplayObjectState() = default;

    // Reads the state attributes of an element; the library is not used here.
    virtual void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library);
    // Writes the attributes that differ from the defaults; `nameKey` is the
    // attribute that carries the name (always written). Nothing without a
    // writer.
    virtual void WriteDOM(Opal::DOMWriter* writer, const char* nameKey);

    // "a,b" or "a;b": two formulas (a missing one gives 0).
    static Opal::PointF ParsePoint(const std::string& text);
    // Four formulas: x, y, width, height.
    static Opal::RectF ParseRect(const std::string& text);
    // "%f,%f" and "%f,%f,%f,%f".
    static KString FormatPoint(const Opal::PointF& point);
    static KString FormatRect(const Opal::RectF& rect);

    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float rotation = 0.0f;
    Opal::PointF rotation_center{0.0f, 0.0f};
    float x_rotation = 0.0f;
    Opal::PointF x_rotation_center{0.0f, 0.0f};
    float y_rotation = 0.0f;
    Opal::PointF y_rotation_center{0.0f, 0.0f};
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float skew_x = 0.0f;
    float skew_y = 0.0f;
    bool mirror_x = false;
    bool mirror_y = false;
    KString name;
    bool visible = true;
    float alpha = 1.0f;
    float shade = 1.0f;
    float highlight = 0.0f;
    int blendmode = 0;
    // A width or height below 0 means no clipping.
    Opal::RectF clip_rect{0.0f, 0.0f, -1.0f, -1.0f};
    bool clip_children = false;
    bool clip_ignore = false;
    bool mouse_visible = true;
    float r_shade = 1.0f;
    float g_shade = 1.0f;
    float b_shade = 1.0f;
    int z_order = 0;
    // -1 is the lowest value the setter stores.
    float animation_value[kAnimationValues] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

// A factor 0..1 from a document byte: value × 255 truncated toward zero,
// limited to the int range; NaN gives 0.
int FactorToByte(float factor);

}  // namespace OpalAnimation
