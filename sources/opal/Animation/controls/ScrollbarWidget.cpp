/*
 * Keeps a scroll value within its range and translates between that value and the thumb's place on
 * the track. The setters store a number and go through Refresh, which clamps the value and updates
 * the thumb and arrows. GetThumbPosition turns the value into a place and SetThumbPosition turns a
 * place back into a value, which is how dragging works. Presses on the track page at once and
 * leave a repeat mode that Tick carries on, while the arrow buttons report back through the
 * ButtonListener calls.
 */
#include "sources/opal/Animation/controls/ScrollbarWidget.h"

#include <algorithm>
#include <cmath>

#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/controls/StateMovie.h"
#include "sources/opal/Animation/drawables/FillRect.h"
#include "sources/opal/Animation/drawables/Slice9.h"
#include "sources/opal/graphics/Image.h"

namespace Opal {

ScrollbarWidget::ScrollbarWidget(const KString& barName, ScrollListener* listener) : scroll_listener(listener)
{
    AddTypeName("Scrollbar");
    name = barName;
}

ScrollbarWidget::ScrollbarWidget(const ScrollbarWidget& other)
    : Widget(other),
      ButtonListener(other),
      scroll_listener(other.scroll_listener),
      value(other.value),
      maximum(other.maximum),
      page_size(other.page_size),
      horizontal(other.horizontal),
      auto_hide(other.auto_hide)
{}

void ScrollbarWidget::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    // Calls the display object's parser directly, past Widget's, because Refresh decides the
    // disabled state from maximum and page size.
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (KString::compareNoCase(a.GetName().c_str(), "horiz") == 0)
            horizontal = a.AsBool(false);
    Refresh();
}

void ScrollbarWidget::WriteOwnDOM(Opal::DOMWriter* writer)
{
    if (horizontal)
        writer->WriteAttribute("horiz", true);
}

bool ScrollbarWidget::HitTest(int x, int y)
{
    if (Widget::HitTest(x, y) || (thumb != nullptr && thumb->HitTest(x, y)))
        return true;
    {
        IterationScope walk(*this);
        for (std::size_t i = 0; i < children.size(); ++i)
            if (OpalAnimation::DisplayObject* c = children[i].child)
                if (c->HitTest(x, y))
                    return true;
    }
    // During a drag every point counts as a hit, so the bar still claims the pointer after it has
    // slid off.
    return dragging;
}

void ScrollbarWidget::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Widget::OnCloned(source);
    scroll_listener = nullptr;
    up_button = nullptr;
    down_button = nullptr;
    thumb = nullptr;
    dragging = false;
    repeat_mode = 0;
}

void ScrollbarWidget::OnChildrenChanged()
{
    Widget::OnChildrenChanged();
    // The links are looked up again on every change of the children, and become null when a part
    // is gone.
    thumb = FindTaggedMovie(this, {"thumb"});
    auto arrow = [this](const char* arrowName) -> ButtonWidget* {
        OpalAnimation::DisplayObject* found = FindChild(arrowName);
        if (found == nullptr || !found->IsA("Button"))
            return nullptr;
        auto* button = dynamic_cast<ButtonWidget*>(found);
        // Set without looking for an existing listener, so the bar takes its arrows over even from
        // a screen that put itself in first.
        if (button != nullptr)
            button->SetListener(this);
        return button;
    };
    up_button = arrow("up");
    down_button = arrow("down");
}

float ScrollbarWidget::AxisSize(const OpalAnimation::DisplayObject* object) const
{
    if (object == nullptr)
        return 0.0f;
    return horizontal ? object->GetWidth() : object->GetHeight();
}

float ScrollbarWidget::ArrowSize() const
{
    // The up arrow's size stands for both arrows; a missing one counts as 0.
    return AxisSize(up_button);
}

void ScrollbarWidget::Notify()
{
    if (scroll_listener != nullptr)
        scroll_listener->OnScroll(name, value);
}

void ScrollbarWidget::SetShown(bool flag)
{
    SetVisible(flag);
    if (up_button != nullptr)
        up_button->SetVisible(flag);
    if (down_button != nullptr)
        down_button->SetVisible(flag);
}

void ScrollbarWidget::Refresh()
{
    const float before = value;
    // The lower bound is applied last, so a page larger than the maximum gives 0 and not a
    // negative value. With maximum 20 and page 3.5, a value of 18 becomes 16.5. NaN passes through
    // both comparisons unchanged and needs the check below.
    value = std::max(std::min(value, maximum - page_size), 0.0f);
    if (std::isnan(value))
        value = 0.0f;
    const bool enabled = maximum > page_size;
    SetDisabled(!enabled);
    if (up_button != nullptr)
        up_button->SetDisabled(!enabled);
    if (down_button != nullptr)
        down_button->SetDisabled(!enabled);
    if (thumb != nullptr)
        thumb->SetVisible(enabled);
    if (enabled && thumb != nullptr) {
        const float length = GetThumbLength();
        if (horizontal)
            thumb->SetWidth(length);
        else
            thumb->SetHeight(length);
        const float at = GetThumbPosition();
        const Opal::PointF now = thumb->GetPosition(false);
        thumb->SetPosition(horizontal ? Opal::PointF(at, now.y) : Opal::PointF(now.x, at), false);
    }
    if (auto_hide)
        SetShown(enabled);
    // Reports only a change made by the clamping. SetValue reports once more itself, so setting 30
    // in a range that ends at 16.5 tells the listener 16.5 twice.
    if (value != before)
        Notify();
}

