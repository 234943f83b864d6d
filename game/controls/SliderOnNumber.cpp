/*
 * Maps a slider's position to an integer through a table of segments, and back again. ParseDOM
 * fills the table, then Init finds the slider and label among the widget's parts, registers as the
 * slider's listener and resets the pop-up to closed. From then on a slider change recomputes the
 * number and redraws the label, so the number follows the slider and is not set directly by
 * NumberToPosition. Presses on the widget toggle the pop-up, while OnUpdate advances its
 * animation.
 */
#include "game/controls/SliderOnNumber.h"

#include <cstdlib>

#include "engine/system/StringUtils.h"
#include "game/controls/AttributeNames.h"
#include "game/controls/FindPart.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"

namespace {

// A segment with from equal to to still counts as 1 wide, so it keeps a share of the track and
// RangePositionOf never divides by zero.
int SegmentWidth(const RangeSegment& s)
{
    const int width = std::abs(s.to - s.from);
    return width == 0 ? 1 : width;
}

bool ShownAndHit(OpalAnimation::DisplayObject* part, int x, int y)
{
    return part != nullptr && part->GetMouseVisible() && part->IsVisibleInTree() && part->HitTest(x, y);
}

}  // namespace

std::vector<RangeSegment> ParseRangeTable(const std::string& text)
{
    std::vector<RangeSegment> table;
    float total = 0.0f;
    std::size_t start = 0;
    // At the last piece end is text.size(), so start becomes one more and the loop stops. A
    // trailing ";" gives one more empty piece, which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        const Opal::PointF point = OpalAnimation::DisplayObjectState::ParsePoint(piece);
        RangeSegment segment;
        segment.from = static_cast<int>(point.x);
        segment.to = static_cast<int>(point.y);
        // Positions are running sums until the loop below scales them: "0,10;10,40" has widths 10
        // and 30, sums 10 and 40, and final positions 0.25 and 1.
        total += static_cast<float>(SegmentWidth(segment));
        segment.position = total;
        table.push_back(segment);
    }
    for (RangeSegment& segment : table)
        segment.position /= total;
    return table;
}

// Finds the first segment that ends beyond the position and interpolates inside it. With
// "0,10;10,40", 0.625 falls in the second segment: (0.625 - 0.25) / 0.75 = 0.5, so the number is
// 30 * 0.5 + 10 = 25.
int RangeNumberAt(const std::vector<RangeSegment>& table, float position)
{
    if (table.empty())
        return 0;
    // The last segment is the default because no end lies beyond position 1; its fraction is then
    // 1, which gives its to value.
    std::size_t index = table.size() - 1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].position > position) {
            index = i;
            break;
        }
    }
    const RangeSegment& s = table[index];
    const float prev = index == 0 ? 0.0f : table[index - 1].position;
    const float share = s.position - prev;
    const float fraction = share > 0.0f ? (position - prev) / share : 0.0f;
    return static_cast<int>(static_cast<float>(s.to - s.from) * fraction + static_cast<float>(s.from));
}

// The added half keeps the result away from the slot's edge, where rounding could read back the
// number below. With "0,10;10,40", 4 gives 4.5 / 10 * 0.25 = 0.1125, which RangeNumberAt turns
// into 4.5 and cuts to 4. Both bounds are inclusive, so a number shared by two segments takes the
// first.
float RangePositionOf(const std::vector<RangeSegment>& table, int n)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        const RangeSegment& s = table[i];
        if (s.from <= n && n <= s.to) {
            const float prev = i == 0 ? 0.0f : table[i - 1].position;
            const float span = static_cast<float>(SegmentWidth(s));
            return (static_cast<float>(n - s.from) + 0.5f) / span * (s.position - prev) + prev;
        }
    }
    return 0.0f;
}

SliderOnNumber::SliderOnNumber() : m_pop(this)
{
    AddTypeName("SliderOnNumber");
}

// The slider and label pointers stay null until Init finds the copy's own parts. The pop-up is
// built with this, so its mouse events reach the copy and not the source.
SliderOnNumber::SliderOnNumber(const SliderOnNumber& other)
    : Opal::Widget(other),
      Opal::SliderListener(other),
      SliderPopUpOwner(other),
      m_number(other.m_number),
      m_transparentClick(other.m_transparentClick),
      m_pop(this, other.m_pop),
      m_range(other.m_range)
{}

