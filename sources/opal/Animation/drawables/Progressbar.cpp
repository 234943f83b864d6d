/*
 * Draws a fraction of an image cel, cropped instead of squeezed, so that the picture is uncovered
 * from one edge. The fraction lives in animation value 1 of the state, next to the cel index that
 * Sprite keeps in value 0. ParseDOM fills both it and the direction after the base class has read
 * the image, and Draw reads them afresh on each call.
 */
#include "sources/opal/Animation/drawables/Progressbar.h"

#include <algorithm>

#include "sources/opal/graphics/Image.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

}  // namespace

Progressbar::Progressbar()
{
    AddTypeName("ProgressBar");
    SetAnimationValue(1, 1.0f);
}

void Progressbar::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Sprite::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "align")) {
            const KString value = a.GetValue();
            // Any other value, "left" included, leaves direction as it was, which is 0 for a new
            // bar.
            if (NameIs(value, "right"))
                direction = 1;
            else if (NameIs(value, "top"))
                direction = 2;
            else if (NameIs(value, "bottom"))
                direction = 3;
        } else if (NameIs(attributeName, "progress")) {
            SetProgress(a.AsFloat(0.0f));
        }
    }
}

void Progressbar::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("ProgressBar");
    static const char* const kDirections[] = {nullptr, "right", "top", "bottom"};
    // Direction 0 is the default and has no name in the table, so it is left out. The range check
    // also keeps a value given to SetDirection from indexing past the table.
    if (direction >= 1 && direction <= 3)
        writer->WriteAttribute("align", KString(kDirections[direction]));
    if (GetProgress() != 0.0f)
        writer->WriteAttribute("progress", GetProgress());
    if (!image_name.empty())
        writer->WriteAttribute("image", image_name);
    else if (HasImage())
        image->WriteDOM(*writer, false);
    WriteCommonDOM(writer, nameKey);
    WriteChildrenDOM(writer);
    writer->StopElement();
}

void Progressbar::SetProgress(float value)
{
    SetAnimationValue(1, std::clamp(value, 0.0f, 1.0f));
}

float Progressbar::GetProgress() const
{
    // Clamped again on reading, because the animation value can be set without going through
    // SetProgress.
    return std::clamp(GetAnimationValue(1), 0.0f, 1.0f);
}

void Progressbar::Draw(Opal::Graphics* graphics)
{
    if (!HasImage() || graphics == nullptr)
        return;
    const float p = GetProgress();
    const auto cw = static_cast<float>(image->GetCelWidth());
    const auto ch = static_cast<float>(image->GetCelHeight());
    const Opal::RectD cel = image->GetCelRect(GetCel());
    Opal::RectF source(static_cast<float>(cel.x), static_cast<float>(cel.y), static_cast<float>(cel.width),
                       static_cast<float>(cel.height));
    Opal::RectF destination(0.0f, 0.0f, cw, ch);
    // Source and destination shrink by the same factor, so the visible part keeps its scale. For a
    // cel 100 wide at progress 0.25, a bar growing from the left shows columns 0 to 25. From the
    // right, both x offsets move by 75 and columns 75 to 100 show at their usual place.
    if (direction <= 1) {
        destination.width = cw * p;
        source.width *= p;
        if (direction == 1) {
            source.x += cw * (1.0f - p);
            destination.x = cw * (1.0f - p);
        }
    } else {
        destination.height = ch * p;
        source.height *= p;
        // The same shift applied vertically: the bottom edge stays fixed and the bar grows
        // upwards.
        if (direction == 3) {
            source.y += ch * (1.0f - p);
            destination.y = ch * (1.0f - p);
        }
    }
    graphics->DrawImageStretched(image.Get(), source, destination);
}

}  // namespace OpalAnimation