void ScrollbarWidget::SetAutoHide(bool flag)
{
    auto_hide = flag;
    SetShown(!flag || maximum > page_size);
}

void ScrollbarWidget::SetMaximum(float v)
{
    maximum = v;
    Refresh();
}

void ScrollbarWidget::SetPageSize(float v)
{
    page_size = v;
    Refresh();
}

void ScrollbarWidget::SetValue(float v)
{
    value = v;
    Refresh();
    Notify();
}

void ScrollbarWidget::ScrollToMax()
{
    // Aims one past the end so that Refresh has to clamp: 20 - 3.5 + 1 = 17.5 becomes 16.5, which
    // is then set as the value.
    value = maximum - page_size + 1.0f;
    Refresh();
    SetValue(value);
}

float ScrollbarWidget::GetTrackLength()
{
    if (up_button == nullptr)
        return AxisSize(this);
    return AxisSize(this) - 2.0f * ArrowSize();
}

float ScrollbarWidget::GetThumbLength()
{
    if (page_size > maximum)
        return 0.0f;
    if (dynamic_cast<OpalAnimation::Slice9*>(thumb) != nullptr ||
        dynamic_cast<OpalAnimation::FillRect*>(thumb) != nullptr) {
        // A track of 80 with page 3.5 of 20 gives 80 * 3.5 / 20 + 0.5 = 14.5. A track of 40 gives
        // 7.5, which is raised to 8.
        const float stretched = GetTrackLength() * page_size / maximum + 0.5f;
        return std::max(stretched, kMinThumbLength);
    }
    return AxisSize(thumb);
}

float ScrollbarWidget::GetThumbPosition()
{
    const float range = maximum - page_size;
    // Nothing to scroll: the thumb rests at the start of the track.
    const float fraction = range > 0.0f ? value / range : 0.0f;
    // With track 80, thumb 14.5, arrow 10 and value 8.25 of 16.5, the thumb sits at 0.5 * 65.5 +
    // 10 + 0.5 = 43.25.
    return fraction * (GetTrackLength() - GetThumbLength()) + ArrowSize() + 0.5f;
}

void ScrollbarWidget::SetThumbPosition(float position)
{
    const float travel = GetTrackLength() - GetThumbLength();
    // A thumb that fills its track cannot move: every position is the start.
    if (!(travel > 0.0f)) {
        SetValue(0.0f);
        return;
    }
    // The arrow's size is taken off first, as positions count from the start of the bar: 42.75
    // with arrow 10, travel 65.5 and range 16.5 gives 8.25.
    SetValue((maximum - page_size) * (position - ArrowSize()) / travel);
}

void ScrollbarWidget::MouseDown(int x, int y, int, int)
{
    if (!disabled) {
        if (scroll_listener != nullptr)
            scroll_listener->OnScrollStart(name);
        const float c = static_cast<float>(Axis(x, y));
        const float at = GetThumbPosition();
        // A press before the thumb pages back, one at or past its end pages forward, and one on it
        // starts a drag. The listener has already heard OnScrollStart before the value moves.
        if (c < at) {
            SetValue(value - page_size);
            repeat_mode = 1;
            repeat_count = 0;
        } else if (c >= at + GetThumbLength()) {
            SetValue(value + page_size);
            repeat_mode = 2;
            repeat_count = 0;
        } else {
            dragging = true;
            thumb_start = at;
            grab_x = x;
            grab_y = y;
        }
    }
    // Tick gets no coordinates, so it relies on the point stored here and in MouseDrag.
    last_x = x;
    last_y = y;
}

void ScrollbarWidget::MouseUp(int, int, int)
{
    repeat_mode = 0;
    dragging = false;
}

void ScrollbarWidget::MouseDrag(int x, int y)
{
    if (dragging)
        SetThumbPosition(static_cast<float>(Axis(x, y)) + thumb_start - static_cast<float>(Axis(grab_x, grab_y)));
    last_x = x;
    last_y = y;
}

void ScrollbarWidget::Tick()
{
    if (repeat_mode == 0)
        return;
    const float c = static_cast<float>(Axis(last_x, last_y));
    const float at = GetThumbPosition();
    // The same comparisons as in MouseDown. Once the thumb reaches the pointer the repeat ends for
    // good, and a new press is needed to start it again.
    const bool stillOutside = repeat_mode == 1 ? c < at : c >= at + GetThumbLength();
    if (!stillOutside) {
        repeat_mode = 0;
        return;
    }
    if (++repeat_count >= kRepeatDelay) {
        SetValue(repeat_mode == 1 ? value - page_size : value + page_size);
        // Restarting at 20 leaves 5 ticks to the limit of 25, so later pages follow faster than
        // the first repeat.
        repeat_count = kRepeatRestart;
    }
}

void ScrollbarWidget::OnButtonPressedByName(const KString& buttonName)
{
    // A new press starts the hold count afresh; names other than "up" and "down" leave the value
    // alone.
    held_count = 0;
    if (buttonName == "up")
        SetValue(value - 1.0f);
    else if (buttonName == "down")
        SetValue(value + 1.0f);
}

void ScrollbarWidget::OnButtonHeld(const KString& buttonName)
{
    if (++held_count < kRepeatDelay)
        return;
    // Anything but "up" steps forward. The count restarts at 0, so unlike paging each further step
    // waits the full 25 calls.
    SetValue(buttonName == "up" ? value - 1.0f : value + 1.0f);
    held_count = 0;
}

}  // namespace Opal
