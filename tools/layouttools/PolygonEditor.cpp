/*
 * Edits a list of polygons over another display object and keeps their points in that object's
 * local coordinates. Switching on goes through SetPaused to AttachToTarget, which lays the widget
 * over the target and records the scale and position that zooming and resetting start from.
 * PointerPosition converts the mouse before Press, MouseDrag and MouseMove act on the points.
 * These handlers share m_current, m_grabbedPoint, m_grabbedEdge and m_hovered, list indices in
 * which -1 means none. Finishing a polygon clears m_current, and only then can MouseMove find a
 * hovered polygon to copy.
 */
#include "tools/layouttools/PolygonEditor.h"

#include <algorithm>
#include <cstdio>

#include "engine/system/VeltraAssert.h"
#include "engine/window/KWindowEvent.h"
#include "sources/opal/Animation/curves/NaturalCubicSpline.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "tools/layouttools/AttributeReading.h"
#include "tools/layouttools/Clipboard.h"

namespace {

float Dot(const Opal::Vector2& a, const Opal::Vector2& b)
{
    return a.x * b.x + a.y * b.y;
}

Opal::Vector2 Minus(const Opal::Vector2& a, const Opal::Vector2& b)
{
    return Opal::Vector2(a.x - b.x, a.y - b.y);
}

// The right and bottom borders are outside, so a box at 10 with width 5 holds 10 but not 15.
bool BoundsHold(const Opal::RectF& b, const Opal::Vector2& p)
{
    return p.x >= b.x && p.x < b.x + b.width && p.y >= b.y && p.y < b.y + b.height;
}

}  // namespace

PolygonEditorWidget::PolygonEditorWidget() : m_keys(std::make_unique<Keys>(this))
{
    AddTypeName(kTypeName);
    Reset();
}

// The listener is made anew because it points back at its owner; a shared one would send keys to
// the other widget. The target pointers are copied as they are and still lead to the other
// widget's target until Init finds the name below this widget's own parent.
PolygonEditorWidget::PolygonEditorWidget(const PolygonEditorWidget& other)
    : Opal::Widget(other),
      m_editTarget(other.m_editTarget),
      m_namedTarget(other.m_namedTarget),
      m_targetName(other.m_targetName),
      m_savedScale(other.m_savedScale),
      m_savedPosition(other.m_savedPosition),
      m_attached(other.m_attached),
      m_polygons(other.m_polygons),
      m_current(other.m_current),
      m_grabbedPoint(other.m_grabbedPoint),
      m_grabbedEdge(other.m_grabbedEdge),
      m_hovered(other.m_hovered),
      m_grabOffset(other.m_grabOffset),
      m_zoom(other.m_zoom),
      m_panAnchor(other.m_panAnchor),
      m_keys(std::make_unique<Keys>(this))
{}

// Defined here because the header only forward-declares NaturalCubicSpline, and unique_ptr needs
// the complete type to delete it.
PolygonEditorWidget::~PolygonEditorWidget() = default;

void PolygonEditorWidget::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Opal::Widget::ParseDOM(node, library);
    // Cleared first, so an element without a "target" keeps no name from an earlier parse.
    m_targetName.clear();
    ForEachAttributeOf(node, [this](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (AttributeIs(name, "target"))
            m_targetName = a.GetValue().c_str();
    });
}

void PolygonEditorWidget::Init()
{
    Opal::Widget::Init();
    if (m_targetName.empty() || GetParent() == nullptr)
        return;
    m_namedTarget = GetParent()->FindChild(m_targetName);
    // The named target is kept beside the edited one because SetPaused may exchange the edited one
    // for a tagged descendant and needs the named one to start from again.
    m_editTarget = m_namedTarget;
    if (m_editTarget != nullptr)
        AttachToTarget();
    else
        Reset();
}

void PolygonEditorWidget::EvaluateLayout(bool recursive)
{
    Opal::Widget::EvaluateLayout(recursive);
    // Attaching records the target's present scale and position as the ones to go back to. During
    // editing these may be zoomed or panned, so it is done only while paused.
    if (m_attached && IsPaused())
        AttachToTarget();
}