void SliderOnNumber::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    ForEachAttribute(node, [this](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "range"))
            m_range = ParseRangeTable(a.AsString(KString()));
        else if (NameIs(name, "transparent_click"))
            m_transparentClick = a.AsBool(false);
    });
    // Without a "range" attribute the default segment 0 to 100 stands, and the number starts at 0.
    m_number = m_range.empty() ? 0 : m_range.front().from;
}

void SliderOnNumber::Init()
{
    Opal::Widget::Init();
    m_slider = FindPart<Opal::Slider>(this, "Slider");
    m_label = FindPart<OpalAnimation::Label>(this, "Label");
    if (m_slider != nullptr)
        m_slider->SetListener(this);
    ShowNumber();
    // Comes after the slider is found, since Reset must also make it mouse-invisible.
    m_pop.Reset(m_slider);
}

void SliderOnNumber::OnUpdate(float dt)
{
    Opal::Widget::OnUpdate(dt);
    m_pop.Update(dt, m_slider);
}

// An open slider may reach outside the widget's own bounds, so a point on it counts as a hit too.
bool SliderOnNumber::HitTest(int x, int y)
{
    return (GetMouseVisible() && IsVisibleInTree() && Opal::Widget::HitTest(x, y)) || ShownAndHit(m_slider, x, y);
}

void SliderOnNumber::ToScreen(int x, int y, int& sx, int& sy)
{
    const Opal::PointF screen = LocalToGlobal(Opal::PointF(static_cast<float>(x), static_cast<float>(y)));
    sx = static_cast<int>(screen.x);
    sy = static_cast<int>(screen.y);
}

void SliderOnNumber::MouseDown(int x, int y, int code, int clicks)
{
    // Presses with any other click count leave the pop-up as it is, but are still passed on below
    // when clicks are transparent.
    if (m_slider != nullptr && clicks == 1)
        m_pop.Toggle(m_slider);
    Opal::WidgetManager* manager = GetWidgetManager();
    if (!m_transparentClick || manager == nullptr)
        return;
    int sx = 0;
    int sy = 0;
    ToScreen(x, y, sx, sy);
    // End the press on this widget, then press again with this widget out
    // of the hit search, so the press lands on what lies below.
    manager->Events().MouseUp(sx, sy, code);
    SetMouseVisible(false);
    manager->Events().MouseDown(sx, sy, code);
    SetMouseVisible(true);
}

void SliderOnNumber::MouseUp(int x, int y, int code)
{
    Opal::WidgetManager* manager = GetWidgetManager();
    if (!m_transparentClick || manager == nullptr)
        return;
    int sx = 0;
    int sy = 0;
    ToScreen(x, y, sx, sy);
    SetMouseVisible(false);
    manager->Events().MouseUp(sx, sy, code);
    SetMouseVisible(true);
}

void SliderOnNumber::OnOpenMouseDown(int x, int y, int)
{
    // A press on the widget or its slider is left to the other handlers. Closing here as well
    // would let the Toggle in MouseDown open it again.
    if (mouse_over || HitTest(x, y))
        return;
    m_pop.Close(m_slider);
}

void SliderOnNumber::OnOpenMouseWheel(int)
{
    m_pop.Close(m_slider);
}

void SliderOnNumber::OnSliderChanged(Opal::Slider* slider, float value)
{
    // The null test matters when no slider was found: a null argument would then equal m_slider.
    if (slider != m_slider || slider == nullptr)
        return;
    m_number = RangeNumberAt(m_range, value);
    ShowNumber();
}

void SliderOnNumber::NumberToPosition(int n)
{
    // The number and label change through OnSliderChanged, called back by the slider. A number
    // outside the table sends the slider to position 0.
    if (m_slider != nullptr)
        m_slider->SetValue(RangePositionOf(m_range, n), true);
}

void SliderOnNumber::ShowNumber()
{
    if (m_label != nullptr)
        m_label->SetText(Opal::FormatString("%d", m_number).c_str());
}
