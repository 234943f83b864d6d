#pragma once

// "SliderOnNumber": a widget whose first Slider pops open on a single click
// and turns its position into an integer through a piecewise-linear range
// table; the first Label shows the number. A press elsewhere or a wheel turn
// closes it. With "transparent_click" a press and release also reach what
// lies below the widget.
//
// "range" lists segments "from,to" separated by ";" (empty pieces skipped).
// Each segment takes a share of the track proportional to |to - from| (at
// least 1), in order; positions past the end extrapolate the last segment.
// NumberToPosition puts the thumb in the middle of a number's slot, so the
// slider reads the same number back. A table with no segment reads 0.

#include <vector>

#include "game/controls/SliderPopUp.h"
#include "sources/opal/Animation/controls/Slider.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {
class Label;
}

struct RangeSegment {
    int from = 0;
    int to = 0;
    // The end of the segment on the track, 0..1, rising along the table.
    float position = 0.0f;
};

// The table of a "range" text; the shares are normalised so that the last
// position is 1.
std::vector<RangeSegment> ParseRangeTable(const std::string& text);
// The number at a slider position; 0 for an empty table.
int RangeNumberAt(const std::vector<RangeSegment>& table, float position);
// The position in the middle of n's slot; 0 when no segment holds n.
float RangePositionOf(const std::vector<RangeSegment>& table, int n);

class SliderOnNumber : public Opal::Widget, public Opal::SliderListener, private SliderPopUpOwner {
public:
    SliderOnNumber();
    SliderOnNumber(const SliderOnNumber& other);
    SliderOnNumber& operator=(const SliderOnNumber&) = delete;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "SliderOnNumber"; }
    bool HitTest(int x, int y) override;
    void Init() override;
    void MouseDown(int x, int y, int code, int clicks) override;
    using Opal::Widget::MouseDown;
    void MouseUp(int x, int y, int code) override;
    using Opal::Widget::MouseUp;

    void OnSliderChanged(Opal::Slider* slider, float value) override;

    // Sets the slider (with notification) to the middle of n's slot.
    void NumberToPosition(int n);
    int GetNumber() const { return m_number; }
    Opal::Slider* GetSlider() const { return m_slider; }
    const std::vector<RangeSegment>& GetRange() const { return m_range; }
    bool GetTransparentClick() const { return m_transparentClick; }
    const SliderPopUp& GetPopUp() const { return m_pop; }

private:
    void OnOpenMouseDown(int x, int y, int button) override;
    void OnOpenMouseWheel(int steps) override;
    void ShowNumber();
    // The local point on the screen, cut toward zero.
    void ToScreen(int x, int y, int& sx, int& sy);

    Opal::Slider* m_slider = nullptr;         // not owned
    OpalAnimation::Label* m_label = nullptr;  // not owned
    int m_number = 0;
    bool m_transparentClick = false;
    SliderPopUp m_pop;
    std::vector<RangeSegment> m_range{{0, 100, 1.0f}};
};

// Documents create SliderOnNumber by the name "SliderOnNumber".
static const OpalAnimation::CDisplayObjectConcreteCreator<SliderOnNumber> kSliderOnNumberCreator("SliderOnNumber", 0);