void PolygonEditorWidget::Reset()
{
    SetX(0.0f);
    SetY(0.0f);
    SetWidth(0.0f);
    SetHeight(0.0f);
    // Calls the base class directly, since the override would set m_editTarget back to the named
    // target before the restore below has used it.
    Opal::Widget::SetPaused(true);
    m_current = m_grabbedPoint = m_grabbedEdge = m_hovered = -1;
    SetAllowMouse(false);
    m_zoom = 1.0f;
    // Must run before the lines below, which clear the pointer and the saved values it needs.
    if (m_attached && m_editTarget != nullptr) {
        m_editTarget->SetScaleX(m_savedScale.x);
        m_editTarget->SetScaleY(m_savedScale.y);
        m_editTarget->SetPosition(m_savedPosition, true);
    }
    m_attached = false;
    m_editTarget = nullptr;
    m_namedTarget = nullptr;
    m_savedScale = Opal::Vector2(1.0f, 1.0f);
    m_savedPosition = Opal::Vector2(0.0f, 0.0f);
    m_polygons.clear();
    m_spline.reset();
}

void PolygonEditorWidget::SetPaused(bool paused)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the polygon editor runs on the update thread only");
    Opal::Widget::SetPaused(paused);
    // Each switch starts from the named target, so the search for a tagged descendant never begins
    // inside the one found last time.
    m_editTarget = m_namedTarget;
    if (!paused && m_namedTarget != nullptr) {
        if (OpalAnimation::DisplayObject* tagged = m_namedTarget->FindChildByTag(kTypeName))
            m_editTarget = tagged;
        AttachToTarget();
    }
}

void PolygonEditorWidget::AttachToTarget()
{
    if (m_editTarget == nullptr)
        return;
    // Takes two opposite corners of the target through global into the parent's coordinates.
    // Corners that arrive at (50, 40) and (250, 140) give a widget at (50, 40), 200 wide and 100
    // high. Without a parent the global values are used.
    const Opal::PointF a0 = m_editTarget->LocalToGlobal(Opal::PointF(0.0f, 0.0f));
    const Opal::PointF b0 =
        m_editTarget->LocalToGlobal(Opal::PointF(m_editTarget->GetWidth(), m_editTarget->GetHeight()));
    OpalAnimation::DisplayObject* parent = GetParent();
    const Opal::PointF a = parent != nullptr ? parent->GlobalToLocal(a0) : a0;
    const Opal::PointF b = parent != nullptr ? parent->GlobalToLocal(b0) : b0;
    SetX(a.x);
    SetY(a.y);
    SetWidth(b.x - a.x);
    SetHeight(b.y - a.y);
    // Zoom factors are relative to this scale, so zoom 1 means the target as it was when attached.
    m_savedScale = Opal::Vector2(m_editTarget->GetScaleX(), m_editTarget->GetScaleY());
    m_savedPosition = m_editTarget->GetPosition(true);
    m_attached = true;
}

void PolygonEditorWidget::KeyUp(int keyCode)
{
    if (IsDisabled())
        return;
    if (keyCode == K_VK_F1 + 6) {
        SetPaused(!IsPaused());
        // With no target the widget has no width, as Reset left it, so switching on is taken back
        // here. The base call avoids attaching a second time.
        if (GetWidth() < 0.01f)
            Opal::Widget::SetPaused(true);
        SetAllowMouse(IsActive());
        if (IsActive())
            SetZoom(1.0f);
        return;
    }
    if (!IsActive())
        return;
    // Letter keys are reached by their distance from K_VK_A, which relies on the letter codes
    // following one another in alphabetical order.
    if (keyCode == K_VK_A + ('R' - 'A')) {
        m_zoom = 1.0f;
        if (m_editTarget != nullptr) {
            m_editTarget->SetScaleX(m_savedScale.x);
            m_editTarget->SetScaleY(m_savedScale.y);
            m_editTarget->SetPosition(m_savedPosition, true);
        }
    } else if (keyCode == K_VK_A + ('S' - 'A')) {
        if (m_hovered >= 0)
            CopyPolygonToClipboard(m_hovered);
    } else if (keyCode == K_VK_A + ('L' - 'A')) {
        // The spline is a snapshot: points moved afterwards don't change it, and it stays on view
        // until L builds another or Reset drops it. Coordinates lose their fraction, so 10.7
        // becomes 10.
        if (m_current >= 0 && m_current < int(m_polygons.size())) {
            m_spline = std::make_unique<NaturalCubicSpline>();
            m_spline->SetSamplesPerSegment(5);
            std::vector<SplinePoint> points;
            for (const Opal::Vector2& p : m_polygons[size_t(m_current)].points)
                points.push_back(SplinePoint{int(p.x), int(p.y)});
            m_spline->AddPoints(points);
        }
    }
}

float PolygonEditorWidget::NextZoom(float zoom, int steps)
{
    // Each wheel step is worth 0.1: three steps up from 1.0 give 1.3, while three steps down from
    // 0.2 would give -0.1 and stop at kMinZoom.
    const float next = zoom + float(steps) * 0.1f;
    return next > kMinZoom ? next : kMinZoom;
}

