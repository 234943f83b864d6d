/*
 * Animates the properties of a named light inside a 3D container and checks the light's values
 * directly. The fixture reads a container with one lamp and a plain child object; mutators are
 * attached to either of them and find the light by name. A second fixture object serves only to
 * parse mutator text. The tests cover easing, clamping, formulas, relative offsets, switches, a
 * missing light and how long a held light lives.
 */
#include "sources/opal/Animation/mutators/render/Mutate3DLight.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "tests/sources/opal/Animation/mutators/framework/MutatorTimeline.h"
#include "tests/sources/opal/Animation/view3d/View3DFixture.h"

using namespace OpalAnimation;

namespace {

class LightMutatorTest : public view3dtest::View3DFixture {
protected:
    static constexpr float kStep = 0.25f;

    LightMutatorTest()
    {
        // Done here because the nested timeline is never run as a test, so its SetUp is not
        // called.
        RegisterAnimationMutators();
        lights = Read<Lights3D>(
            "<Lights3D width='201' height='100'><Lights>"
            "<PointLight name='lamp' position='1,2,3' mode='pixel'/>"
            "</Lights></Lights3D>");
        child = new DisplayObject();
        lights->AddChild(child, true);
        // A bare pointer that relies on the container, or on a mutator holding the light, to keep
        // it alive.
        lamp = lights->FindLight("lamp").get();
    }
    // Empty text only advances time, and zero steps show what the mutator did when it was added.
    void Run(DisplayObject* on, const std::string& xml, int steps)
    {
        if (!xml.empty())
            on->AddMutator(timeline.Parse(xml), false);
        for (int i = 0; i < steps; ++i)
            on->Update(kStep);
    }

    struct Timeline : mutator_test::MutatorTimeline {
        // The test base class is abstract without this; it is never run.
        void TestBody() override {}
        using MutatorTimeline::Parse;
    } timeline;
    std::unique_ptr<Lights3D> lights;
    DisplayObject* child = nullptr;
    Light3DBase* lamp = nullptr;
};

TEST_F(LightMutatorTest, ColourEasesWithAnyCaseAndIsClampedWhileComponentsAreNot)
{
    ASSERT_NE(lamp, nullptr);
    // Two steps of 0.25 use up the half second, so the end colour is reached exactly.
    Run(child, "<mut3DLight name='lamp' property='Color' value='1,0.5,0' time='0.5'/>", 2);
    EXPECT_FLOAT_EQ(lamp->color.r, 1.0f);
    EXPECT_FLOAT_EQ(lamp->color.g, 0.5f);
    EXPECT_FLOAT_EQ(lamp->color.b, 0.0f);
    EXPECT_FLOAT_EQ(lamp->color.a, 1.0f);
    // A whole colour is limited to 0 to 1: 2 becomes 1, -1 becomes 0 and the alpha of 3 becomes 1.
    // The single component set below keeps its 2.
    Run(child, "<mut3DLight name='lamp' property='color' value='2,-1,0.5,3'/>", 0);
    EXPECT_FLOAT_EQ(lamp->color.r, 1.0f);
    EXPECT_FLOAT_EQ(lamp->color.g, 0.0f);
    EXPECT_FLOAT_EQ(lamp->color.a, 1.0f);
    Run(child, "<mut3DLight name='lamp' property='color.r' value='2'/>", 0);
    EXPECT_FLOAT_EQ(lamp->color.r, 2.0f);
}

TEST_F(LightMutatorTest, FormulasSeeTheContainerAndTheLight)
{
    Run(lights.get(), "<mut3DLight name='lamp' property='position' value='center;middle'/>", 0);
    // The centre of the odd width 201 is a whole 100, not 100.5.
    EXPECT_FLOAT_EQ(lamp->position.x, 100.0f);
    EXPECT_FLOAT_EQ(lamp->position.y, 50.0f);
    EXPECT_FLOAT_EQ(lamp->position.z, 3.0f);  // two parts keep the light's z
    Run(child, "<mut3DLight name='lamp' property='intensity' value='z * 2'/>", 0);
    // Here z is the light's own 3, which gives 6.
    EXPECT_FLOAT_EQ(lamp->intensity, 6.0f);
}

TEST_F(LightMutatorTest, OffsetsMoveFromTheValueAtStartAndBoolsSwitchAtTheEnd)
{
    lamp->position.x = 5.0f;
    Run(child, "<mut3DLightOffset name='lamp' property='x' value='10' time='1'/>", 2);
    // Half of the offset of 10 is added to the starting 5; the next two steps add the rest.
    EXPECT_FLOAT_EQ(lamp->position.x, 10.0f);
    Run(child, "", 2);
    EXPECT_FLOAT_EQ(lamp->position.x, 15.0f);

    Run(child, "<mut3DLight name='lamp' property='enabled' value='false' time='0.5'/>", 1);
    // At half time the switch still has its old value; it changes only when the time is up.
    EXPECT_TRUE(lamp->enabled);
    Run(child, "", 1);
    EXPECT_FALSE(lamp->enabled);
}

TEST_F(LightMutatorTest, AMissingLightChangesNothingAndTheMutatorEndsAfterItsTime)
{
    Run(child, "<mut3DLight name='nobody' property='x' value='10' time='0.5'/>", 1);
    // With no light to change, the mutator still takes its full half second, so whatever follows
    // it keeps its timing.
    EXPECT_EQ(child->GetMutatorManager()->GetCount(), 1);
    Run(child, "", 1);
    EXPECT_EQ(child->GetMutatorManager()->GetCount(), 0);
    EXPECT_FLOAT_EQ(lamp->position.x, 1.0f);
}

TEST_F(LightMutatorTest, TheHeldLightOutlivesItsContainer)
{
    std::unique_ptr<Mutator> m = timeline.Parse("<mut3DLight name='lamp' property='x' value='7' time='1'/>");
    auto* light = static_cast<Mutate3DLight*>(m.get());
    // Bound and started by hand instead of being added, so the test keeps the mutator after the
    // container is gone.
    light->Bind(child, child->GetMutatorManager());
    ASSERT_TRUE(light->Start());
    std::unique_ptr<Mutator> clone = light->Clone();
    // Destroys the container with its child; from here only the mutator and its clone hold the
    // light.
    lights.reset();
    ASSERT_NE(static_cast<Mutate3DLight*>(clone.get())->GetLight(), nullptr);
    // No update has run, so x is still the 1 from the document.
    EXPECT_FLOAT_EQ(static_cast<Mutate3DLight*>(clone.get())->GetLight()->position.x, 1.0f);
}

}  // namespace
