/*
 * Turns mouse presses and drags into a fraction from 0 to 1 and lays out the optional thumb, bar
 * and fill from it. InitAll looks the parts up, so it has to run before any of them can follow the
 * value. Pointer positions are projected on the slider's axis, divided by its length and passed to
 * SetValue, which stores the result, tells the listener and then places the parts.
 */
#include "sources/opal/Animation/controls/Slider.h"

#include <algorithm>
#include <cmath>

#include "sources/opal/Animation/controls/StateMovie.h"
#include "sources/opal/Animation/drawables/Progressbar.h"
#include "sources/opal/graphics/Image.h"

namespace Opal {

Slider::Slider(const KString& sliderName, SliderListener* listener) : slider_listener(listener)
{
    AddTypeName("Slider");
    name = sliderName;
}

Slider::Slider(const Slider& other)
    : Widget(other), slider_listener(other.slider_listener), value(other.value), horizontal(other.horizontal)
{}

void Slider::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (KString::compareNoCase(a.GetName().c_str(), "horiz") == 0)
            horizontal = a.AsBool(false);
}

void Slider::WriteOwnDOM(Opal::DOMWriter* writer)
{
    if (!horizontal)
        writer->WriteAttribute("horiz", false);
}

bool Slider::HitTest(int x, int y)
{
    // At either end about half the thumb hangs outside the slider's own box, so the thumb is
    // tested as well.
    return Widget::HitTest(x, y) || (thumb != nullptr && thumb->HitTest(x, y)) || dragging;
}

void Slider::InitAll()
{
    Widget::InitAll();
    thumb = FindTaggedMovie(this, {"thumb"});
    progress_bar = dynamic_cast<OpalAnimation::Progressbar*>(FindChildOfType("ProgressBar"));
    fill = FindTaggedMovie(this, {"fill"});
    SetValue(value, false);
}

void Slider::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Widget::OnCloned(source);
    // The part pointers stay null until the clone's own InitAll finds its parts; until then
    // SetValue has nothing to place.
    slider_listener = nullptr;
    thumb = nullptr;
    progress_bar = nullptr;
    fill = nullptr;
    dragging = false;
}

float Slider::Length() const
{
    return horizontal ? width : height;
}

float Slider::ThumbLength() const
{
    if (thumb == nullptr)
        return 0.0f;
    return horizontal ? thumb->GetWidth() : thumb->GetHeight();
}

float Slider::ValueAt(float coordinate) const
{
    const float length = Length();
    // Written as a negation so that a NaN length also takes this branch instead of reaching the
    // division.
    if (!(length > 0.0f))
        return 0.0f;
    return coordinate / length;
}

void Slider::MouseDown(int x, int y, int, int)
{
    const float c = Axis(x, y);
    const float h = std::trunc(value * Length());
    const float half = ThumbLength() * 0.5f;
    int& grab = horizontal ? grab_x : grab_y;
    // With length 200, value 0.5 and a thumb of 15, h is 100 and presses from 92.5 up to but not
    // including 107.5 grab the thumb. A press at 104 stores a grab of 4, so a later drag to 124
    // gives (124 - 4) / 200 = 0.6 and the thumb does not jump.
    if (h - half <= c && c < h + half) {
        dragging = true;
        // Within half a thumb of the value point; limited before the
        // conversion for thumbs of any size.
        grab = static_cast<int>(std::clamp(c - h, -kMaxGrab, kMaxGrab));
        return;
    }
    SetValue(ValueAt(c), true);
    grab = 0;
    dragging = true;
}

void Slider::MouseUp(int, int)
{
    dragging = false;
    grab_x = 0;
    grab_y = 0;
    SetValue(value, true);
}

void Slider::MouseDrag(int x, int y)
{
    if (!dragging)
        return;
    const float grab = static_cast<float>(horizontal ? grab_x : grab_y);
    const float next = std::clamp(ValueAt(Axis(x, y) - grab), 0.0f, 1.0f);
    // Dragging on beyond an end yields the same clamped value again and so sends no further
    // notices.
    if (next != value)
        SetValue(next, true);
}

void Slider::SetValue(float v, bool notify)
{
    // NaN (from outside) counts as 0 so that the parts are never placed at NaN.
    value = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    if (notify && slider_listener != nullptr) {
        // Both callbacks get the same listener and number even if the first one changes them. The
        // parts are placed afterwards from the value member, so a value set inside a callback is
        // the one shown.
        SliderListener* listener = slider_listener;
        const float reported = value;
        listener->OnSliderChangedByName(name, reported);
        listener->OnSliderChanged(this, reported);
    }
    const float length = Length();
    if (thumb != nullptr) {
        // Length 200, value 0.5 and a thumb of 15 give 100 - 7 = 93 for the thumb's near edge.
        const float at = length * value - std::floor(ThumbLength() * 0.5f);
        const Opal::PointF now = thumb->GetPosition(false);
        thumb->SetPosition(horizontal ? Opal::PointF(at, now.y) : Opal::PointF(now.x, at), false);
    }
    if (progress_bar != nullptr)
        progress_bar->SetProgress(value);
    if (fill != nullptr) {
        if (horizontal)
            fill->SetWidth(width * value);
        else
            fill->SetHeight(height * value);
        fill->EvaluateLayout(true);
    }
}

}  // namespace Opal
