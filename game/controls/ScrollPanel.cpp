/*
 * Turns drags and wheel steps into one vertical offset and shifts the ordinary children by each
 * change of it. The offset is 0 with the content at its top and goes negative as the content moves
 * up. The children carry the offset in their own y, so m_scroll.current and their positions must
 * change together. A drag changes both at once inside the event, while a wheel turn only sets a
 * target that OnUpdate then follows.
 */
#include "game/controls/ScrollPanel.h"

#include <algorithm>

#include "game/controls/AttributeNames.h"
#include "game/controls/ClampedInt.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/shell/EventListener.h"

// The panel's ears for the application's pointer events; kept apart from the
// widget operations of the same names.
class ScrollPanel::Events : public Opal::EventListener {
public:
    explicit Events(ScrollPanel& panel) : Opal::EventListener(0), m_panel(panel) {}
    void MouseDown(int x, int y, int button) override
    {
        (void)button;
        m_panel.OnAppMouseDown(x, y);
    }
    void MouseMove(int x, int y) override { m_panel.OnAppMouseMove(x, y); }
    void MouseUp(int x, int y, int button) override
    {
        (void)x, (void)y, (void)button;
        m_panel.OnAppMouseUp();
    }
    void MouseWheel(int steps) override { m_panel.OnAppMouseWheel(steps); }

private:
    // The panel owns this listener through m_events, so the reference stays valid for the
    // listener's whole life.
    ScrollPanel& m_panel;
};

ScrollPanel::ScrollPanel() : m_events(std::make_unique<Events>(*this))
{
    AddTypeName("ScrollPanel");
    SetLayout("width=parent.width,height=parent.height");
    SetClipChildren(true);
}

// A listener is tied to one panel by reference, so the copy makes its own; a shared one would
// scroll the source.
ScrollPanel::ScrollPanel(const ScrollPanel& other)
    : Opal::Widget(other),
      m_events(std::make_unique<Events>(*this)),
      m_scroll(other.m_scroll),
      m_scrollStep(other.m_scrollStep),
      m_wheelTime(other.m_wheelTime)
{}

// Defaulted here, where Events is a complete type, because unique_ptr needs that to delete it.
ScrollPanel::~ScrollPanel() = default;

void ScrollPanel::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Opal::Widget::OnCloned(source);
    m_dragging = false;
    m_top = nullptr;
    m_bottom = nullptr;
}

void ScrollPanel::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "scroll_step"))
            m_scrollStep = a.AsInt(m_scrollStep);
    });
    OpalAnimation::DisplayObject::ParseDOM(node, library);
}

void ScrollPanel::Init()
{
    Opal::Widget::Init();
    m_events->AddEventFlags(Opal::EventListener::kMouseEvents);
    // The decorators must be known before the limits are taken: IsDecorator compares against these
    // pointers, and an unknown decorator would count as content.
    m_top = FindChild("ScrollDecoratorTop");
    m_bottom = FindChild("ScrollDecoratorBottom");
    UpdateScrollLimits();
}

void ScrollPanel::EvaluateLayout(bool recursive)
{
    Opal::Widget::EvaluateLayout(recursive);
    UpdateScrollLimits();
}

// A child's y already includes the offset, so the offset is taken out again. In a panel 300 high
// and scrolled to -100, a child whose bottom stands at 400 reaches 500 unscrolled, which makes the
// lower limit -200. Only the limits change here; no child moves.
void ScrollPanel::UpdateScrollLimits()
{
    // The content's bottom as it stands unscrolled.
    int64_t contentBottom = 0;
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        const OpalAnimation::DisplayObject* child = GetChildAt(i);
        if (child != nullptr && !IsDecorator(child))
            contentBottom = std::max<int64_t>(
                contentBottom, static_cast<int64_t>(ClampedInt(child->GetY() + child->GetHeight())) - m_scroll.current);
    }
    const int64_t span = static_cast<int64_t>(ClampedInt(GetHeight())) - contentBottom;
    m_scroll.upperLimit = 0;
    m_scroll.lowerLimit = span < 1 ? EasedInt::Bounded(span) : 0;
}

