/*
 * Runs layout scripts such as x=center-width_half against a small tree and checks what they leave
 * on the object. The fixture builds a root, a 300 x 200 parent and a 100 x 40 object; Lay stores a
 * script on the object and evaluates it, after which a test reads back geometry, flags or log
 * text. Expected numbers follow from those sizes, so changing them in SetUp means recomputing the
 * tables. The last test calls SetupLayoutVariables directly and looks at the variables it puts in
 * the box.
 */
#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/properties/Properties.h"
#include "tests/sources/opal/Animation/displayobject/Probe.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestLayoutServices.h"

using OpalAnimation::DisplayObject;
using namespace displayobject_test;

namespace {

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProbes();
        root = std::make_unique<Probe>();
        parent = Add(*root, "parent", 300, 200);
        object = Add(*parent, "object", 100, 40);
    }
    Probe* Add(DisplayObject& to, const std::string& name, float w, float h)
    {
        Probe* p = MakeProbe(name);
        p->SetWidth(w);
        p->SetHeight(h);
        to.AddChild(p, true);
        return p;
    }
    void Lay(const std::string& layout)
    {
        // SetLayout only has to store the text; the assignments are expected after EvaluateLayout,
        // so both calls belong together.
        object->SetLayout(layout);
        object->EvaluateLayout(false);
    }

    // Declared before root, so it is built first and destroyed last and outlives the tree that is
    // evaluated against it.
    testsupport::TestLayoutServices app;
    std::unique_ptr<Probe> root;
    Probe* parent = nullptr;
    Probe* object = nullptr;
};

}  // namespace

