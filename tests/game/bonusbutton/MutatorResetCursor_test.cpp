/*
 * Tests that drive a mutator which carries a bound object back to a fixed position and calls a
 * plain function on landing. Each test puts the cursor somewhere, builds the mutator with the
 * target and the callback, binds it, starts it and then advances it by hand with fixed time steps.
 * The callback writes into one record shared by the whole file, which the fixture clears before
 * each test so that no count carries over.
 */
#include "game/bonusbutton/MutatorResetCursor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sources/opal/Animation/drawables/FillRect.h"

namespace {

struct Calls {
    int count = 0;
    OpalAnimation::DisplayObject* object = nullptr;
};
// Global because the callback is a bare function pointer and has no other way to reach the running
// test.
Calls calls;

void Record(OpalAnimation::DisplayObject* object)
{
    ++calls.count;
    calls.object = object;
}

class MutatorResetCursorTest : public ::testing::Test {
protected:
    MutatorResetCursorTest() { calls = Calls{}; }
    OpalAnimation::FillRect cursor;
};

TEST_F(MutatorResetCursorTest, StartFailsWithoutATarget)
{
    MutatorResetCursor m(10, 10, &Record);
    EXPECT_FALSE(m.Start());
}

TEST_F(MutatorResetCursorTest, DurationIsTheDistanceOverAThousandAtMostHalfASecond)
{
    struct Case {
        float fromX, fromY;
        float duration;
    };
    // The distances are 500, 5000, 50 and 0: the first gives exactly 0.5 s, the second would give
    // 5 s and is capped, the third gives 0.05 s.
    const Case cases[] = {{300, 400, 0.5f}, {3000, 4000, 0.5f}, {30, 40, 0.05f}, {0, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromX);
        cursor.SetPosition(Opal::PointF(c.fromX, c.fromY), false);
        MutatorResetCursor m(0, 0, &Record);
        m.Bind(&cursor, nullptr);
        ASSERT_TRUE(m.Start());
        EXPECT_FLOAT_EQ(m.GetDuration(), c.duration);
    }
}

TEST_F(MutatorResetCursorTest, OvershootsThenLandsAndCallsBackOnce)
{
    cursor.SetPosition(Opal::PointF(0, 200), false);
    MutatorResetCursor m(0, 0, &Record);
    m.Bind(&cursor, nullptr);
    ASSERT_TRUE(m.Start());
    float lowest = 200.0f;
    int result = OpalAnimation::kMutatorRunning;
    int steps = 0;
    // The limit of 100 steps ends the loop if the mutator never finishes. A distance of 200 lasts
    // 0.2 s, hence the 20 steps of 0.01 s expected below.
    while (result == OpalAnimation::kMutatorRunning && steps < 100) {
        result = m.Update(0.01f);
        lowest = std::min(lowest, cursor.GetY());
        ++steps;
    }
    EXPECT_EQ(result, OpalAnimation::kMutatorFinished);
    EXPECT_EQ(steps, 20);
    // The cursor comes from y = 200 towards 0, so a negative y can only be the overshoot.
    EXPECT_LT(lowest, 0.0f);
    EXPECT_FLOAT_EQ(cursor.GetY(), 0.0f);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(calls.object, &cursor);
    // A further update does not call back again.
    m.Update(0.01f);
    EXPECT_EQ(calls.count, 1);
}

TEST_F(MutatorResetCursorTest, ZeroDurationPlacesAtTheTargetAtOnceAndCloneKeepsTheCallback)
{
    cursor.SetPosition(Opal::PointF(5, 5), false);
    MutatorResetCursor m(5, 5, &Record);
    std::unique_ptr<OpalAnimation::Mutator> copy = m.Clone();
    EXPECT_EQ(copy->GetTypeName(), KString("mutatorResetCursor"));
    // Only the clone is bound and run, so the single call counted below proves that it carries the
    // callback.
    copy->Bind(&cursor, nullptr);
    ASSERT_TRUE(copy->Start());
    EXPECT_EQ(copy->Update(0.0f), OpalAnimation::kMutatorFinished);
    EXPECT_EQ(calls.count, 1);
}

}  // namespace