bool ScrollPanel::IsPointerOver()
{
    if (mouse_over)
        return true;
    const Opal::WidgetManager* manager = GetWidgetManager();
    return manager != nullptr &&
           OpalAnimation::DisplayObject::HitTest(manager->GetLastMouseX(), manager->GetLastMouseY());
}

void ScrollPanel::OnAppMouseDown(int x, int y)
{
    m_dragging = false;
    if (!IsPointerOver())
        return;
    m_lastX = x;
    m_lastY = y;
    m_dragging = true;
}

void ScrollPanel::OnAppMouseMove(int x, int y)
{
    if (!m_dragging)
        return;
    // Leaving the panel ends the drag. Coming back with the button still held does not resume it,
    // since only a new press sets m_dragging.
    if (!IsPointerOver()) {
        m_dragging = false;
        return;
    }
    if (y == m_lastY)
        return;
    const int old = m_scroll.current;
    m_scroll.target = EasedInt::Bounded(static_cast<int64_t>(old) + (static_cast<int64_t>(y) - m_lastY));
    m_scroll.Finish();
    // The children get the change the offset really made, not the pointer's distance, so both stay
    // in step when the offset moves less than asked.
    MoveChildren(m_scroll.current - old);
    m_lastX = x;
    m_lastY = y;
}

void ScrollPanel::OnAppMouseUp()
{
    m_dragging = false;
}

void ScrollPanel::OnAppMouseWheel(int steps)
{
    if (!IsPointerOver())
        return;
    // Three steps of 50 give 150. The product is taken in 64 bits, and half the int range leaves
    // room for adding it to the target below.
    const int by =
        static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(steps) * m_scrollStep, INT32_MIN / 2, INT32_MAX / 2));
    // A further turn the same way adds to the target, so with 30 still to go a step of 50 leaves
    // 80, limits aside. At rest or on a reversal the movement starts afresh from the current
    // offset.
    if (m_scroll.finished != 0 || !m_scroll.IsMovingToward(steps)) {
        m_scroll.Start(m_scroll.current, by, m_wheelTime);
    } else {
        m_scroll.SetTarget(m_scroll.target + by);
        m_scroll.Extend(m_wheelTime);
    }
}

void ScrollPanel::MoveChildren(int by)
{
    if (by == 0)
        return;
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        OpalAnimation::DisplayObject* child = GetChildAt(i);
        if (child != nullptr && !IsDecorator(child))
            child->SetY(child->GetY() + static_cast<float>(by));
    }
    if (Opal::WidgetManager* manager = GetWidgetManager())
        manager->RehupMouse();
}

void ScrollPanel::OnUpdate(float dt)
{
    Opal::Widget::OnUpdate(dt);
    const int old = m_scroll.current;
    m_scroll.Advance(dt);
    if (m_scroll.Step())
        MoveChildren(m_scroll.current - old);
    // Runs on every update, even without a step, because a drag changes the offset between
    // updates.
    PlaceDecorators();
}

void ScrollPanel::PlaceDecorators()
{
    const float offset = static_cast<float>(m_scroll.current);
    if (m_top != nullptr) {
        const float h = m_top->GetHeight();
        // For a decorator 40 high, offset -40 gives alpha 0, -60 gives 0.5 and -80 gives 1. A
        // height of 0 would divide by zero, so it hides the decorator instead.
        m_top->SetAlpha(h > 0.0f ? std::clamp((-h - offset) / h, 0.0f, 1.0f) : 0.0f);
        m_top->SetY(0.0f);
    }
    if (m_bottom != nullptr) {
        const float h = m_bottom->GetHeight();
        // The distance left to the end: with a lower limit of -200, offset -140 leaves 60, which
        // for a height of 40 gives alpha 0.5.
        const float fromEnd = offset - static_cast<float>(m_scroll.lowerLimit);
        m_bottom->SetAlpha(h > 0.0f ? std::clamp((fromEnd - h) / h, 0.0f, 1.0f) : 0.0f);
        m_bottom->SetY(GetHeight() - h);
    }
}