// With the parent at 300 x 200, center is 150 and middle 100, so the first row gives 150-50=100
// and 100-20=80. A comma separates statements, as the width=200,height=width/2 row shows; pow(2,3)
// therefore does not work as a call and x stays 0, while 2^3 gives 8. The compass names count from
// the parent's middle: east+west cancel to 0 and south is 100.
TEST_F(LayoutTest, Examples)
{
    testsupport::LogCapture log;
    struct Case {
        const char* layout;
        float x, y, width, height;
    } cases[] = {
        {"x=center-width_half;y=middle-height_half", 100, 80, 100, 40},
        {"x=right_aligned", 200, 0, 100, 40},
        {"x=parent.width-width", 200, 0, 100, 40},
        {"x=h_centered;y=v_centered", 100, 80, 100, 40},
        {"width=200,height=width/2", 0, 0, 200, 100},
        {"x=pow(2,3)", 0, 0, 100, 40},
        {"x=2^3", 8, 0, 100, 40},
        {"x=screen_width-width;y=bottom_aligned", 924, 160, 100, 40},
        {"x=east+west;y=south", 0, 100, 100, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // The cases share one object, so a size left by an earlier row, such as width 200, would
        // shift the results of the next.
        object->SetX(0);
        object->SetY(0);
        object->SetWidth(100);
        object->SetHeight(40);
        Lay(c.layout);
        EXPECT_EQ(object->GetX(), c.x);
        EXPECT_EQ(object->GetY(), c.y);
        EXPECT_EQ(object->GetWidth(), c.width);
        EXPECT_EQ(object->GetHeight(), c.height);
    }
}

// A faulty statement changes nothing itself but does not stop the ones after it: x keeps 7 while
// y=5 still takes effect. Alpha is stored as given, with no clamp to 1.
TEST_F(LayoutTest, FaultsLeaveTheObjectAsItWas)
{
    testsupport::LogCapture log;
    object->SetX(7);
    Lay("center");
    // Rules out a missing parent or an unstored script as the reason why x did not change.
    ASSERT_NE(object->GetParent(), nullptr);
    ASSERT_EQ(object->GetLayout(), "center");
    EXPECT_EQ(object->GetX(), 7.0f);
    EXPECT_TRUE(log.contains("OPAL::EvaluateLayout error {center} at {object}"));
    Lay("x=unknown_name+1;y=5");
    EXPECT_EQ(object->GetX(), 7.0f);
    EXPECT_EQ(object->GetY(), 5.0f);
    Lay("alpha=1.5");
    EXPECT_EQ(object->GetAlpha(), 1.5f);

    // An object without a parent is not evaluated, and the walk ends there: the kid does have a
    // parent, yet its x=9 is not applied either.
    Probe orphan;
    orphan.SetLayout("x=5");
    orphan.AddChild(MakeProbe("kid"), true);
    orphan.FindChild("kid")->SetLayout("x=9");
    orphan.EvaluateLayout(true);
    EXPECT_EQ(orphan.GetX(), 0.0f);
    EXPECT_EQ(orphan.FindChild("kid")->GetX(), 0.0f);
}

// Dotted names reach a child (bg), the parent and a sibling (lua_edit): 200-30-1=169. Bare names
// fall back on properties, here one from the parent, one from the object and one from the
// application: 6+3+2=11. Random names are tested by range or magnitude, so the result is 1
// whatever was drawn.
TEST_F(LayoutTest, NamesOfRelativesPropertiesAndRandomValues)
{
    Probe* bg = Add(*object, "bg", 10, 10);
    bg->SetX(4);
    Probe* edit = Add(*parent, "lua_edit", 300, 30);
    (void)edit;
    parent->GetProperties()->SetFloat("gap", 6.0f);
    object->GetProperties()->SetInteger("count", 3);
    app.properties.SetFloat("margin", 2.0f);
    struct Case {
        const char* layout;
        float y;
    } cases[] = {
        {"y=bg.x_relative", 4},     {"y=bg.width_half", 5},       {"y=parent.height-lua_edit.height-1", 169},
        {"y=gap+count+margin", 11}, {"y=(rand>=0)*(rand<=1)", 1}, {"y=abs(RAND_SIGN)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        Lay(c.layout);
        EXPECT_EQ(object->GetY(), c.y);
    }
    float value = 0;
    // Without an object a geometry name cannot be resolved, but rand needs none.
    EXPECT_FALSE(Opal::ResolveDisplayObjectVariable(nullptr, "width_half", &value));
    EXPECT_TRUE(Opal::ResolveDisplayObjectVariable(nullptr, "rand", &value));
    EXPECT_FALSE(Opal::ResolveDisplayObjectVariable(object, "nothing.here", &value));
}

TEST_F(LayoutTest, EachEvaluationStartsFromTheStandardNames)
{
    testsupport::LogCapture log;
    Lay("a=5;y=a");
    EXPECT_EQ(object->GetY(), 5.0f);
    // The next evaluation no longer knows a.
    Lay("y=a+1");
    // Had a survived from the first script, y would now be 6.
    EXPECT_EQ(object->GetY(), 5.0f);
    EXPECT_TRUE(log.contains("'a'"));
    // Plain variables of another object do not leak either.
    Probe* other = Add(*root, "other", 10, 10);
    // Must read this object's own height, 10, not the 40 of the object evaluated before it.
    other->SetLayout("y=height");
    other->EvaluateLayout(false);
    EXPECT_EQ(other->GetY(), 10.0f);
}

TEST_F(LayoutTest, VisibleFollowsTheTree)
{
    Lay("visible=0");
    EXPECT_FALSE(object->visible);
    Lay("visible=1");
    EXPECT_TRUE(object->visible);
    // A layout that does not name it leaves the flag alone.
    object->SetVisible(false);
    Lay("x=1");
    EXPECT_FALSE(object->visible);
    object->SetVisible(true);
    // The object's own flag is still true, but the script sees visible as 0 because the parent is
    // hidden. Hence visible*5 is 0, and visible=visible writes that 0 into the object's own flag.
    parent->SetVisible(false);
    Lay("x=visible*5;visible=visible");
    EXPECT_EQ(object->GetX(), 0.0f);
    EXPECT_FALSE(object->visible);
}

// The stored centre is relative to the middle of the object: 10 from the left of a 100 wide object
// is -40, and adding 1 gives -39. The abs_ names are worked out before the script runs, so y gets
// 10 and not 11, and assigning abs_rotc_y has no effect.
TEST_F(LayoutTest, RotationCentresAreBoundInStoredForm)
{
    object->SetRotationCenter(Opal::PointF(10, 10), false);
    Lay("rotc_x=rotc_x+1;y=abs_rotc_x;abs_rotc_y=99");
    EXPECT_EQ(object->GetRotationCenter(true).x, -39.0f);
    EXPECT_EQ(object->GetY(), 10.0f);
    EXPECT_EQ(object->GetRotationCenter(false).y, 10.0f);
}

TEST(SetupLayoutVariables, RefusesNullAndSetsParentNames)
{
    ScriptBox box;
    EXPECT_FALSE(OpalAnimation::SetupLayoutVariables(nullptr, nullptr));
    EXPECT_FALSE(OpalAnimation::SetupLayoutVariables(&box, nullptr));
    Probe parent;
    // An odd width shows the rounding: 150.5 becomes 150 for center and -150.5 becomes -151 for
    // west.
    parent.SetWidth(301);
    Probe* child = MakeProbe("c");
    parent.AddChild(child, true);
    ASSERT_TRUE(OpalAnimation::SetupLayoutVariables(&box, child));
    EXPECT_EQ(box.GetVariables().at("center").value, 150.0f);
    EXPECT_EQ(box.GetVariables().at("west").value, -151.0f);
    EXPECT_EQ(box.GetVariables().count("screen_width"), 1u);
}
