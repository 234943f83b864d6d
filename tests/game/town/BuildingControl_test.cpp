/*
 * Checks how a building changes from one stage picture to another and how a preview does the same
 * with plain pictures. Stages are children tagged "stage" whose names are their numbers, and Init
 * collects them, so a test adds its stages first. An animated SetStage queues a disappear and an
 * appear entry, which Update works through from the front; scripted skeletons let a test end an
 * animation by hand with Finish. A still SetStage shows the new stage at once and drops the queue.
 */
#include "game/town/BuildingControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/town/PreviewControl.h"
#include "tests/support/game/ScriptedStageMovie.h"
#include "tests/support/log/LogCapture.h"

using testsupport::ScriptedSkeleton;

namespace {

class BuildingTest : public ::testing::Test {
protected:
    BuildingTest() {}
    // A stage child under the name, tagged "stage".
    template <class T = OpalAnimation::DisplayObject>
    T* AddStage(const char* name, std::unique_ptr<T> stage = std::make_unique<T>())
    {
        // Taken before the move; the pointer stays good because the building owns the stage from
        // then on.
        T* raw = stage.get();
        raw->SetName(name);
        raw->AddTag("stage");
        building.AddChild(std::move(stage));
        return raw;
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            building.Update(0.01f);
    }
    // A stage counts as shown when it is both visible and running, so one that is merely paused
    // counts as hidden.
    static bool Shown(const OpalAnimation::DisplayObject* o) { return o->visible && !o->IsPaused(); }

    // Declared above the building, so the scripted movies are in place before any stage is made
    // and outlast the building.
    testsupport::ScriptedStageMovieScope movies;
    BuildingControl building;
};

}  // namespace

TEST_F(BuildingTest, AnimatedStagesDisappearThenAppearThenIdle)
{
    ScriptedSkeleton* s0 = AddStage("0", std::make_unique<ScriptedSkeleton>());
    ScriptedSkeleton* s1 = AddStage("1", std::make_unique<ScriptedSkeleton>());
    ScriptedSkeleton* s2 = AddStage("2", std::make_unique<ScriptedSkeleton>());
    building.Init();
    EXPECT_EQ(building.GetStage(), 0);
    // Stage 0 is not counted: the three entries 0, 1 and 2 give 2.
    EXPECT_EQ(building.GetStageCount(), 2);
    EXPECT_TRUE(Shown(s0));
    EXPECT_EQ(s0->current, "idle");
    EXPECT_FALSE(Shown(s1));
    EXPECT_FALSE(Shown(s2));
    // Hidden stages get their idle loop from Init as well.
    EXPECT_EQ(s1->calls, (std::vector<std::string>{"loop idle on"}));

    building.SetTargetStage(1);
    building.SetStage(1, true);
    EXPECT_EQ(building.GetStage(), 1) << "the new stage counts as soon as the call returns";
    EXPECT_EQ(building.GetTargetStage(), -1);
    Step(3);
    EXPECT_EQ(s0->current, "disappear");
    EXPECT_TRUE(Shown(s0)) << "the old stage plays to its end";
    EXPECT_FALSE(Shown(s1));
    // The front entry still waits for stage 0, so an end reported by stage 1 must not move the
    // queue on.
    s1->Finish();
    Step();
    EXPECT_EQ(s0->current, "disappear") << "another stage's completion does not end the front entry";
    // The end of the animation hides the old stage at once, but the next entry starts with the
    // following update.
    s0->Finish();
    EXPECT_FALSE(Shown(s0));
    Step();
    EXPECT_TRUE(Shown(s1));
    EXPECT_EQ(s1->current, "appear");
    // Posed after the appear animation was set, so the stage does not first show the idle pose it
    // had from Init.
    EXPECT_EQ(s1->calls.back(), "pose");
    s1->Finish();
    EXPECT_EQ(s1->current, "idle");
    Step();
    EXPECT_TRUE(building.GetQueue().empty());
}

