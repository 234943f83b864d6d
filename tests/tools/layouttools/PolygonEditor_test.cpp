/*
 * Checks the polygon editor's zoom steps, its text output, its search for points and edges, and
 * the way presses build and change polygons. Searches and presses work on the same polygon list
 * and current polygon, so a find or press can change what the next press acts on. Where a press
 * lands matters as much as its button: near a point or an edge it acts on that, elsewhere it
 * starts, extends or finishes a polygon.
 */
#include "tools/layouttools/PolygonEditor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The edge numbers in the tests rely on this corner order: point 1 is (x + side, y). The bounds
// are not set here.
Opal::Polygon Square(float x, float y, float side)
{
    Opal::Polygon p;
    p.points = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    return p;
}

TEST(PolygonEditor, ZoomNeverGoesBelowOneTenth)
{
    struct Case {
        float zoom;
        int steps;
        float next;
    };
    // One step is 0.1 and the result is held at 0.1: 20 steps down from 1.0 would reach -1.0.
    for (const Case& c : std::vector<Case>{{0.2f, -2, 0.1f}, {1.0f, 1, 1.1f}, {1.0f, -20, 0.1f}, {0.1f, 0, 0.1f}}) {
        SCOPED_TRACE(testing::Message() << c.zoom << " by " << c.steps);
        EXPECT_FLOAT_EQ(PolygonEditorWidget::NextZoom(c.zoom, c.steps), c.next);
    }
}

TEST(PolygonEditor, ASolidPolygonElementRelativeToItsBounds)
{
    Opal::Polygon p;
    p.points = {{10.4f, 20.6f}, {40.4f, 20.6f}, {10.4f, 60.6f}};
    // The position is rounded, 20.6 to 21, while the width 30.5 is written as 30. Points are taken
    // relative to the corner of the bounds: 40.4 - 10.4 = 30.
    p.bounds = Opal::RectF(10.4f, 20.6f, 30.5f, 40.0f);
    EXPECT_EQ(PolygonEditorWidget::FormatSolidPolygon(p),
              "<SolidPolygon name=\"_TODO_\" position=\"10, 21\" size=\"30, 40\" points=\"0, 0, 30, 0, 0, 40\"/>");
}

TEST(PolygonEditor, PointsAndEdgesNearThePointer)
{
    PolygonEditorWidget editor;
    editor.GetPolygons().push_back(Square(0.0f, 0.0f, 100.0f));
    int polygon = -1, index = -1;
    EXPECT_TRUE(editor.FindPointNear({110.0f, 0.0f}, polygon, index)) << "exactly 10 away";
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(editor.FindPointNear({110.1f, 0.0f}, polygon, index));
    // The closing edge (last point to the first) is edge 0.
    EXPECT_TRUE(editor.FindEdgeNear({-5.0f, 50.0f}, polygon, index));
    EXPECT_EQ(index, 0);
    // Edge 1 runs from point 0 to point 1, here the side at y 0, which is 4 away.
    EXPECT_TRUE(editor.FindEdgeNear({50.0f, 4.0f}, polygon, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(editor.FindEdgeNear({100.0f, 0.0f}, polygon, index)) << "an edge's end is no point of the edge";
    EXPECT_EQ(editor.GetCurrent(), 0) << "a find makes the polygon current";
}

// Presses go straight to the editor, switched on without a target: the
// pointer is then the point the widget received.
class PolygonPresses : public ::testing::Test {
protected:
    // The members are built before this body runs, so each test starts with an empty editor that
    // is already switched on.
    PolygonPresses() { static_cast<OpalAnimation::DisplayObject&>(editor).SetPaused(false); }
    void Press(int x, int y, int code, int clicks = 1) { editor.MouseDown(x, y, code, clicks); }
    PolygonEditorWidget editor;
};

TEST_F(PolygonPresses, PointsAreAppendedUntilARightClickFinishes)
{
    Press(0, 0, 1, 2);  // a new polygon
    ASSERT_EQ(editor.GetCurrent(), 0);
    Press(100, 0, 1, 1);
    Press(100, 100, 1, 1);
    Press(300, 300, 1, 1);
    Press(300, 300, 1, 2);
    EXPECT_EQ(editor.GetPolygons()[0].points.size(), 4u)
        << "the second click of a pair is near the point the first one added: it grabs it";
    Press(500, 500, -1);
    EXPECT_EQ(editor.GetCurrent(), -1) << "a right click finishes the polygon";
    EXPECT_GT(editor.GetPolygons()[0].bounds.width, 0.0f);
    // With no polygon current, a move inside the finished outline marks it as hovered.
    editor.MouseMove(90, 5);
    EXPECT_EQ(editor.GetHovered(), 0);
}

TEST_F(PolygonPresses, DeletingTheOnlyPointRemovesThePolygon)
{
    Press(50, 50, 1, 2);
    ASSERT_EQ(editor.GetPolygons().size(), 1u);
    // The press is 5 away from the only point and so deletes it; in the test above the same
    // button, far from any point, finished the polygon.
    Press(55, 50, -1);
    EXPECT_TRUE(editor.GetPolygons().empty());
    EXPECT_EQ(editor.GetCurrent(), -1);
}

TEST_F(PolygonPresses, ADoubleClickOnAnEdgeInsertsAPoint)
{
    editor.GetPolygons().push_back(Square(0.0f, 0.0f, 100.0f));
    // The press is 3 away from edge 1 but about 50 from the nearest corner, so it meets the edge
    // and no point.
    Press(50, 3, 1, 2);
    const std::vector<Opal::Vector2>& pts = editor.GetPolygons()[0].points;
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts[1], Opal::Vector2(50.0f, 3.0f)) << "between the edge's two points";
}

}  // namespace
