#pragma once

// A horizontal or vertical slider with a value from 0 to 1. Its look is
// made of optional descendants that it moves and sizes: a thumb (tagged
// "thumb", centred on the value point), a fill (tagged "fill", as long as
// the value) and the first "ProgressBar" (its fraction is the value). A
// press on the thumb grabs it where it was hit; a press on the track jumps
// the value under the pointer; the slider then keeps the pointer (its hit
// test stays true) until the release, which notifies once more with the
// final value. A slider of zero length keeps the value 0 under the pointer.
// The listener is borrowed; a clone starts without one. Registered as
// "Slider".

#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {
class Progressbar;
}

namespace Opal {

class Slider;

class SliderListener {
public:
    virtual ~SliderListener() = default;
    virtual void OnSliderChanged(Slider* slider, float value) { (void)slider, (void)value; }
    virtual void OnSliderChangedByName(const KString& name, float value) { (void)name, (void)value; }
};

class Slider : public Widget {
public:
    // The largest grab offset kept, in pixels.
    static constexpr float kMaxGrab = 1.0e9f;

    explicit Slider(const KString& sliderName = "", SliderListener* listener = nullptr);
    // Keeps the value and the axis; the part links start empty.
    Slider(const Slider& other);

    // The display object's element (not "disabled"), then "horiz".
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteOwnDOM(Opal::DOMWriter* writer) override;
    KString GetTypeName() const override { return "Slider"; }
    bool HitTest(int x, int y) override;
    // Finds the parts, then shows the value.
    void InitAll() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void MouseDown(int x, int y, int code, int clicks) override;
    using Widget::MouseDown;
    void MouseUp(int x, int y) override;
    using Widget::MouseUp;
    void MouseDrag(int x, int y) override;

    // Clamps to 0..1, notifies when asked, then places the parts.
    virtual void SetValue(float v, bool notify);
    virtual float GetValue() const { return value; }
    // The display object's named values stay reachable.
    using OpalAnimation::DisplayObject::GetValue;
    virtual SliderListener* GetListener() const { return slider_listener; }
    virtual void SetListener(SliderListener* listener) { slider_listener = listener; }

    bool IsHorizontal() const { return horizontal; }
    void SetHorizontal(bool flag) { horizontal = flag; }
    bool IsDragging() const { return dragging; }

private:
    float Length() const;
    float Axis(int x, int y) const { return static_cast<float>(horizontal ? x : y); }
    float ThumbLength() const;
    // The value at an axis coordinate; 0 on a slider of no length.
    float ValueAt(float coordinate) const;

    SliderListener* slider_listener = nullptr;
    float value = 0.0f;
    bool dragging = false;
    int grab_x = 0;
    int grab_y = 0;
    OpalAnimation::DisplayObject* thumb = nullptr;
    OpalAnimation::Progressbar* progress_bar = nullptr;
    OpalAnimation::DisplayObject* fill = nullptr;
    bool horizontal = true;
};

// Documents create Slider by the name "Slider".
static const OpalAnimation::CDisplayObjectConcreteCreator<Slider> kSliderCreator("Slider", 0);

}  // namespace Opal
