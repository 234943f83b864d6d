/*
 * Checks the motion of an island in the menu: a sine bob of its ground, a squash while it is
 * pressed, and two particle effects that depend on its place in the carousel. The fixture builds
 * an item with all its children by hand, and the tests drive it through SetState, the press events
 * and Update with chosen time steps. Children must be added before InitAll, which finds them and
 * records their resting heights. Bob time and squash advance only in Update, so each test steps
 * time before it looks at positions.
 */
#include "game/mainmenu/IslandItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/math/FastMath.h"
#include "sources/opal/Animation/pyro/PyroEffect.h"
#include "sources/opal/Animation/pyro/PyroEffectInstance.h"
#include "sources/opal/document/DOM.h"

namespace {

using OpalAnimation::DisplayObject;

// A 200 x 200 island with its ground at y 40, its shadow at y 150 and its
// two particle effects (without a particle library: they only run or not),
// bobbing from phase 0.
class IslandItemTest : public ::testing::Test {
protected:
    IslandItemTest()
    {
        item.SetWidth(200.0f);
        item.SetHeight(200.0f);
        ground = Add("ground", 40.0f);
        shadow = Add("shadow", 150.0f);
        background = AddEffect("PyroBackground");
        click = AddEffect("PyroClicked");
        item.InitAll();
        // Must follow InitAll, which picks a random phase; from 0 the ground's height can be
        // computed exactly.
        item.SetBobTime(0.0f);
    }
    ~IslandItemTest() override { item.RemoveAllChildren(true); }

    DisplayObject* Add(const char* name, float y)
    {
        auto child = std::make_unique<DisplayObject>();
        child->SetName(name);
        child->SetY(y);
        child->SetWidth(100.0f);
        child->SetHeight(50.0f);
        // Taken before the move, which leaves the unique pointer empty. The item holds the child
        // from then on, and the fixture only looks at it.
        DisplayObject* raw = child.get();
        item.AddChild(std::move(child));
        return raw;
    }
    PyroEffect* AddEffect(const char* name)
    {
        // The effect starts switched off, so a running effect in a test can only have been started
        // by the item.
        const std::string xml = std::string("<PyroEffect name='") + name + "' start='false'/>";
        std::unique_ptr<Opal::DOMDoc> doc(
            Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML));
        auto effect = std::make_unique<PyroEffect>();
        effect->ParseDOM(doc->GetRoot().ChildrenBegin(), nullptr);
        PyroEffect* raw = effect.get();
        item.AddChild(std::move(effect));
        return raw;
    }
    static bool Running(const PyroEffect* effect) { return effect->GetInstance()->IsRunning(); }
    // Frames of 10 ms.
    void Run(float seconds)
    {
        // Adding a half rounds to the nearest frame count. Without it, a product slightly below a
        // whole number would lose a frame, and a squash timed to the exact end would fall short.
        for (int i = 0; i < static_cast<int>(seconds * 100.0f + 0.5f); ++i)
            item.Update(0.01f);
    }

    IslandItem item;
    DisplayObject* ground = nullptr;
    DisplayObject* shadow = nullptr;
    PyroEffect* background = nullptr;
    PyroEffect* click = nullptr;
};

TEST_F(IslandItemTest, InitBindsTheChildrenAndStartsFromARandomPhase)
{
    IslandItem fresh;
    // Without SetBobTime the phase stays as InitAll chose it, so only its range can be checked.
    fresh.InitAll();
    EXPECT_GE(fresh.GetBobTime(), 0.0f);
    EXPECT_LE(fresh.GetBobTime(), 10.0f);
    EXPECT_FLOAT_EQ(40.0f, item.GetGroundBaseY());
    EXPECT_FLOAT_EQ(150.0f, item.GetShadowBaseY());
    EXPECT_EQ(background, item.GetBackgroundEffect());
    EXPECT_EQ(click, item.GetClickEffect());
    EXPECT_FALSE(Running(background));
    EXPECT_TRUE(item.IsA("CarouselItem"));
}

