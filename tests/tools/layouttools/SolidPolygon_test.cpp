/*
 * Reads SolidPolygon elements from XML and checks how the points text becomes a closed outline,
 * and how hit tests and world points follow that outline once the element has a position.
 */
#include "tools/layouttools/SolidPolygon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"

namespace {

std::unique_ptr<SolidPolygon> ReadPolygon(const std::string& attributes)
{
    auto doc = displayobject_test::ParseDoc("<SolidPolygon " + attributes + "/>");
    auto object = OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), nullptr);
    // On a failed cast the unique_ptr keeps the object and deletes it; only after a match does
    // ownership pass to the typed pointer.
    auto* polygon = dynamic_cast<SolidPolygon*>(object.get());
    if (polygon == nullptr)
        return nullptr;
    (void)object.release();
    polygon->InitAll();
    return std::unique_ptr<SolidPolygon>(polygon);
}

TEST(SolidPolygon, PointsComeInPairsAndTheOutlineIsClosed)
{
    struct Case {
        const char* points;
        size_t count;
    };
    // Three points gain a closing copy of the first and make 4, while an outline that already ends
    // at its start stays at 4. An odd count of numbers gives no points. Text that is no number
    // still takes its place in a pair, so the last case has two pairs plus the closing point.
    for (const Case& c : std::vector<Case>{
             {"0,0, 10,0; 10,10", 4}, {"0 0 10 0 10", 0}, {"0,0,10,0,10,10,0,0", 4}, {"", 0}, {"x,1,2,y", 3}}) {
        SCOPED_TRACE(c.points);
        auto polygon = ReadPolygon(std::string("points='") + c.points + "'");
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->GetPolygon().points.size(), c.count);
    }
    auto six = ReadPolygon("points='0,0,10,0,10,10'");
    EXPECT_EQ(six->GetPolygon().points.back(), Opal::Vector2(0.0f, 0.0f));
}

TEST(SolidPolygon, HitTestFollowsTheShapeNotTheBox)
{
    auto triangle = ReadPolygon("x='100' y='50' width='40' height='40' points='0,0, 40,0, 0,40'");
    ASSERT_NE(triangle, nullptr);
    struct Case {
        int x, y;
        bool hit;
    };
    // Relative to the corner at 100, 50 the first point is 5, 5, inside the triangle. The second
    // is 35, 35, inside the box but beyond the slanted side, where x + y is 40. The other two lie
    // just outside the box.
    for (const Case& c : std::vector<Case>{{105, 55, true}, {135, 85, false}, {99, 55, false}, {141, 51, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(triangle->HitTest(c.x, c.y), c.hit);
    }
    const Opal::Polygon world = triangle->GetWorldPolygon();
    ASSERT_FALSE(world.points.empty());
    // The local point 40, 0 is shifted by the position 100, 50.
    EXPECT_EQ(world.points[1], Opal::Vector2(140.0f, 50.0f));
}

}  // namespace
