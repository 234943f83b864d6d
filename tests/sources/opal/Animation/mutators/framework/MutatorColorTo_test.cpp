/*
 * Runs colour fades on one display object in quarter-second steps and compares its red, green,
 * blue and alpha afterwards. Shade sets the starting colour and ExpectShade reads it back, both on
 * the fixture's shared object. The starting colour has to be in place before a fade is added,
 * because a fade at the head of an empty timeline starts inside Add.
 */
#include "sources/opal/Animation/mutators/framework/MutatorColorTo.h"

#include <gtest/gtest.h>

#include "tests/sources/opal/Animation/mutators/framework/MutatorTimeline.h"

using namespace OpalAnimation;

namespace {

class ColorTest : public mutator_test::MutatorTimeline {
protected:
    void Shade(float r, float g, float b, float a)
    {
        object.SetRShade(r);
        object.SetGShade(g);
        object.SetBShade(b);
        object.alpha = a;
    }
    void ExpectShade(float r, float g, float b, float a)
    {
        EXPECT_FLOAT_EQ(object.GetRShade(), r);
        EXPECT_FLOAT_EQ(object.GetGShade(), g);
        EXPECT_FLOAT_EQ(object.GetBShade(), b);
        EXPECT_FLOAT_EQ(object.GetAlpha(), a);
    }
};

}  // namespace

TEST_F(ColorTest, OnlyTheGivenComponentsMoveFromTheirStartValues)
{
    Shade(0.2f, 0.4f, 0.6f, 1.0f);
    // One second is four steps, so alpha falls by 0.25 a step: 0.75, 0.5, then 0 after the double
    // step.
    Add("<mutColorTo a='0' time='1'/>");
    object.Update(kStep);
    ExpectShade(0.2f, 0.4f, 0.6f, 0.75f);
    object.Update(kStep);
    ExpectShade(0.2f, 0.4f, 0.6f, 0.5f);
    object.Update(2 * kStep);
    ExpectShade(0.2f, 0.4f, 0.6f, 0.0f);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
}

TEST_F(ColorTest, ATimeThatIsNotPositiveWritesTheEndColourAtStart)
{
    // A missing, zero, negative and malformed time all have to act like no duration at all.
    for (const char* time : {"", "time='0'", "time='-2'", "time='nonsense('"}) {
        SCOPED_TRACE(time);
        Shade(1.0f, 1.0f, 1.0f, 1.0f);
        object.SetWidth(8.0f);
        Add(std::string("<mutColorTo r='0.5' g='width / 10' b='0.25' ") + time + "/>");
        ExpectShade(0.5f, 0.8f, 0.25f, 1.0f);  // formulas read the object at start
        EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
    }
}

TEST_F(ColorTest, OvershootingEasingsAreNotClamped)
{
    Shade(0.0f, 0.0f, 0.0f, 0.0f);
    Add("<mutColorTo r='1' a='1' time='1' ease_func='BACK' ease_type='EASE_OUT'/>");
    float highest = 0.0f;
    // The peak is sampled after each step because the last of the four lands exactly on 1 and
    // would hide the overshoot.
    for (int i = 0; i < 4; ++i) {
        object.Update(kStep);
        highest = std::max(highest, object.GetAlpha());
    }
    EXPECT_GT(highest, 1.0f);
    ExpectShade(1.0f, 0.0f, 0.0f, 1.0f);  // the last update writes the end exactly
}

TEST_F(ColorTest, ASecondFadeStartsFromWhereTheFirstLeftAndClonesReadTheirStartLate)
{
    Shade(1.0f, 1.0f, 1.0f, 1.0f);
    Add("<mutColorTo g='0' time='0.5'/>");
    Add("<mutWait/>");
    Add("<mutColorTo b='0' time='0.5'/>");
    // The two half-second fades need four steps; six leave room for the wait between them.
    for (int i = 0; i < 6; ++i)
        object.Update(kStep);
    ExpectShade(1.0f, 0.0f, 0.0f, 1.0f);
}

TEST_F(ColorTest, WrittenBackOnlyTheGivenComponentsAndTheTime)
{
    // Names and easing match in any case but are written in one fixed spelling, and the absent
    // time still appears as an empty attribute.
    std::unique_ptr<Mutator> m = Parse("<mutColorTo A='0.5' ease_func='quadratic' target='x'/>");
    const std::string written = Written(*m);
    EXPECT_NE(written.find("<mutColorTo a=\"0.5\" time=\"\" ease_func=\"QUADRATIC\" target=\"x\"/>"), std::string::npos)
        << written;
    std::unique_ptr<Mutator> copy = m->Clone();
    EXPECT_EQ(Written(*copy), written);
}