TEST_F(IslandItemTest, GroundBobsTenPixelsAtTheItemsScaleAndTheShadowKeepsItsPlace)
{
    struct Case {
        float scale;
        float seconds;
        float shadowY;
    };
    // Scale 0.5, height 200, shadow base 150: 150 / 0.5 - (100 / 0.5) x 0.5 = 200.
    const Case cases[] = {{1.0f, 0.5f, 150.0f}, {0.5f, 0.5f, 200.0f}, {0.75f, 1.57f, 150.0f / 0.75f - 100.0f / 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        item.SetScaleX(c.scale);
        item.SetScaleY(c.scale);
        // Update adds to the bob time, so it is set back for each case.
        item.SetBobTime(0.0f);
        item.Update(c.seconds);
        // At scale 0.5 after half a second this is 40 + 0.479 x 5, about 42.4.
        EXPECT_NEAR(40.0f + FastSin(c.seconds) * 10.0f * c.scale, ground->GetY(), 1e-4f);
        EXPECT_NEAR(c.shadowY, shadow->GetY(), 1e-3f);
    }
    // A whole period (2π s) brings the ground back.
    item.SetScaleX(1.0f);
    item.SetBobTime(0.0f);
    item.Update(6.2831855f);
    EXPECT_NEAR(40.0f, ground->GetY(), 1e-3f);
    // A vanishing scale leaves the shadow where it was.
    const float before = shadow->GetY();
    // The shadow's height is divided by the scale, so zero would throw it to infinity; the item
    // has to leave it alone instead.
    item.SetScaleX(0.0f);
    item.Update(0.01f);
    EXPECT_FLOAT_EQ(before, shadow->GetY());
}

TEST_F(IslandItemTest, PressSquashesInATenthAndReleaseSpringsBackInFourTenths)
{
    item.OnPressed();
    EXPECT_TRUE(item.IsPressed());
    Run(0.05f);
    EXPECT_LT(item.GetSquash(), 1.0f);
    EXPECT_GT(item.GetSquash(), 0.9f);
    // A second press while held starts no second squash.
    item.OnPressed();
    Run(0.05f);
    // Had the second press begun a new squash, 0.05 s would not have been enough to arrive at 0.9.
    EXPECT_FLOAT_EQ(0.9f, item.GetSquash());
    EXPECT_FLOAT_EQ(0.9f, ground->GetScaleX());
    EXPECT_FLOAT_EQ(0.9f, ground->GetScaleY());

    item.OnReleased();
    EXPECT_FALSE(item.IsPressed());
    Run(0.2f);
    EXPECT_GT(item.GetSquash(), 0.9f);
    EXPECT_LT(item.GetSquash(), 1.0f);
    Run(0.2f);
    EXPECT_FLOAT_EQ(1.0f, item.GetSquash());
    EXPECT_FLOAT_EQ(1.0f, ground->GetScaleX());

    // A cancelled press springs back the same way; one without a press does nothing.
    item.OnPressed();
    Run(0.1f);
    item.OnPressCancelled();
    Run(0.4f);
    EXPECT_FLOAT_EQ(1.0f, item.GetSquash());
    item.OnPressCancelled();
    Run(0.1f);
    EXPECT_FLOAT_EQ(1.0f, item.GetSquash());
}

TEST_F(IslandItemTest, BackgroundRunsInTheMiddleAndLeavingSpringsTheGroundBack)
{
    item.SetState(kCarouselCentered, 1.0f);
    item.Update(0.01f);
    EXPECT_TRUE(item.IsBackgroundRunning());
    EXPECT_TRUE(Running(background));

    item.OnPressed();
    Run(0.1f);
    EXPECT_FLOAT_EQ(0.9f, item.GetSquash());
    // Scrolled out of the middle while held.
    item.SetState(kCarouselLeaving, 0.9f);
    // One update after the state change is enough to stop the effect and drop the press, with no
    // release event. The squash then takes the usual 0.4 s to return to 1.
    item.Update(0.01f);
    EXPECT_FALSE(item.IsBackgroundRunning());
    EXPECT_FALSE(Running(background));
    EXPECT_FALSE(item.IsPressed());
    Run(0.4f);
    EXPECT_FLOAT_EQ(1.0f, item.GetSquash());
}

TEST_F(IslandItemTest, OnlyASideIslandPlaysItsClickEffect)
{
    item.SetState(kCarouselCentered, 1.0f);
    item.OnPressed();
    EXPECT_FALSE(Running(click));
    // The release is needed: a press on an item still held is ignored, and the effect would not
    // start for that reason alone.
    item.OnReleased();
    item.SetState(kCarouselShown, 1.0f);
    item.OnPressed();
    EXPECT_TRUE(Running(click));
}

// Walks through the same states and events with no ground, shadow or effects to act on. The steps
// of 0.2 and 0.5 s are longer than the squash and the return, so they also show that a large step
// ends exactly at 1 and does not run past it.
TEST(IslandItemAlone, WorksWithoutAnyChild)
{
    IslandItem item;
    item.SetHeight(100.0f);
    item.InitAll();
    item.SetState(kCarouselCentered, 1.0f);
    item.OnPressed();
    item.Update(0.2f);
    item.SetState(kCarouselShown, 1.0f);
    item.OnReleased();
    item.Update(0.5f);
    EXPECT_FLOAT_EQ(1.0f, item.GetSquash());
    auto copy = item.Clone(true);
    ASSERT_NE(nullptr, copy);
}

}  // namespace