TEST_F(BuildingTest, PlainStagesSwitchOneStepPerUpdate)
{
    OpalAnimation::DisplayObject* s0 = AddStage("0");
    OpalAnimation::DisplayObject* s1 = AddStage("1");
    building.Init();
    building.SetStage(1, true);
    // With no animation to wait for, each entry takes one update: the first hides stage 0, the
    // second shows stage 1, the third finds the queue done. In between neither stage is shown.
    Step();
    EXPECT_FALSE(Shown(s0));
    EXPECT_FALSE(Shown(s1));
    Step();
    EXPECT_TRUE(Shown(s1));
    Step();
    EXPECT_TRUE(building.GetQueue().empty());
}

TEST_F(BuildingTest, AMissingAnimationMakesTheChangeInstant)
{
    // The set names the animations the skeleton has; without "appear" and "disappear" it changes
    // as quickly as a plain stage.
    ScriptedSkeleton* s0 = AddStage("0", std::make_unique<ScriptedSkeleton>(std::set<std::string>{"idle"}));
    ScriptedSkeleton* s1 = AddStage("1", std::make_unique<ScriptedSkeleton>(std::set<std::string>{"idle"}));
    building.Init();
    building.SetStage(1, true);
    Step(2);
    EXPECT_FALSE(Shown(s0));
    EXPECT_TRUE(Shown(s1));
    EXPECT_EQ(s1->current, "idle");
    Step();
    EXPECT_TRUE(building.GetQueue().empty());
}

TEST_F(BuildingTest, StagesWrapByTheirCountAndAStillSetStopsTheQueue)
{
    OpalAnimation::DisplayObject* s0 = AddStage("0");
    OpalAnimation::DisplayObject* s1 = AddStage("1");
    ScriptedSkeleton* s2 = AddStage("2", std::make_unique<ScriptedSkeleton>());
    building.Init();
    building.SetStage(2, false);
    EXPECT_TRUE(Shown(s2));
    EXPECT_EQ(s2->calls.back(), "pose");
    EXPECT_FALSE(Shown(s0));
    // Three entries, 0 to 2, so 3 modulo 3 gives stage 0.
    building.SetStage(3, false);
    EXPECT_EQ(building.GetStage(), 0);
    EXPECT_TRUE(Shown(s0));
    EXPECT_FALSE(Shown(s2));
    // Leaves two entries waiting, which the still set after it has to drop, or stage 1 would
    // appear later over stage 2.
    building.SetStage(1, true);
    building.SetStage(2, false);
    EXPECT_TRUE(building.GetQueue().empty());
    EXPECT_FALSE(Shown(s1));
    EXPECT_TRUE(Shown(s2));
    // Not wrapped: in C++ -4 % 3 is -1, which names no stage.
    building.SetStage(-4, false);
    EXPECT_EQ(building.GetStage(), 0) << "a negative stage counts as 0";
}

TEST_F(BuildingTest, WithoutStageZeroNothingShowsAndOnlyTheAppearIsQueued)
{
    OpalAnimation::DisplayObject* s1 = AddStage("1");
    OpalAnimation::DisplayObject* s2 = AddStage("2");
    building.Init();
    EXPECT_FALSE(Shown(s1));
    EXPECT_FALSE(Shown(s2));
    EXPECT_EQ(building.GetStage(), -1);
    EXPECT_EQ(building.GetStageCount(), 2) << "the empty stage-0 entry counts";
    building.SetStage(1, true);
    // There is no old stage to take away, so the appear entry stands at the front and the first
    // update already shows stage 1.
    ASSERT_EQ(building.GetQueue().size(), 1u);
    EXPECT_EQ(building.GetQueue().front().action, BuildingControl::kAppear);
    Step();
    EXPECT_TRUE(Shown(s1));
}

