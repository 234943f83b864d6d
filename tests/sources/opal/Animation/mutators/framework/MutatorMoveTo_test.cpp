/*
 * Moves display objects to absolute positions and by relative offsets, and checks where they stand
 * after chosen time steps. A move is parsed from a small document, added to the fixture's object
 * and advanced by updating that object. The tests also cover easing curves, formulas in the
 * coordinates, moves aimed at a named child, and moves built in code and written back as text.
 */
#include "sources/opal/Animation/mutators/framework/MutatorMoveTo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sources/opal/Animation/mutators/framework/MutatorMoveOffset.h"
#include "tests/sources/opal/Animation/mutators/framework/MutatorTimeline.h"

using namespace OpalAnimation;
using MoveTest = mutator_test::MutatorTimeline;

namespace {

Opal::PointF Where(DisplayObject& o)
{
    return o.GetPosition(false);
}

}  // namespace

TEST_F(MoveTest, MoveToIsLinearAtQuartersAndFinishesOnTheFourthUpdate)
{
    Add("<mutMoveTo x='100' y='0' time='2'/>");
    MutatorManager* m = object.GetMutatorManager();
    // Each half-second step is a quarter of the two seconds. The count is read before the update,
    // so the move must still be held going into the fourth step and be gone after it.
    for (float expected : {25.0f, 50.0f, 75.0f, 100.0f}) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(m->GetCount(), 1);
        object.Update(0.5f);
        EXPECT_FLOAT_EQ(Where(object).x, expected);
    }
    EXPECT_EQ(m->GetCount(), 0);
}

TEST_F(MoveTest, AnEmptyCoordinateStaysAndTheCurveIsApplied)
{
    object.SetPosition({7.0f, 10.0f}, false);
    Add("<mutMoveTo y='20+10' time='1' ease_func='quadratic' EASE_TYPE='ease_out'/>");
    object.Update(0.5f);
    EXPECT_FLOAT_EQ(Where(object).x, 7.0f);
    // Quadratic ease-out at half time gives 1 - 0.5 * 0.5 = 0.75, so y is 10 + 15 = 25.
    EXPECT_FLOAT_EQ(Where(object).y, 10.0f + 0.75f * 20.0f);
    object.Update(5.0f);  // a long last step ends exactly at the destination
    EXPECT_FLOAT_EQ(Where(object).y, 30.0f);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
}

TEST_F(MoveTest, ShortZeroNegativeOrEmptyTimesPlaceTheObjectAtOnce)
{
    // A positive time as short as 0.005 is treated like zero as well.
    for (const char* time : {"", "0", "-1", "0.005"}) {
        SCOPED_TRACE(time);
        object.ClearMutators(false);
        object.SetPosition({0.0f, 0.0f}, false);
        // With a running mutator in front, the move starts during the next update instead of
        // inside Add. Head and tail keep running, which leaves a count of 2.
        AddScripted("head", {kMutatorRunning});
        Add(std::string("<mutMoveTo x='40' y='30' time='") + time + "'/>");
        AddScripted("tail", {kMutatorRunning});
        EXPECT_EQ(StepOfStart("tail", 1), 1);
        EXPECT_FLOAT_EQ(Where(object).x, 40.0f);
        EXPECT_FLOAT_EQ(Where(object).y, 30.0f);
        EXPECT_EQ(object.GetMutatorManager()->GetCount(), 2);
    }
}

TEST_F(MoveTest, OffsetsAddUpWithEachOtherAndWithOtherMoves)
{
    object.SetPosition({5.0f, 5.0f}, false);
    Add("<mutMoveOffset x='100' time='1'/>");
    Add("<mutMoveOffset x='50' y='-4' time='0.5' ease_func='BACK' ease_type='EASE_OUT'/>");
    object.Update(0.25f);
    // The outside shift survives because an offset adds its progress to the current position
    // instead of writing an absolute one. The final x is 5 + 100 + 50 + 10 = 165, and y is 5 - 4 =
    // 1.
    object.SetPosition(Where(object) + Opal::PointF{10.0f, 0.0f}, false);  // someone else moves it
    object.Update(0.25f);
    object.Update(0.25f);
    object.Update(0.25f);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
    EXPECT_FLOAT_EQ(Where(object).x, 5.0f + 100.0f + 50.0f + 10.0f);
    EXPECT_FLOAT_EQ(Where(object).y, 1.0f);
}

TEST_F(MoveTest, OffsetWithAnOvershootingCurvePassesTheEndAndComesBack)
{
    Add("<mutMoveOffset x='100' time='1' ease_func='back' ease_type='ease_out'/>");
    float furthest = 0.0f;
    for (int i = 0; i < 10; ++i) {
        object.Update(0.1f);
        furthest = std::max(furthest, Where(object).x);
    }
    EXPECT_GT(furthest, 100.5f);
    // Ten steps of 0.1 are not exact in binary, hence the tolerance.
    EXPECT_NEAR(Where(object).x, 100.0f, 1e-3f);
}

TEST_F(MoveTest, FormulasAreEvaluatedOnceAtStartOnTheNamedChild)
{
    auto child = std::make_unique<DisplayObject>();
    child->SetName("ball");
    child->SetPosition({3.0f, 0.0f}, false);
    // Kept because AddChild takes the ownership away.
    DisplayObject* ball = child.get();
    object.AddChild(std::move(child));
    Add("<mutMoveTo target='ball' x='x*2+4' time='1'/>");  // x of the ball: 3
    object.Update(0.5f);
    // The destination is 3 * 2 + 4 = 10, so half way is 6.5. Evaluating the formula again from
    // there would give 17 instead of 10.
    EXPECT_FLOAT_EQ(ball->GetPosition(false).x, 3.0f + 0.5f * 7.0f);
    object.Update(0.5f);
    EXPECT_FLOAT_EQ(ball->GetPosition(false).x, 10.0f);
    EXPECT_FLOAT_EQ(Where(object).x, 0.0f);

    // An unknown target drops the move; it must not fall back to moving the parent.
    Add("<mutMoveTo target='nobody' x='50' time='0'/>");
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
    EXPECT_FLOAT_EQ(Where(object).x, 0.0f);
}

TEST_F(MoveTest, CodeConstructedMovesWriteTheirNumbersAsFormulas)
{
    const MutatorMoveTo to({12.5f, -3.0f}, 2.0f, OpalTweener::SINE, OpalTweener::EASE_IN);
    // Numbers given in code become formula text with six decimals.
    const std::string text = Written(to);
    EXPECT_NE(text.find("<mutMoveTo x=\"12.500000\" y=\"-3.000000\" time=\"2.000000\" ease_func=\"SINE\" "
                        "ease_type=\"EASE_IN\""),
              std::string::npos)
        << text;
    EXPECT_NE(Written(MutatorMoveOffset()).find("<mutMoveOffset x=\"\" y=\"\" time=\"\"/>"), std::string::npos)
        << Written(MutatorMoveOffset());
    // The object gets a clone, since it takes ownership of what it is given.
    object.AddMutator(to.Clone(), false);
    object.Update(2.0f);
    EXPECT_FLOAT_EQ(Where(object).x, 12.5f);
}
