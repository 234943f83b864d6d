/*
 * Gives a layout element a polygon as its hit area. ParseDOM fills the polygon through
 * AppendPoints, and Init then computes the bounds that HitTest checks first, so Init has to run
 * after the points are read. Drawing is separate from hit testing and depends on the debug flag.
 */
#include "tools/layouttools/SolidPolygon.h"

#include <cstdlib>
#include <vector>

#include "sources/opal/graphics/Graphics.h"
#include "tools/layouttools/AttributeReading.h"

SolidPolygon::SolidPolygon()
{
    AddTypeName(kTypeName);
}

SolidPolygon::SolidPolygon(const SolidPolygon& other)
    : OpalAnimation::DisplayObject(other), m_colour(other.m_colour), m_polygon(other.m_polygon), m_debug(other.m_debug)
{}

SolidPolygon::~SolidPolygon() = default;

void SolidPolygon::AppendPoints(Opal::Polygon& polygon, const std::string& text)
{
    const std::vector<std::string> pieces = SplitList(text, " ,;");
    if (pieces.empty() || pieces.size() % 2 != 0)
        return;
    for (size_t i = 0; i < pieces.size(); i += 2)
        polygon.points.emplace_back(std::strtof(pieces[i].c_str(), nullptr),
                                    std::strtof(pieces[i + 1].c_str(), nullptr));
    // The check above guarantees at least one point, so front() is valid. "0,0 10,0 10,10" ends up
    // as four points, the last equal to the first.
    if (!Opal::IsPolygonClosed(polygon.points))
        polygon.points.push_back(polygon.points.front());
}

void SolidPolygon::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    ForEachAttributeOf(node, [this](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (AttributeIs(name, "color"))
            m_colour = Opal::ParseColor(a.GetValue().c_str());
        else if (AttributeIs(name, "debug"))
            m_debug = a.AsBool(false);
        else if (AttributeIs(name, "points"))
            AppendPoints(m_polygon, a.GetValue().c_str());
    });
}

void SolidPolygon::Init()
{
    (void)m_polygon.ComputeBounds();
}

bool SolidPolygon::HitTest(int x, int y)
{
    const Opal::PointF local = GlobalToLocal(Opal::PointF(float(x), float(y)));
    const Opal::RectF& b = m_polygon.bounds;
    // The bounds cheaply turn away most misses before the polygon test.
    return local.x >= b.x && local.x < b.x + b.width && local.y >= b.y && local.y < b.y + b.height &&
           m_polygon.ContainsPoint(local);
}

Opal::Polygon SolidPolygon::GetWorldPolygon()
{
    Opal::Polygon world = m_polygon;
    const Opal::Transform& t = GetWorldTransform();
    for (Opal::Vector2& p : world.points)
        p = t.TransformPoint(p);
    return world;
}

void SolidPolygon::Draw(Opal::Graphics* graphics)
{
    // The alpha is cut to a whole number, so anything under 1/255 counts as invisible: 0.003 gives
    // 0.765, which becomes 0.
    if (!m_debug || graphics == nullptr || int(m_colour.a * 255.0f) == 0)
        return;
    const Opal::Color world = GetWorldColor();
    // Each channel is multiplied by the world colour, so a half transparent world colour also
    // fades the outline.
    graphics->SetColor(
        Opal::Color(m_colour.r * world.r, m_colour.g * world.g, m_colour.b * world.b, m_colour.a * world.a));
    graphics->DrawPolyline(m_polygon);
}