void PolygonEditorWidget::SetZoom(float zoom)
{
    Opal::WidgetManager* manager = GetWidgetManager();
    if (m_editTarget != nullptr && manager != nullptr) {
        // Keeps the spot under the pointer in place: its local position is taken before scaling,
        // its new global position after, and the target is moved back by the difference. If the
        // pointer is at x 100 and the spot lands at 120, the target moves by -20.
        const Opal::PointF m(float(manager->GetLastMouseX()), float(manager->GetLastMouseY()));
        const Opal::PointF local = m_editTarget->GlobalToLocal(m);
        // Scales from the saved scale rather than the present one, so repeated wheel turns don't
        // multiply up.
        m_editTarget->SetScaleX(m_savedScale.x * zoom);
        m_editTarget->SetScaleY(m_savedScale.y * zoom);
        const Opal::PointF g = m_editTarget->LocalToGlobal(local);
        const Opal::PointF p = m_editTarget->GetPosition(false);
        m_editTarget->SetPosition(Opal::PointF(p.x + m.x - g.x, p.y + m.y - g.y), false);
    }
    m_zoom = zoom;
}

void PolygonEditorWidget::MouseWheel(int steps)
{
    if (IsActive())
        SetZoom(NextZoom(m_zoom, steps));
}

Opal::Vector2 PolygonEditorWidget::PointerPosition(int x, int y)
{
    Opal::WidgetManager* manager = GetWidgetManager();
    // The arguments serve only as a fallback when there is no target or manager; otherwise the
    // manager's last mouse position is used.
    if (m_editTarget == nullptr || manager == nullptr)
        return Opal::Vector2(float(x), float(y));
    return m_editTarget->GlobalToLocal(Opal::PointF(float(manager->GetLastMouseX()), float(manager->GetLastMouseY())));
}

bool PolygonEditorWidget::FindPointNear(const Opal::Vector2& p, int& polygon, int& point)
{
    for (size_t i = 0; i < m_polygons.size(); ++i)
        for (size_t k = 0; k < m_polygons[i].points.size(); ++k) {
            const Opal::Vector2 d = Minus(m_polygons[i].points[k], p);
            // Compares squares to save a root; a point 6 and 8 units away gives 100 and still
            // counts. The first match in list order wins, even if a later point is closer.
            if (Dot(d, d) <= kNear * kNear) {
                polygon = int(i);
                point = int(k);
                m_current = polygon;
                return true;
            }
        }
    return false;
}

bool PolygonEditorWidget::FindEdgeNear(const Opal::Vector2& p, int& polygon, int& edge)
{
    for (size_t i = 0; i < m_polygons.size(); ++i) {
        const std::vector<Opal::Vector2>& pts = m_polygons[i].points;
        const size_t n = pts.size();
        for (size_t k = 0; k < n; ++k) {
            const Opal::Vector2& a = pts[k];
            // Adding n - 1 before the remainder makes edge 0 of a four-point polygon run to point
            // 3 without going below zero.
            const Opal::Vector2 d = Minus(pts[(k + n - 1) % n], a);
            const float length = Dot(d, d);
            // Skips edges without length, such as that of a one-point polygon or between repeated
            // points, which would divide by zero below.
            if (length <= 0.001f)
                continue;
            // t tells how far along the edge the foot of the perpendicular lies. From a = (0, 0)
            // to (100, 0), the pointer (30, 8) gives t = 0.3, foot (30, 0) and distance 8, a hit.
            // Feet at or beyond the ends are refused.
            const float t = Dot(Minus(p, a), d) / length;
            if (t <= 0.0f || t >= 1.0f)
                continue;
            const Opal::Vector2 off = Minus(p, Opal::Vector2(a.x + t * d.x, a.y + t * d.y));
            if (Dot(off, off) <= kNear * kNear) {
                polygon = int(i);
                edge = int(k);
                m_current = polygon;
                return true;
            }
        }
    }
    return false;
}

void PolygonEditorWidget::MouseDown(int x, int y, int code, int clicks)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the polygon editor runs on the update thread only");
    if (IsActive())
        Press(PointerPosition(x, y), code, clicks);
}

