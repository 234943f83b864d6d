#pragma once

// "SolidPolygon": an invisible display object whose hit area is a polygon
// given by its layout element ("points": numbers in pairs, separated by any
// of " ,;", in local coordinates; the outline is closed when it is not).
// With "debug" it draws its outline in its "color". Writes nothing back to
// documents.

#include <string>

#include "engine/math/Color.h"
#include "engine/math/Polygon.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class SolidPolygon : public OpalAnimation::DisplayObject {
public:
    static constexpr const char* kTypeName = "SolidPolygon";

    SolidPolygon();
    SolidPolygon(const SolidPolygon& other);
    ~SolidPolygon() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return kTypeName; }
    bool HitTest(int x, int y) override;
    Opal::Polygon GetWorldPolygon() override;
    void Init() override;

    // Appends the points of a "points" text: an odd count of numbers adds
    // nothing; a piece that is no number reads 0.
    static void AppendPoints(Opal::Polygon& polygon, const std::string& text);
    const Opal::Polygon& GetPolygon() const { return m_polygon; }

private:
    Opal::Color m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    Opal::Polygon m_polygon;
    bool m_debug = false;
};

// Documents create SolidPolygon by the name SolidPolygon::kTypeName.
static const OpalAnimation::CDisplayObjectConcreteCreator<SolidPolygon> kSolidPolygonCreator(SolidPolygon::kTypeName,
                                                                                             0);
