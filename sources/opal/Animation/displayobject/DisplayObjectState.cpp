/*
 * Converts a display object's basic state to and from document attributes. Reading folds each
 * attribute name to lower case, looks it up in a table and applies the value to the matching
 * fields; fields without an attribute keep what they had. Numeric text is evaluated as a formula,
 * while numbers stored as such are taken directly. Writing leaves out values that match the
 * neutral ones tested there, so a reader must start from the same defaults. Colour factors are
 * held with 1 as full strength and stand in documents on a scale of 0 to 255.
 */
#include "sources/opal/Animation/displayobject/DisplayObjectState.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/formula/ScriptBox.h"

namespace OpalAnimation {

namespace {

// What an attribute sets, apart from its spelling, since several names may share one value. A new
// attribute needs a value here, a row in AttributeTable and a case in ApplyAttribute.
enum class Attr {
    Name,
    Position,
    X,
    Y,
    Width,
    Height,
    Size,
    Rect,
    ScaleX,
    ScaleY,
    Scale,
    SkewX,
    SkewY,
    Skew,
    BlendMode,
    RotationCenter,
    Rotation,
    RotationDeg,
    XRotationCenter,
    XRotation,
    XRotationDeg,
    YRotationCenter,
    YRotation,
    YRotationDeg,
    Alpha,
    Shade,
    Highlight,
    RShade,
    GShade,
    BShade,
    RgbShade,
    MirrorX,
    MirrorY,
    Visible,
    MouseVisible,
    ClipRect,
    ClipChildren,
    ClipIgnore,
    ZOrder,
    AnimationValue1,
    AnimationValue2,
    AnimationValue3,
    AnimationValue4,
    AnimationValue5,
};

// Lower-case attribute name to what it sets; built once.
const std::unordered_map<std::string, Attr>& AttributeTable()
{
    // Keys must be lower case, because ParseDOM folds the name before the lookup. The plain
    // rotation names and those ending in _rad take radians; those ending in _deg are converted.
    static const std::unordered_map<std::string, Attr> table = {
        {"name", Attr::Name},
        {"position", Attr::Position},
        {"x", Attr::X},
        {"y", Attr::Y},
        {"width", Attr::Width},
        {"height", Attr::Height},
        {"size", Attr::Size},
        {"rect", Attr::Rect},
        {"scale_x", Attr::ScaleX},
        {"scale_y", Attr::ScaleY},
        {"scale", Attr::Scale},
        {"skew_x", Attr::SkewX},
        {"skew_y", Attr::SkewY},
        {"skew", Attr::Skew},
        {"blendmode", Attr::BlendMode},
        {"rotation_center", Attr::RotationCenter},
        {"rot_c", Attr::RotationCenter},
        {"rotation", Attr::Rotation},
        {"rotation_rad", Attr::Rotation},
        {"rot", Attr::Rotation},
        {"rot_rad", Attr::Rotation},
        {"rotation_deg", Attr::RotationDeg},
        {"rot_deg", Attr::RotationDeg},
        {"x_rotation_center", Attr::XRotationCenter},
        {"x_rot_c", Attr::XRotationCenter},
        {"x_rotation", Attr::XRotation},
        {"x_rotation_rad", Attr::XRotation},
        {"x_rot", Attr::XRotation},
        {"x_rotation_deg", Attr::XRotationDeg},
        {"x_rot_deg", Attr::XRotationDeg},
        {"y_rotation_center", Attr::YRotationCenter},
        {"y_rot_c", Attr::YRotationCenter},
        {"y_rotation", Attr::YRotation},
        {"y_rotation_rad", Attr::YRotation},
        {"y_rot", Attr::YRotation},
        {"y_rotation_deg", Attr::YRotationDeg},
        {"y_rot_deg", Attr::YRotationDeg},
        {"alpha", Attr::Alpha},
        {"shade", Attr::Shade},
        {"highlight", Attr::Highlight},
        {"r_shade", Attr::RShade},
        {"g_shade", Attr::GShade},
        {"b_shade", Attr::BShade},
        {"rgb_shade", Attr::RgbShade},
        {"mirror_x", Attr::MirrorX},
        {"mirror_y", Attr::MirrorY},
        {"visible", Attr::Visible},
        {"mouse_visible", Attr::MouseVisible},
        {"clip_rect", Attr::ClipRect},
        {"clip_children", Attr::ClipChildren},
        {"clip_ignore", Attr::ClipIgnore},
        {"z_order", Attr::ZOrder},
        {"animation_value", Attr::AnimationValue1},
        {"animation_value1", Attr::AnimationValue1},
        {"animation_value2", Attr::AnimationValue2},
        {"animation_value3", Attr::AnimationValue3},
        {"animation_value4", Attr::AnimationValue4},
        {"animation_value5", Attr::AnimationValue5},
    };
    return table;
}

bool IsPairText(const std::string& text)
{
    // A comma or semicolon anywhere in the text makes it a pair, even inside a formula.
    return text.find_first_of(",;") != std::string::npos;
}

// Evaluates `count` pieces of a pair or rectangle in one script box of their
// own; missing pieces give 0.
void EvaluatePieces(const std::string& text, float* out, std::size_t count)
{
    std::vector<std::string> pieces;
    Opal::SplitString(text, pieces, ",;");
    // Fixes the number of pieces both ways: for a point, "5" gains an empty second piece and
    // "1,2,3" loses its third, so the loop below stays inside the vector.
    pieces.resize(count);
    ScriptBox box;
    for (std::size_t k = 0; k < count; ++k)
        out[k] = EvaluateObjectFormula(box, pieces[k], nullptr);
}

// The element's single-value formulas share one script box, made when the
// first formula needs it.
class ElementFormulas {
public:
    float Evaluate(const std::string& text)
    {
        if (!m_box)
            m_box.emplace();
        return EvaluateObjectFormula(*m_box, text, nullptr);
    }
    // One formula for both values, or a pair.
    void EvaluateOneOrPair(const std::string& text, float& first, float& second)
    {
        // "2" gives 2 for both values, while "2,3" gives 2 and 3. The pair goes through ParsePoint
        // and so does not use this object's script box.
        if (IsPairText(text)) {
            const Opal::PointF p = DisplayObjectState::ParsePoint(text);
            first = p.x;
            second = p.y;
        } else {
            first = second = Evaluate(text);
        }
    }

private:
    std::optional<ScriptBox> m_box;
};

// Takes three or four whole numbers from 0 to 255, the fourth being alpha. "255,51,0" gives the
// factors 1, 0.2 and 0 and leaves alpha alone; with another count nothing changes.
void ApplyRgbShade(DisplayObjectState& s, const std::string& text)
{
    std::vector<int> values;
    Opal::ParseIntList(text, values);
    if (values.size() != 3 && values.size() != 4)
        return;
    float f[4] = {};
    // Clamped before the division, so 300 counts as 255 and the factor stays between 0 and 1. The
    // single shade attributes are not clamped.
    for (std::size_t k = 0; k < values.size(); ++k)
        f[k] = static_cast<float>(std::clamp(values[k], 0, 255)) / 255.0f;
    s.r_shade = f[0];
    s.g_shade = f[1];
    s.b_shade = f[2];
    if (values.size() == 4)
        s.alpha = f[3];
}

// A value's text and, for the binary and xjsn forms, whether it was stored as
// a number or boolean (such values have no text of their own).
struct AttributeValue {
    explicit AttributeValue(const Opal::DOMAttributeIterator& a) : text(a.GetValue())
    {
        // An empty text may mean a stored number or boolean, so the value's string form is asked
        // for. If that is empty too, the attribute is truly empty and typed stays false.
        if (text.empty()) {
            text = a.GetString();
            typed = !text.empty();
        }
    }
    std::string text;
    bool typed = false;
};

void ApplyAttribute(DisplayObjectState& s, Attr attr, const Opal::DOMAttributeIterator& a, ElementFormulas& formulas)
{
    const AttributeValue value(a);
    const std::string& text = value.text;
    // A typed number is taken whole (its text form is rounded).
    auto number = [&]() { return value.typed ? a.AsFloat(0.0f) : formulas.Evaluate(text); };
    switch (attr) {
    case Attr::Name: s.name = text; break;
    // Unlike size and scale, a single number does not serve for both: "5" gives x = 5 and y = 0.
    case Attr::Position: {
        const Opal::PointF p = DisplayObjectState::ParsePoint(text);
        s.x = p.x;
        s.y = p.y;
        break;
    }
    case Attr::X: s.x = number(); break;
    case Attr::Y: s.y = number(); break;
    case Attr::Width: s.width = number(); break;
    case Attr::Height: s.height = number(); break;
    case Attr::Size:
        // A stored number cannot hold a pair, so it sets both sides.
        if (value.typed)
            s.width = s.height = a.AsFloat(0.0f);
        else
            formulas.EvaluateOneOrPair(text, s.width, s.height);
        break;
    case Attr::Rect: {
        const Opal::RectF r = DisplayObjectState::ParseRect(text);
        s.x = r.x;
        s.y = r.y;
        s.width = r.width;
        s.height = r.height;
        break;
    }
    case Attr::ScaleX: s.scale_x = number(); break;
    case Attr::ScaleY: s.scale_y = number(); break;
    case Attr::Scale:
        if (value.typed)
            s.scale_x = s.scale_y = a.AsFloat(0.0f);
        else
            formulas.EvaluateOneOrPair(text, s.scale_x, s.scale_y);
        break;
    case Attr::SkewX: s.skew_x = number(); break;
    case Attr::SkewY: s.skew_y = number(); break;
    case Attr::Skew:
        if (value.typed)
            s.skew_x = s.skew_y = a.AsFloat(0.0f);
        else
            formulas.EvaluateOneOrPair(text, s.skew_x, s.skew_y);
        break;
    // Read as a whole number directly, without a formula; z_order is handled the same way.
    case Attr::BlendMode: s.blendmode = a.AsInt(0); break;
    case Attr::RotationCenter: s.rotation_center = DisplayObjectState::ParsePoint(text); break;
    case Attr::Rotation: s.rotation = number(); break;
    // The field holds radians: 180 in the document becomes about 3.1416.
    case Attr::RotationDeg: s.rotation = number() * DisplayObjectState::kDegreesToRadians; break;
    case Attr::XRotationCenter: s.x_rotation_center = DisplayObjectState::ParsePoint(text); break;
    case Attr::XRotation: s.x_rotation = number(); break;
    case Attr::XRotationDeg: s.x_rotation = number() * DisplayObjectState::kDegreesToRadians; break;
    case Attr::YRotationCenter: s.y_rotation_center = DisplayObjectState::ParsePoint(text); break;
    case Attr::YRotation: s.y_rotation = number(); break;
    case Attr::YRotationDeg: s.y_rotation = number() * DisplayObjectState::kDegreesToRadians; break;
    // The document's 255 is the factor 1. The result is not clamped, so 510 gives 2.
    case Attr::Alpha: s.alpha = number() / 255.0f; break;
    case Attr::Shade: s.shade = number() / 255.0f; break;
    case Attr::Highlight: s.highlight = number() / 255.0f; break;
    case Attr::RShade: s.r_shade = number() / 255.0f; break;
    case Attr::GShade: s.g_shade = number() / 255.0f; break;
    case Attr::BShade: s.b_shade = number() / 255.0f; break;
    case Attr::RgbShade: ApplyRgbShade(s, text); break;
    case Attr::MirrorX: s.mirror_x = a.AsBool(false); break;
    case Attr::MirrorY: s.mirror_y = a.AsBool(false); break;
    case Attr::Visible: s.visible = a.AsBool(false); break;
    case Attr::MouseVisible: s.mouse_visible = a.AsBool(false); break;
    case Attr::ClipRect: s.clip_rect = DisplayObjectState::ParseRect(text); break;
    case Attr::ClipChildren: s.clip_children = a.AsBool(false); break;
    case Attr::ClipIgnore: s.clip_ignore = a.AsBool(false); break;
    case Attr::ZOrder: s.z_order = a.AsInt(0); break;
    // The names count from 1 and the array from 0, so animation_value3 goes to index 2.
    case Attr::AnimationValue1: s.animation_value[0] = number(); break;
    case Attr::AnimationValue2: s.animation_value[1] = number(); break;
    case Attr::AnimationValue3: s.animation_value[2] = number(); break;
    case Attr::AnimationValue4: s.animation_value[3] = number(); break;
    case Attr::AnimationValue5: s.animation_value[4] = number(); break;
    }
}

}  // namespace

// Scales a factor to the document's 0 to 255 range and cuts off the fraction: 0.5 gives 127.5 and
// so 127. The result is not limited to 255; a factor of 2 gives 510.
int FactorToByte(float factor)
{
    const float v = factor * 255.0f;
    // Converting NaN or a value outside int's range to int is undefined in C++, so these cases are
    // settled before the cast.
    if (std::isnan(v))
        return 0;
    // INT_MAX has no exact float and rounds up to 2147483648, so the test must include equality:
    // that value no longer fits an int.
    if (v >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// Unknown attributes are passed over without a message, because derived classes read further ones
// from the same element, such as tags and layout. The library is not needed here.
void DisplayObjectState::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary*)
{
    if (!node.IsValid())
        return;
    const auto& table = AttributeTable();
    ElementFormulas formulas;
    // Attributes are applied in the order they are walked, so where two set the same field the
    // later one wins: x after position="1,2" replaces the 1 and keeps y = 2.
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const auto found = table.find(a.GetName().toLower());
        if (found != table.end())
            ApplyAttribute(*this, found->second, a, formulas);
    }
}

// Writes the name under the key the caller chose, even when it is empty, and other values only
// when they differ from their neutral value. Each condition must agree with the field's default,
// or a value left out would come back changed.
void DisplayObjectState::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->WriteAttribute(nameKey, name);
    // Written in radians under the plain name, which ParseDOM reads without conversion.
    if (rotation != 0.0f)
        writer->WriteAttribute("rotation", rotation);
    if (rotation_center.x != 0.0f || rotation_center.y != 0.0f)
        writer->WriteAttribute("rotation_center", FormatPoint(rotation_center));
    if (x_rotation != 0.0f)
        writer->WriteAttribute("x_rotation", x_rotation);
    if (x_rotation_center.x != 0.0f || x_rotation_center.y != 0.0f)
        writer->WriteAttribute("x_rotation_center", FormatPoint(x_rotation_center));
    if (y_rotation != 0.0f)
        writer->WriteAttribute("y_rotation", y_rotation);
    if (y_rotation_center.x != 0.0f || y_rotation_center.y != 0.0f)
        writer->WriteAttribute("y_rotation_center", FormatPoint(y_rotation_center));
    // Goes back to the scale that ParseDOM divides by 255. A factor of 1 or more is left out.
    if (alpha < 1.0f)
        writer->WriteAttribute("alpha", FactorToByte(alpha));
    if (x != 0.0f || y != 0.0f)
        writer->WriteAttribute("position", FormatPoint(Opal::PointF(x, y)));
    // Both numbers are written even when one is 0. Width 10 and height 0 must become a pair, since
    // a lone "10" would be read as 10 for both.
    if (width != 0.0f || height != 0.0f)
        writer->WriteAttribute("size", FormatPoint(Opal::PointF(width, height)));
    if (shade < 1.0f)
        writer->WriteAttribute("shade", FactorToByte(shade));
    if (highlight > 0.0f)
        writer->WriteAttribute("highlight", FactorToByte(highlight));
    if (r_shade < 1.0f)
        writer->WriteAttribute("r_shade", FactorToByte(r_shade));
    if (g_shade < 1.0f)
        writer->WriteAttribute("g_shade", FactorToByte(g_shade));
    if (b_shade < 1.0f)
        writer->WriteAttribute("b_shade", FactorToByte(b_shade));
    // Nearly equal scales are merged into one attribute holding scale_y: 2 and 2.005 are both read
    // back as 2.005. If either is exactly 1 the other is written alone, so 1 and 1.005 give just
    // scale_y.
    if (scale_x != 1.0f && scale_y != 1.0f && std::fabs(scale_y - scale_x) < 0.01f) {
        writer->WriteAttribute("scale", scale_y);
    } else {
        if (scale_x != 1.0f)
            writer->WriteAttribute("scale_x", scale_x);
        if (scale_y != 1.0f)
            writer->WriteAttribute("scale_y", scale_y);
    }
    if (skew_x != 0.0f)
        writer->WriteAttribute("skew_x", skew_x);
    if (skew_y != 0.0f)
        writer->WriteAttribute("skew_y", skew_y);
    if (mirror_x)
        writer->WriteAttribute("mirror_x", true);
    if (mirror_y)
        writer->WriteAttribute("mirror_y", true);
    if (blendmode != 0)
        writer->WriteAttribute("blendmode", blendmode);
    if (!visible)
        writer->WriteAttribute("visible", false);
    if (!mouse_visible)
        writer->WriteAttribute("mouse_visible", false);
    // A negative width or height keeps the rectangle out of the document, while a size of 0 is
    // written.
    if (clip_rect.width >= 0.0f && clip_rect.height >= 0.0f)
        writer->WriteAttribute("clip_rect", FormatRect(clip_rect));
    if (clip_children)
        writer->WriteAttribute("clip_children", true);
    if (clip_ignore)
        writer->WriteAttribute("clip_ignore", true);
    if (z_order != 0)
        writer->WriteAttribute("z_order", z_order);
    // Zero is a value worth writing here; negative ones are left out. The first goes under the
    // name without a number, which the table treats like animation_value1.
    if (animation_value[0] >= 0.0f)
        writer->WriteAttribute("animation_value", animation_value[0]);
    for (int k = 1; k < kAnimationValues; ++k) {
        if (animation_value[k] >= 0.0f) {
            // The number in the name is one above the index: index 1 is written as
            // animation_value2.
            const std::string key = Opal::FormatString("animation_value%d", k + 1);
            writer->WriteAttribute(key.c_str(), animation_value[k]);
        }
    }
}