void PolygonEditorWidget::Press(const Opal::Vector2& p, int code, int clicks)
{
    m_grabbedPoint = m_grabbedEdge = -1;
    int polygon = -1;
    int index = -1;
    // Points are tried before edges, so a press near a corner takes the corner. A hit also changes
    // m_current, so later presses on empty space extend that polygon.
    if (FindPointNear(p, polygon, index)) {
        std::vector<Opal::Vector2>& pts = m_polygons[size_t(polygon)].points;
        if (code == -1) {
            pts.erase(pts.begin() + index);
            // Removing the polygon shifts the indices after it, so the stored ones are dropped.
            if (pts.empty()) {
                m_polygons.erase(m_polygons.begin() + polygon);
                m_current = -1;
                m_hovered = -1;
            }
        } else {
            m_grabbedPoint = index;
            // Keeps the distance between pointer and point so that the point doesn't jump when
            // dragged: grabbed at (13, 12), a point at (10, 10) follows a pointer at (20, 20) to
            // (17, 18).
            m_grabOffset = Minus(p, pts[size_t(index)]);
        }
        return;
    }
    if (FindEdgeNear(p, polygon, index)) {
        std::vector<Opal::Vector2>& pts = m_polygons[size_t(polygon)].points;
        if (clicks == 2) {
            // Inserting at the edge's own index puts the new point between its two ends. For edge
            // 0 it becomes the first point, which lies between the last and the old first one on
            // the closed outline.
            pts.insert(pts.begin() + index, p);
        } else {
            m_grabbedEdge = index;
            // For an edge this holds the last pointer position, not an offset as it does for a
            // point.
            m_grabOffset = p;
        }
        return;
    }
    if (m_current < 0) {
        // Starting a polygon takes a double click; once one is current, a single click adds a
        // point.
        if (code == 1 && clicks == 2) {
            Opal::Polygon fresh;
            fresh.points.push_back(p);
            m_polygons.push_back(fresh);
            m_current = int(m_polygons.size()) - 1;
        } else if (code == -1 && m_hovered >= 0) {
            CopyPolygonToClipboard(m_hovered);
        } else if (code == 3) {
            m_panAnchor = p;
        }
        return;
    }
    if (code == 1) {
        m_polygons[size_t(m_current)].points.push_back(p);
    } else if (code == -1 || code == 3) {
        // Finishing refreshes the values derived from the points; hovering and the copied text
        // read the bounds.
        Opal::Polygon& done = m_polygons[size_t(m_current)];
        (void)done.ComputeArea();
        (void)done.ComputeBounds();
        (void)done.ComputeCentroid();
        m_current = -1;
    }
}

void PolygonEditorWidget::MouseDrag(int x, int y)
{
    if (!IsActive())
        return;
    const Opal::Vector2 p = PointerPosition(x, y);
    if (m_current >= 0 && m_current < int(m_polygons.size())) {
        std::vector<Opal::Vector2>& pts = m_polygons[size_t(m_current)].points;
        if (m_grabbedPoint >= 0 && m_grabbedPoint < int(pts.size())) {
            pts[size_t(m_grabbedPoint)] = Minus(p, m_grabOffset);
        } else if (m_grabbedEdge >= 0 && m_grabbedEdge < int(pts.size())) {
            const Opal::Vector2 d = Minus(p, m_grabOffset);
            // Moves both ends of the edge by the same step, so its length and direction stay the
            // same.
            for (size_t k : {size_t(m_grabbedEdge), (size_t(m_grabbedEdge) + pts.size() - 1) % pts.size()}) {
                pts[k].x += d.x;
                pts[k].y += d.y;
            }
            // The next drag event then adds only the movement since this one.
            m_grabOffset = p;
        }
        // Leaves even when nothing is grabbed, so the view can't be panned while a polygon is
        // current.
        return;
    }
    Opal::WidgetManager* manager = GetWidgetManager();
    if (manager != nullptr && (manager->GetButtonsDown() & 4) != 0)
        Pan(p);
}

void PolygonEditorWidget::Pan(const Opal::Vector2& p)
{
    if (m_editTarget == nullptr)
        return;
    // The pointer movement is in local units, which the zoom stretches, so 5 units at zoom 2 move
    // the target by 10.
    const Opal::PointF at = m_editTarget->GetPosition(false);
    m_editTarget->SetPosition(
        Opal::PointF(at.x + m_zoom * (p.x - m_panAnchor.x), at.y + m_zoom * (p.y - m_panAnchor.y)), false);
    m_panAnchor = p;
}

void PolygonEditorWidget::MouseUp(int, int)
{
    // m_current stays, so the polygon can still be extended after the button is released.
    m_grabbedPoint = m_grabbedEdge = -1;
}

