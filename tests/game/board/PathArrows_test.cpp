#include "game/board/PathArrows.h"

#include <gtest/gtest.h>

#include <cmath>

// A path of one cell used to have no segment and divided by zero when it
// placed its arrows; paths below two points now show none.
TEST(PathArrows, TooShortPathsShowNoArrows)
{
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        PathArrows none({}, closed);
        PathArrows one({{10, 10}}, closed);
        one.Update(3.0f);
        EXPECT_TRUE(none.GetArrows().empty());
        EXPECT_TRUE(one.GetArrows().empty());
        EXPECT_TRUE(one.GetSegments().empty());
    }
    PathArrows two({{0, 0}, {64, 0}}, false);
    EXPECT_EQ(two.GetSegments().size(), 1u);
    EXPECT_FALSE(two.GetArrows().empty());
}

TEST(PathArrows, StoppedPathKeepsItsArrowsAlsoDuringABoost)
{
    PathArrows p({{0, 0}, {64, 0}, {128, 0}}, false);
    p.Update(1.0f);
    p.stopped = true;
    p.Boost();
    p.Update(0.1f);
    EXPECT_FLOAT_EQ(p.GetClock(), 1.0f);
}

TEST(PathArrows, BoostAdvancesAboutOneSegment)
{
    PathArrows p({{0, 0}, {64, 0}, {128, 0}}, false);
    p.Boost();
    for (int i = 0; i < 20; ++i)
        p.Update(0.01f);
    // 0.2 s at 51 times the speed: 10.2 s of clock, a segment is 10 s.
    EXPECT_NEAR(p.GetClock(), 10.2f, 1e-3);
    p.Update(0.01f);
    EXPECT_NEAR(p.GetClock(), 10.21f, 1e-3);
}

TEST(PathArrows, ClosedSquarePointsDiagonallyAtTheCorners)
{
    PathArrows p({{0, 0}, {64, 0}, {64, 64}, {0, 64}}, true);
    ASSERT_EQ(p.GetSegments().size(), 4u);
    // At the start of the second segment (a corner) the arrow points halfway
    // between right (0) and down (pi/2): pi/4, drawn rotated by a further pi/2.
    const PathArrows::Arrow a = p.ArrowAt(1.0f, 1.0f);
    EXPECT_NEAR(a.position.x, 64.0f, 1e-3);
    EXPECT_NEAR(a.position.y, 0.0f, 1e-3);
    const float turn = std::remainder(a.rotation - (3.14159265f / 4.0f + 3.14159265f / 2.0f), 2.0f * 3.14159265f);
    EXPECT_NEAR(turn, 0.0f, 0.02f);
    // Two arrows per segment on a loop.
    EXPECT_EQ(p.GetArrows().size(), 8u);
}
