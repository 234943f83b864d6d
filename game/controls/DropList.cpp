/*
 * Folds child objects out of a head button and back into it. Init records the children and their
 * home positions, Open and Close only set the direction and flags, and OnUpdate moves m_openness
 * between 0 and 1 and places the entries from it. A click on the head also turns mouse events on
 * or off, so that a press elsewhere can close an open list. OnChildrenChanged drops records of
 * children that have left, since the other methods use the stored pointers unchecked.
 */
#include "game/controls/DropList.h"

#include <algorithm>

#include "sources/opal/Animation/controls/ButtonWidget.h"

namespace {

// The standard back-out easing (overshoot 1.70158).
float BackOut(float t)
{
    // Gives 0 at 0 and 1 at 1 but goes above 1 in between: at 0.5, u is -0.5 and the result is
    // about 1.088, so entries swing past their home and return.
    constexpr float kOvershoot = 1.70158f;
    const float u = t - 1.0f;
    return u * u * ((kOvershoot + 1.0f) * u + kOvershoot) + 1.0f;
}

}  // namespace

DropList::DropList() : Opal::EventListener(0) {}

// The items are left out because they point to the source's children; Init collects the copy's
// own.
DropList::DropList(const DropList& other)
    : OpalAnimation::DisplayObject(other),
      Opal::ButtonListener(other),
      Opal::EventListener(0),
      m_closing(other.m_closing),
      m_animating(false),
      m_openness(other.m_openness),
      m_duration(other.m_duration)
{}

DropList::~DropList()
{
    // The head may outlive the list (taken out of it first).
    if (!m_items.empty())
        if (auto* head = dynamic_cast<Opal::ButtonWidget*>(m_items.front().object))
            if (head->GetListener() == this)
                head->SetListener(nullptr);
}

void DropList::OnCloned(const OpalAnimation::DisplayObject* source)
{
    OpalAnimation::DisplayObject::OnCloned(source);
    m_listener = nullptr;
    m_items.clear();
    m_subscribed = false;
    EnableEvents(true);
}

void DropList::Init()
{
    OpalAnimation::DisplayObject::Init();
    m_closing = false;
    m_animating = false;
    m_openness = 1.0f;
    m_duration = 0.3f;
    m_items.clear();
    const std::size_t count = GetChildCount();
    for (std::size_t i = 0; i < count; ++i) {
        OpalAnimation::DisplayObject* child = GetChildAt(i);
        if (child == nullptr)
            continue;
        // Init must run while the children stand where the layout put them, since the position
        // read here is where opening brings them.
        const Opal::PointF home = child->GetPosition(false);
        m_items.push_back(Item{child, home.x, home.y});
    }
    // The last child becomes the head: children A, B, C are stored as C, B, A. Loops over the
    // entries therefore start at 1.
    std::reverse(m_items.begin(), m_items.end());
    if (!m_items.empty())
        if (auto* head = dynamic_cast<Opal::ButtonWidget*>(m_items.front().object))
            head->SetListener(this);
    m_openness = 0.0f;
    SetEntriesMouseVisible(false);
    m_closing = true;
    // The list starts shut, and this flag makes the next OnUpdate lay the entries on the head and
    // report OnClosed.
    m_animating = true;
}

void DropList::OnChildrenChanged()
{
    OpalAnimation::DisplayObject::OnChildrenChanged();
    const auto isChild = [this](const OpalAnimation::DisplayObject* object) {
        for (std::size_t i = 0; i < GetChildCount(); ++i)
            if (GetChildAt(i) == object)
                return true;
        return false;
    };
    // Entries are placed relative to the head, so losing it drops all the records, while a lost
    // entry drops just its own. Children added after Init are not picked up here.
    if (!m_items.empty() && !isChild(m_items.front().object)) {
        if (auto* head = dynamic_cast<Opal::ButtonWidget*>(m_items.front().object))
            if (head->GetListener() == this)
                head->SetListener(nullptr);
        m_items.clear();
        return;
    }
    m_items.erase(
        std::remove_if(m_items.begin(), m_items.end(), [&](const Item& item) { return !isChild(item.object); }),
        m_items.end());
}

