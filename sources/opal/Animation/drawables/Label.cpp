/*
 * Draws a single line of text and reports its size. Draw, GetTextRect and GetNeededSize all work
 * from text_scale, which FitLine recomputes after each new text and each layout when auto_scale is
 * on. Draw places the line in coordinates divided by that scale, while GetTextRect answers in the
 * object's own units.
 */
#include "sources/opal/Animation/drawables/Label.h"

#include <algorithm>
#include <cmath>

#include "sources/opal/font/Font.h"
#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/font/TextMarkupCache.h"

namespace OpalAnimation {

Label::Label()
{
    AddTypeName("Label");
}

bool Label::IsA(const KString& type) const
{
    // A Label stands for itself only: code that looks for text areas by
    // type must not take it for one.
    if (KString::compareNoCaseAscii(type.c_str(), "TextArea") == 0)
        return false;
    return TextArea::IsA(type);
}

void Label::Draw(Opal::Graphics* graphics)
{
    if (!BeginText(graphics))
        return;
    const std::string shown = DisplayedText();
    const float s = text_scale;
    float W = width;
    float H = height;
    // Under the pushed scale the box has to be expressed in unscaled font units: a box 100 wide at
    // scale 0.5 becomes 200.5. A scale within 0.01 of 1 is drawn without a transform.
    if (std::fabs(s - 1.0f) >= 0.01f) {
        W = width / s + 0.5f;
        H = height / s + 0.5f;
        Opal::Transform scale;
        scale.ScaleUniform(s);
        graphics->PushTransform(scale);
    }
    const auto L = static_cast<float>(FontObject()->GetLineHeight());
    const float y = std::floor(v_align == 0 ? (H - L) * 0.5f : v_align == 1 ? H - L : 0.0f);
    // This is an anchor, not the left edge: the draw call receives h_align as well and aligns the
    // string around x.
    const float x = std::floor(h_align == 0 ? W * 0.5f : h_align == 1 ? W : 0.0f);
    if (has_color_codes)
        Opal::DrawColoredString(*graphics, shown.c_str(), x, y, h_align);
    else
        Opal::DrawString(*graphics, shown.c_str(), x, y, h_align);
}

Opal::RectF Label::GetTextRect()
{
    if (FontObject() == nullptr || ScaleHidesText())
        return {0.0f, 0.0f, 0.0f, 0.0f};
    const float s = text_scale;
    const float L = static_cast<float>(FontObject()->GetLineHeight()) * s;
    const float w = s * FontObject()->StringWidth(plain_text.c_str());
    const float y = v_align == 0 ? (height - L) * 0.5f : v_align == 1 ? height - L : 0.0f;
    const float x = h_align == 0 ? (width - w) * 0.5f : h_align == 1 ? width - w : 0.0f;
    return {std::floor(x), std::floor(y), w, L};
}

Opal::Vector2 Label::GetNeededSize()
{
    if (FontObject() == nullptr || ScaleHidesText())
        return {};
    const float s = text_scale;
    const KString shown = Opal::StripColorCodes(GetText());
    return {s * FontObject()->StringWidth(shown.c_str()), s * static_cast<float>(FontObject()->GetLineHeight())};
}

void Label::SetText(const KString& value)
{
    TextArea::SetText(value);
    FitLine();
}

void Label::EvaluateLayout(bool recursive)
{
    DisplayObject::EvaluateLayout(recursive);
    FitLine();
}

// The smaller ratio wins, so the line fits both ways, and font_scale is the ceiling. With a box of
// 100 by 30, a text 200 wide and a line height of 20, sx is 0.5 and sy 1.5, so text_scale becomes
// 0.5. An empty text or an unset size counts as ratio 1 on its axis.
void Label::FitLine()
{
    if (!auto_scale || FontObject() == nullptr)
        return;
    const float textWidth = FontObject()->StringWidth(plain_text.c_str());
    const auto lineHeight = static_cast<float>(FontObject()->GetLineHeight());
    const float sx = width > 0.0f && textWidth > 0.0f ? width / textWidth : 1.0f;
    const float sy = height > 0.0f && lineHeight > 0.0f ? height / lineHeight : 1.0f;
    text_scale = std::min(std::max(std::min(sx, sy), 0.0f), font_scale);
}

}  // namespace OpalAnimation
