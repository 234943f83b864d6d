#pragma once

// A scroll bar: a value between 0 and (maximum - page size), a thumb
// (tagged "thumb") whose length shows the page and whose place shows the
// value, optional arrow buttons named "up" and "down" that step by 1 (again
// every 25 ticks while held), and paging by a page when the track is
// pressed before or after the thumb (again 25 ticks after the press, then
// every 5 ticks, until the thumb reaches the pointer). A stretchable thumb
// (a Slice9 or FillRect) is sized to the page, never under 8 pixels; any
// other thumb keeps its size. Every value set is reported to the listener
// with the bar's name; a value clamped by Refresh is reported there too.
// When the thumb fills its track there is nothing to drag: positions map to
// the value 0. The listener is borrowed; a clone starts without one.
// Registered as "Scrollbar".

#include "sources/opal/Animation/controls/ButtonListener.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {

class ButtonWidget;

class ScrollListener {
public:
    virtual ~ScrollListener() = default;
    // Whenever the value is set or changes.
    virtual void OnScroll(const KString& name, float value) { (void)name, (void)value; }
    // The bar is pressed.
    virtual void OnScrollStart(const KString& name) { (void)name; }
};

class ScrollbarWidget : public Widget, public ButtonListener {
public:
    static constexpr float kMinThumbLength = 8.0f;
    static constexpr int kRepeatDelay = 25;
    static constexpr int kRepeatRestart = 20;

    explicit ScrollbarWidget(const KString& barName = "", ScrollListener* listener = nullptr);
    // Keeps value, maximum, page size, axis and auto-hide; links start empty.
    ScrollbarWidget(const ScrollbarWidget& other);

    // The display object's element (not "disabled"), "horiz", then Refresh.
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteOwnDOM(Opal::DOMWriter* writer) override;
    KString GetTypeName() const override { return "Scrollbar"; }
    bool HitTest(int x, int y) override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void OnChildrenChanged() override;
    void Tick() override;
    void MouseDown(int x, int y, int code, int clicks) override;
    using Widget::MouseDown;
    void MouseUp(int x, int y, int code) override;
    using Widget::MouseUp;
    void MouseDrag(int x, int y) override;

    virtual void SetAutoHide(bool flag);
    virtual void SetMaximum(float v);
    virtual void SetPageSize(float v);
    virtual void SetValue(float v);
    virtual float GetValue() const { return value; }
    // The display object's named values stay reachable.
    using OpalAnimation::DisplayObject::GetValue;
    virtual void SetHorizontal(bool flag) { horizontal = flag; }
    virtual float GetTrackLength();
    virtual float GetThumbLength();
    virtual float GetThumbPosition();
    virtual void SetThumbPosition(float position);
    virtual ScrollListener* GetListener() const { return scroll_listener; }
    virtual void SetListener(ScrollListener* listener) { scroll_listener = listener; }

    // Shows the end and tells the listener.
    void ScrollToMax();
    float GetMaximum() const { return maximum; }
    float GetPageSize() const { return page_size; }
    bool IsHorizontal() const { return horizontal; }
    int GetRepeatMode() const { return repeat_mode; }
    OpalAnimation::DisplayObject* GetThumb() const { return thumb; }

    // The arrow buttons.
    void OnButtonPressedByName(const KString& buttonName) override;
    void OnButtonHeld(const KString& buttonName) override;

private:
    // Clamps the value, enables or disables the bar and its arrows, places
    // and sizes the thumb.
    void Refresh();
    float AxisSize(const OpalAnimation::DisplayObject* object) const;
    float ArrowSize() const;
    int Axis(int x, int y) const { return horizontal ? x : y; }
    void SetShown(bool flag);
    void Notify();

    ButtonWidget* up_button = nullptr;
    ButtonWidget* down_button = nullptr;
    OpalAnimation::DisplayObject* thumb = nullptr;
    ScrollListener* scroll_listener = nullptr;
    float value = 0.0f;
    float maximum = 20.0f;
    float page_size = 3.5f;
    bool horizontal = false;
    bool auto_hide = false;
    int repeat_mode = 0;
    int repeat_count = 0;
    int held_count = 0;
    int last_x = 0;
    int last_y = 0;
    bool dragging = false;
    float thumb_start = 0.0f;
    int grab_x = 0;
    int grab_y = 0;
};

// Documents create ScrollbarWidget by the name "Scrollbar".
static const OpalAnimation::CDisplayObjectConcreteCreator<ScrollbarWidget> kScrollbarWidgetCreator("Scrollbar", 0);

}  // namespace Opal