void PolygonEditorWidget::MouseMove(int x, int y)
{
    if (!IsActive())
        return;
    const Opal::Vector2 p = PointerPosition(x, y);
    m_hovered = -1;
    if (m_current >= 0)
        return;
    // Runs backwards because Draw paints later polygons over earlier ones, so the topmost is found
    // first. Counting from size down to 1 keeps the unsigned index from wrapping.
    for (size_t i = m_polygons.size(); i > 0; --i) {
        const Opal::Polygon& polygon = m_polygons[i - 1];
        if (BoundsHold(polygon.bounds, p) && polygon.ContainsPoint(p)) {
            m_hovered = int(i - 1);
            return;
        }
    }
}

void PolygonEditorWidget::AddedToManager(Opal::WidgetManager* manager)
{
    Opal::Widget::AddedToManager(manager);
    m_keys->AddEventFlags(Opal::EventListener::kKeyEvents);
}

void PolygonEditorWidget::RemovedFromManager(Opal::WidgetManager* manager)
{
    // Stops the listener before the base class lets go of the manager, the reverse of the order in
    // AddedToManager.
    m_keys->RemoveEventFlags(Opal::EventListener::kKeyEvents);
    Opal::Widget::RemovedFromManager(manager);
}

std::string PolygonEditorWidget::FormatSolidPolygon(const Opal::Polygon& polygon)
{
    // The bounds give the element's position and size, and points are written relative to their
    // corner: with bounds at (10, 15), point (30, 40) becomes "20, 25". The format rounds to whole
    // numbers. The flat list of pairs is what SolidPolygon::AppendPoints reads.
    const Opal::RectF& b = polygon.bounds;
    char text[160];
    std::snprintf(text, sizeof text, "<SolidPolygon name=\"_TODO_\" position=\"%.f, %.f\" size=\"%.f, %.f\" points=\"",
                  double(b.x), double(b.y), double(b.width), double(b.height));
    std::string out = text;
    for (size_t i = 0; i < polygon.points.size(); ++i) {
        std::snprintf(text, sizeof text, "%s%.f, %.f", i == 0 ? "" : ", ", double(polygon.points[i].x - b.x),
                      double(polygon.points[i].y - b.y));
        out += text;
    }
    return out + "\"/>";
}

void PolygonEditorWidget::CopyPolygonToClipboard(int index)
{
    if (index < 0 || index >= int(m_polygons.size()))
        return;
    PutTextOnClipboard(FormatSolidPolygon(m_polygons[size_t(index)]));
}

void PolygonEditorWidget::Draw(Opal::Graphics* graphics)
{
    if (!IsActive() || graphics == nullptr)
        return;
    Opal::Graphics& g = *graphics;
    g.SetColor(Opal::Color(0.0f, 0.0f, 0.0f, 1.0f));
    g.DrawRect(2.0f, 2.0f, GetWidth() - 4.0f, GetHeight() - 4.0f);
    g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
    g.DrawRect(3.0f, 3.0f, GetWidth() - 6.0f, GetHeight() - 6.0f);
    float handle = 4.0f;
    if (m_editTarget != nullptr) {
        // Paired with PopState at the end under the same condition, so the state stack stays
        // balanced.
        g.PushState();
        g.SetTransform(m_editTarget->GetWorldTransform());
        const float s = m_editTarget->GetScaleX();
        // Divides by the scale to keep handles about the same size on screen, but never under one
        // local unit: scale 2 gives 2, scale 8 gives 1 instead of 0.5.
        handle = s > 0.0f ? std::max(4.0f / s, 1.0f) : 4.0f;
    }
    for (size_t i = 0; i < m_polygons.size(); ++i) {
        const Opal::Polygon& polygon = m_polygons[i];
        if (int(i) == m_current)
            g.SetColor(Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
        else if (int(i) == m_hovered)
            g.SetColor(Opal::Color(0.0f, 1.0f, 0.0f, 1.0f));
        else
            g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
        const std::vector<Opal::Vector2>& pts = polygon.points;
        if (pts.size() >= 2)
            g.DrawPolyline(polygon);
        // Shows the closing edge of an open outline, the one FindEdgeNear calls edge 0.
        if (pts.size() >= 3 && !Opal::IsPolygonClosed(pts))
            g.DrawLine(pts.front().x, pts.front().y, pts.back().x, pts.back().y);
        for (const Opal::Vector2& p : pts)
            g.FillRect(p.x - handle / 2, p.y - handle / 2, handle, handle);
    }
    // Built from the polygon's points, so it has to be drawn while the target's transform is still
    // set.
    if (m_spline)
        m_spline->Draw(graphics);
    if (m_editTarget != nullptr)
        g.PopState();
}