// Each piece may be a formula. "3" gives (3, 0), and pieces after the second are ignored.
Opal::PointF DisplayObjectState::ParsePoint(const std::string& text)
{
    float v[2];
    EvaluatePieces(text, v, 2);
    return {v[0], v[1]};
}

// The order is x, y, width, height. "10,20" gives a rectangle at (10, 20) with width and height 0.
Opal::RectF DisplayObjectState::ParseRect(const std::string& text)
{
    float v[4];
    EvaluatePieces(text, v, 4);
    return {v[0], v[1], v[2], v[3]};
}

// Writes six decimals, so (0.5, 2) becomes "0.500000,2.000000", which ParsePoint splits at the
// comma. Finer fractions are rounded away.
KString DisplayObjectState::FormatPoint(const Opal::PointF& point)
{
    return Opal::FormatString("%f,%f", static_cast<double>(point.x), static_cast<double>(point.y));
}

// Keeps the order that ParseRect reads: x, y, width, height.
KString DisplayObjectState::FormatRect(const Opal::RectF& rect)
{
    return Opal::FormatString("%f,%f,%f,%f", static_cast<double>(rect.x), static_cast<double>(rect.y),
                              static_cast<double>(rect.width), static_cast<double>(rect.height));
}

}  // namespace OpalAnimation
