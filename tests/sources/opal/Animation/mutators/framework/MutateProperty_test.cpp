/*
 * Runs property mutators, mostly parsed from XML elements, against display objects and compares
 * the property after chosen steps of time. Update is what moves a mutator on, but one with zero
 * time and no delay has already written its value once it is added to an idle object. A finished
 * mutator leaves its manager, so a count of 0 marks the end. Several tests turn on when the start
 * value is read: on adding, again after a delay, and for visibility from the whole tree.
 */
#include "sources/opal/Animation/mutators/framework/MutateProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "sources/opal/Animation/mutators/framework/MutatePropertyOffset.h"
#include "tests/sources/opal/Animation/mutators/framework/MutatorTimeline.h"
#include "tests/support/log/LogCapture.h"

using namespace OpalAnimation;
using PropertyTest = mutator_test::MutatorTimeline;

TEST_F(PropertyTest, PropertiesReachTheirValuesHalfWayAndAtTheEnd)
{
    using Get = std::function<float(DisplayObject&)>;
    // Expected values follow from x starting at 10 and the defaults of a new object. The offset
    // goes from 10 to 10 + 100, so it is at 60 half way, and scale runs from 1 to 3 through 2.
    // Angles are given in degrees and held in radians, a z_order of 4.5 is cut to 4, and Anim3
    // counts from one while GetAnimationValue counts from zero. Quadratic ease-out has covered 1 -
    // 0.5 * 0.5 = 0.75 of the way at half time.
    const struct {
        const char* element;
        Get get;
        float half;
        float atEnd;
    } cases[] = {
        {"<mutProperty property='ALPHA' value='0' time='1'/>", [](DisplayObject& o) { return o.GetAlpha(); }, 0.5f,
         0.0f},
        {"<mutProperty property='rotation' value='90' time='1'/>", [](DisplayObject& o) { return o.GetRotation(); },
         0.7853982f, 1.5707964f},
        {"<mutPropertyOffset property='x' value='100' time='1'/>",
         [](DisplayObject& o) { return o.GetPosition(false).x; }, 60.0f, 110.0f},
        {"<mutProperty property='scale' value='3' time='1'/>", [](DisplayObject& o) { return o.GetScaleY(); }, 2.0f,
         3.0f},
        {"<mutProperty property='z_order' value='9' time='1'/>",
         [](DisplayObject& o) { return static_cast<float>(o.GetZOrder()); }, 4.0f, 9.0f},
        {"<mutProperty property='Anim3' value='4' time='1'/>", [](DisplayObject& o) { return o.GetAnimationValue(2); },
         2.0f, 4.0f},
        {"<mutProperty property='size' value='30;50' time='1'/>", [](DisplayObject& o) { return o.GetHeight(); }, 25.0f,
         50.0f},
        {"<mutProperty property='x' value='30' time='1' ease_func='QUADRATIC' ease_type='EASE_OUT'/>",
         [](DisplayObject& o) { return o.GetPosition(false).x; }, 10.0f + 0.75f * 20.0f, 30.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        DisplayObject o;
        o.SetPosition({10.0f, 0.0f}, false);
        o.AddMutator(Parse(c.element), false);
        o.Update(0.5f);
        EXPECT_NEAR(c.get(o), c.half, 1e-4f);
        // 0.5 + 0.75 overshoots the one second, so this also checks that the value stops at its
        // end.
        o.Update(0.75f);
        EXPECT_NEAR(c.get(o), c.atEnd, 1e-4f);
        EXPECT_EQ(o.GetMutatorManager()->GetCount(), 0);
    }
}

TEST_F(PropertyTest, ColourPartsDefaultToOneAndRotationOffsetsTurnFurther)
{
    Add("<mutProperty property='color' value='1, 0,0' time='0'/>");
    EXPECT_FLOAT_EQ(object.GetRShade(), 1.0f);
    EXPECT_FLOAT_EQ(object.GetGShade(), 0.0f);
    EXPECT_FLOAT_EQ(object.GetBShade(), 0.0f);
    EXPECT_FLOAT_EQ(object.GetAlpha(), 1.0f);
    object.SetRotation(1.5707964f);
    // The offset is added to the current angle: a quarter turn plus 90 degrees gives half a turn.
    Add("<mutPropertyOffset property='rotation' value='90' time='0'/>");
    EXPECT_NEAR(object.GetRotation(), 3.1415927f, 1e-5f);
}

TEST_F(PropertyTest, VisibilitySwitchesOnlyAtTheEndAndReadsTheWholeTree)
{
    Add("<mutProperty property='visible' value='false' time='1'/>");
    object.SetVisible(false);  // written back from the start value on every update
    object.Update(0.5f);
    EXPECT_TRUE(object.IsVisibleInTree());
    object.Update(0.5f);
    EXPECT_FALSE(object.IsVisibleInTree());

    DisplayObject parent;
    auto child = std::make_unique<DisplayObject>();
    DisplayObject* c = child.get();
    parent.AddChild(std::move(child));
    // Hidden while the mutator is added and shown again afterwards, so the child's hidden start
    // value can only come from its parent's state.
    parent.SetVisible(false);
    c->AddMutator(Parse("<mutProperty property='visible' value='yes' time='1'/>"), false);
    parent.SetVisible(true);
    parent.Update(0.5f);
    EXPECT_FALSE(c->IsVisibleInTree());  // the start value read while the parent was hidden
    parent.Update(0.5f);
    EXPECT_TRUE(c->IsVisibleInTree());
}

TEST_F(PropertyTest, SpeedSetsTheTimeExceptForBooleans)
{
    Add("<mutProperty property='x' value='100' speed='200' time='9'/>");
    auto* m = static_cast<MutateProperty*>(object.GetMutatorManager()->GetCurrent());
    // 100 units at 200 per second take 0.5. The given time of 9 is dropped, also from the written
    // element.
    EXPECT_FLOAT_EQ(m->GetTime(), 0.5f);
    const std::string text = Written(*m);
    EXPECT_NE(text.find("speed=\"200\""), std::string::npos) << text;
    EXPECT_EQ(text.find("time="), std::string::npos) << text;
    object.Update(0.5f);
    EXPECT_FLOAT_EQ(object.GetPosition(false).x, 100.0f);

    // A flag has no distance to divide by the speed, so the given time stays.
    Add("<mutProperty property='mirror_x' value='1' speed='200' time='2'/>");
    EXPECT_FLOAT_EQ(static_cast<MutateProperty*>(object.GetMutatorManager()->GetCurrent())->GetTime(), 2.0f);
}

TEST_F(PropertyTest, DelayReadsTheStartAgainAndThenRunsTheFullTime)
{
    Add("<mutProperty property='y' value='100' time='1' delay='1'/>");
    object.Update(0.5f);
    EXPECT_FLOAT_EQ(object.GetPosition(false).y, 0.0f);
    object.SetPosition({0.0f, 50.0f}, false);  // moved by someone during the delay
    object.Update(0.5f);                       // the delay ends; the movement starts from 50 with this dt
    // Half way from 50 to 100. A start value kept from the time of adding would give 50 here.
    EXPECT_FLOAT_EQ(object.GetPosition(false).y, 75.0f);
    object.Update(0.5f);
    EXPECT_FLOAT_EQ(object.GetPosition(false).y, 100.0f);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
}

TEST_F(PropertyTest, DelayWithZeroTimeWritesTheEndValueNeverANumberOfNothing)
{
    Add("<mutProperty property='alpha' value='0.25' time='0' delay='0.5'/>");
    object.Update(0.25f);
    EXPECT_FLOAT_EQ(object.GetAlpha(), 1.0f);
    // Uses up the delay. Progress as elapsed over total time would be 0 / 0, so the end value has
    // to be written directly.
    object.Update(0.25f);
    EXPECT_FLOAT_EQ(object.GetAlpha(), 0.25f);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
}

TEST_F(PropertyTest, ZeroTimeWritesAtStartAndTheNextMutatorRunsInTheSameUpdate)
{
    AddScripted("head", {kMutatorRunning});
    Add("<mutProperty property='width' value='40' time='0'/>");
    AddScripted("tail", {kMutatorRunning});
    EXPECT_EQ(StepOfStart("tail", 1), 1);
    EXPECT_FLOAT_EQ(object.GetWidth(), 40.0f);
}

TEST_F(PropertyTest, WorldModeMovesInScreenSpace)
{
    DisplayObject parent;
    parent.SetPosition({100.0f, 20.0f}, false);
    auto child = std::make_unique<DisplayObject>();
    DisplayObject* c = child.get();
    parent.AddChild(std::move(child));
    c->AddMutator(Parse("<mutProperty property='position' mode='World' value='150,20' time='1'/>"), false);
    parent.Update(1.0f);
    // The target is given in screen space, so the local x is 150 less the parent's 100.
    EXPECT_NEAR(c->GetPosition(false).x, 50.0f, 1e-4f);
    EXPECT_NEAR(c->GetPosition(true).x, 150.0f, 1e-4f);
}

TEST_F(PropertyTest, UnknownOrMissingPropertyIsLoggedAndDropped)
{
    for (const char* element :
         {"<mutProperty property='wobble' value='1' time='1' tags='t'/>", "<mutProperty value='1' time='1'/>"}) {
        SCOPED_TRACE(element);
        testsupport::LogCapture log;
        std::unique_ptr<Mutator> m = Parse(element);
        EXPECT_NE(log.text().find("Invalid property attribute on mutator: "), std::string::npos);
        // The parser still returns a mutator, but its tags were not taken over and the manager
        // does not keep it.
        EXPECT_TRUE(m->GetTags().empty());
        object.AddMutator(std::move(m), false);
        EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
    }
}

TEST_F(PropertyTest, WrittenBackInLowerCaseWithWorldModeAndDescribed)
{
    std::unique_ptr<Mutator> m =
        Parse("<mutProperty Property='ALPHA' MODE='abs' value='0' time='0.5' delay='d' target='kid'/>");
    // Names and values are matched without regard to case, and the mode abs is written as world.
    // The delay keeps its text, here d, rather than a number.
    const std::string text = Written(*m);
    EXPECT_NE(text.find("<mutProperty property=\"alpha\" mode=\"world\" value=\"0\" time=\"0.5\" delay=\"d\" "
                        "target=\"kid\""),
              std::string::npos)
        << text;
    EXPECT_EQ(m->Describe(), "{MutateProperty} Prop: alpha Dest: 0 Time: 0.5 mode : world Target: kid");
    const MutatePropertyOffset code("Scale_X", "2", "1", OpalTweener::BOUNCE, OpalTweener::EASE_OUT, "relative");
    EXPECT_EQ(code.GetPropertyId(), 23);
    // The relative mode is left out of the element: value follows property directly.
    EXPECT_NE(Written(code).find("<mutPropertyOffset property=\"scale_x\" value=\"2\" time=\"1\" "
                                 "ease_func=\"BOUNCE\" ease_type=\"EASE_OUT\""),
              std::string::npos)
        << Written(code);
}