void DropList::SetEntriesMouseVisible(bool flag)
{
    for (std::size_t i = 1; i < m_items.size(); ++i)
        m_items[i].object->SetMouseVisible(flag);
}

void DropList::Subscribe(bool on)
{
    if (on)
        AddEventFlags(kMouseEvents);
    else
        RemoveEventFlags(kMouseEvents);
    m_subscribed = on;
}

void DropList::Open(bool animated)
{
    // Without animation only the openness jumps; the entries are still placed, and the listener
    // told, in the next OnUpdate.
    if (!animated)
        m_openness = 1.0f;
    SetEntriesMouseVisible(true);
    m_closing = false;
    m_animating = true;
}

void DropList::Close(bool animated)
{
    if (!animated)
        m_openness = 0.0f;
    // Entries stop taking the mouse as soon as the fold begins, not when it ends.
    SetEntriesMouseVisible(false);
    m_closing = true;
    m_animating = true;
}

void DropList::OnButtonClicked(Opal::ButtonWidget* button)
{
    if (m_items.empty() || button != m_items.front().object)
        return;
    // m_closing is the current direction, so a click halfway turns the movement round from the
    // openness reached.
    if (m_closing)
        Open(true);
    else
        Close(true);
    Subscribe(!m_closing);
}

void DropList::MouseDown(int x, int y, int button)
{
    (void)button;
    // A press on the head must not close the list here, or the click that follows would find it
    // closing and open it again.
    if (HitTest(x, y))
        return;
    Close(true);
    Subscribe(false);
}

bool DropList::HitTest(int x, int y)
{
    for (const Item& item : m_items)
        if (item.object->GetMouseVisible() && item.object->HitTest(x, y))
            return true;
    return false;
}

void DropList::SetPosition(const Opal::PointF& point, bool global)
{
    OpalAnimation::DisplayObject::SetPosition(point, global);
    // A move always folds the list. Even one already shut is animated for one update, which brings
    // its entries to the head and reports OnClosed again.
    SetEntriesMouseVisible(false);
    m_closing = true;
    m_animating = true;
}

void DropList::OnUpdate(float dt)
{
    OpalAnimation::DisplayObject::OnUpdate(dt);
    if (!m_animating)
        return;
    // With 0.3 s and a dt of 0.03 each update moves a tenth of the way; a duration of 0 gets there
    // in one.
    const float step = m_duration > 0.0f ? dt / m_duration : 1.0f;
    if (m_closing && m_openness > 0.0f)
        m_openness -= step;
    else if (!m_closing && m_openness < 1.0f)
        m_openness += step;
    // Sums of frame steps miss the ends by rounding: snap onto them.
    constexpr float kSnap = 1e-5f;
    // Also limits overshoot to 0 and 1, which the exact comparisons below depend on.
    m_openness = m_openness > 1.0f - kSnap ? 1.0f : (m_openness < kSnap ? 0.0f : m_openness);
    const float eased = BackOut(m_openness);
    if (!m_items.empty()) {
        // Read at each update, so the entries follow a head that moves. With the head at y 100, a
        // home of 20 and openness 0.5, an entry stands at about 13.
        const Opal::PointF head = m_items.front().object->GetPosition(false);
        for (std::size_t i = 1; i < m_items.size(); ++i) {
            Item& item = m_items[i];
            item.object->SetPosition(
                Opal::PointF(head.x + (item.homeX - head.x) * eased, head.y + (item.homeY - head.y) * eased), false);
            // Alpha takes the plain openness because the eased value exceeds 1.
            item.object->SetAlpha(m_openness);
        }
    }
    if (m_openness == 1.0f || m_openness == 0.0f) {
        // Cleared before the callbacks, so a listener that calls Open or Close from one starts a
        // new run that is not cancelled here.
        m_animating = false;
        if (m_listener != nullptr) {
            if (m_openness == 1.0f)
                m_listener->OnOpened();
            else
                m_listener->OnClosed();
        }
    }
}