TEST_F(BuildingTest, StageRectanglesComeFromTheOutlineOrTheSkeletonBounds)
{
    OpalAnimation::DisplayObject* s1 = AddStage("1");
    s1->SetX(100.0f);
    s1->SetY(50.0f);
    s1->SetWidth(80.0f);
    s1->SetHeight(60.0f);
    ScriptedSkeleton* s2 = AddStage("2", std::make_unique<ScriptedSkeleton>());
    s2->SetX(300.0f);
    s2->SetY(200.0f);
    building.SetX(10.0f);
    building.Init();
    // A stage that is absent or beyond the last answers a size of -1, which no real stage has.
    const Opal::RectF none = building.GetStageRect(0);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.width, -1.0f);
    EXPECT_EQ(none.height, -1.0f);
    EXPECT_EQ(building.GetStageRect(3).width, -1.0f);
    const Opal::RectF plain = building.GetStageRect(1);
    // The building's own 10 is added to the stage's 100.
    EXPECT_FLOAT_EQ(plain.x, 110.0f);
    EXPECT_FLOAT_EQ(plain.y, 50.0f);
    EXPECT_FLOAT_EQ(plain.width, 80.0f);
    EXPECT_FLOAT_EQ(plain.height, 60.0f);
    const Opal::RectF movie = building.GetStageRect(2);
    // The stage stands at 10 + 300 = 310 and 200; the skeleton's bounds begin 10 to the left of
    // that and 20 above.
    EXPECT_FLOAT_EQ(movie.x, 300.0f);
    EXPECT_FLOAT_EQ(movie.y, 180.0f);
    EXPECT_FLOAT_EQ(movie.width, 40.0f);
    EXPECT_FLOAT_EQ(movie.height, 30.0f);
    // Empty bounds are those of a skeleton that has not been drawn, so the stage's own position
    // and size are used.
    s2->bounds = Opal::RectF();
    s2->SetWidth(50.0f);
    s2->SetHeight(20.0f);
    const Opal::RectF undrawn = building.GetStageRect(2);
    EXPECT_FLOAT_EQ(undrawn.x, 310.0f) << "a movie that drew nothing yet answers its box";
    EXPECT_FLOAT_EQ(undrawn.width, 50.0f);
}

TEST_F(BuildingTest, NamesThatAreNoNumberBecomeStageZeroWithALogLine)
{
    testsupport::LogCapture log;
    building.SetName("Building_1");
    OpalAnimation::DisplayObject* s0 = AddStage("0");
    OpalAnimation::DisplayObject* odd = AddStage("roof");
    AddStage("1");
    building.Init();
    // "roof" is read as 0 and was added after "0", so it takes that place, which leaves two
    // entries and a count of 1.
    EXPECT_EQ(building.GetStageObject(0), odd);
    EXPECT_FALSE(Shown(s0)) << "the replaced stage 0 is hidden";
    EXPECT_TRUE(Shown(odd));
    EXPECT_EQ(building.GetStageCount(), 1);
    EXPECT_TRUE(log.contains("stage 'roof' is no stage number"));
}

TEST_F(BuildingTest, ACloneCollectsItsOwnStages)
{
    AddStage("0");
    AddStage("1");
    building.Init();
    std::unique_ptr<OpalAnimation::DisplayObject> copy = building.Clone(true);
    ASSERT_NE(copy, nullptr);
    auto* clone = dynamic_cast<BuildingControl*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetStageObject(1), nullptr) << "OnCloned empties the map";
    clone->Init();
    ASSERT_NE(clone->GetStageObject(1), nullptr);
    // With a copied map the clone would switch the stages of the original building.
    EXPECT_NE(clone->GetStageObject(1), building.GetStageObject(1));
}

TEST(PreviewControlTest, PicturesShowOneStageAtATime)
{
    PreviewControl preview;
    auto* p1 = new OpalAnimation::DisplayObject();
    p1->SetName("1");
    auto* p2 = new OpalAnimation::DisplayObject();
    p2->SetName("2");
    preview.AddChild(p1, true);
    preview.AddChild(p2, true);
    preview.Init();
    // Picture names start at 1 and stages at 0, so stage 0 shows "1". Pictures are hidden by their
    // alpha.
    EXPECT_EQ(p1->GetAlpha(), 1.0f);
    EXPECT_EQ(p2->GetAlpha(), 0.0f);
    EXPECT_TRUE(preview.HasStage());
    EXPECT_FALSE(preview.IsLastStage());
    preview.SetStage(1);
    EXPECT_EQ(p1->GetAlpha(), 0.0f);
    EXPECT_EQ(p2->GetAlpha(), 1.0f);
    EXPECT_TRUE(preview.HasStage());
    EXPECT_TRUE(preview.IsLastStage());
    preview.SetStage(2);
    EXPECT_EQ(p2->GetAlpha(), 0.0f);
    // Stage 2 would need a picture "3"; the number is kept as given, and no picture shows.
    EXPECT_FALSE(preview.HasStage());
    EXPECT_EQ(preview.GetStage(), 2);
}
