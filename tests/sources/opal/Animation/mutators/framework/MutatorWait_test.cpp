/*
 * Checks the mutators that hold a timeline back: waiting for a duration, waiting for the object's
 * clock to reach a time, and resetting that clock. Scripted mutators placed around them log their
 * starts and updates in a shared journal, and StepOfStart turns that into the step in which the
 * next one begins. A wait added to an empty timeline starts at once, while one behind a running
 * mutator starts in a later update, so the order of the Add calls matters.
 */
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/MutatorResetTime.h"
#include "sources/opal/Animation/mutators/framework/MutatorWaitTime.h"
#include "tests/sources/opal/Animation/mutators/framework/MutatorTimeline.h"

using namespace OpalAnimation;
using testsupport::ScriptedMutator;

namespace {

// Results a scripted mutator returns from its successive updates.
constexpr int R = kMutatorRunning;
constexpr int F = kMutatorFinished;

using TimingTest = mutator_test::MutatorTimeline;

}  // namespace

TEST_F(TimingTest, WaitHoldsTheFadeUntilTheMoveEndsAndOneMoreSecond)
{
    AddScripted("move", {R, F});  // finishes in step 2
    Add("<mutWait time='1'/>");
    AddScripted("fade", {R});
    // Counting starts in step 2 (its dt included): 0.25 ... 1.0 in step 5,
    // past 1 in step 6.
    EXPECT_EQ(StepOfStart("fade", 10), 6);
}

TEST_F(TimingTest, WaitWithoutWaitPreviousCountsAtOnce)
{
    AddScripted("move", {R});
    Add("<mutWait WAIT_PREVIOUS='false' time='1'/>");
    AddScripted("fade", {R});
    // The wait starts in step 1, stands at 1.0 in step 4 and passes 1 in step 5.
    EXPECT_EQ(StepOfStart("fade", 10), 5);
    journal.clear();
    object.Update(kStep);
    // The journal logs the step in milliseconds, so 0.25 reads 250. Only the two scripted mutators
    // are left running.
    EXPECT_EQ(journal, (ScriptedMutator::Journal{"move 250", "fade 250"}));
}

TEST_F(TimingTest, ZeroWaitAtTheHeadIsDroppedAndBehindARunningMutatorWaitsForIt)
{
    Add("<mutWait time='0'/>");
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
    AddScripted("a", {R, R, F});
    Add("<mutWait/>");
    AddScripted("b", {R});
    // "a" finishes in step 3; the wait is then first, counts that step's dt
    // and ends, so "b" starts in the same step.
    EXPECT_EQ(StepOfStart("b", 10), 3);
}

TEST_F(TimingTest, WaitTimeBlocksUntilTheClockReachesItsTime)
{
    Add("<mutWaitTime time='2'/>");
    AddScripted("later", {R});
    // Reaching the time is enough here: eight steps of 0.25 make exactly 2. A mutWait has to go
    // past its time.
    EXPECT_EQ(StepOfStart("later", 20), 8);
}

TEST_F(TimingTest, ResetTimeMakesAWaitTimeCountFromTheReset)
{
    AddScripted("old", {R, R, R, R, F});
    // Brings the clock to 5 and finishes "old", so the next Add meets an empty timeline.
    for (int i = 0; i < 5; ++i)
        object.Update(1.0f);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
    Add("<mutWaitTime time='1'/>");  // the clock is past 1: dropped at once
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
    Add("<mutResetTime/>");
    Add("<mutWaitTime time='0.5*2'/>");
    AddScripted("after", {R});
    // Counted from the reset, the clock reaches 1 in the fourth step.
    EXPECT_EQ(StepOfStart("after", 20), 4);
}

TEST_F(TimingTest, WaitOnANamedChildWaitsForTheChildsMutators)
{
    auto child = std::make_unique<DisplayObject>();
    child->SetName("door");
    DisplayObject* door = child.get();
    object.AddChild(std::move(child));
    // Goes into the door's own manager, not the parent's, so the wait has to look at the child's
    // timeline.
    door->AddMutator(std::make_unique<ScriptedMutator>("open", &journal, std::vector<int>{R, F}), false);
    Add("<mutWait target='door'/>");
    AddScripted("enter", {R});
    // Children update before their parent's mutators: "open" ends in step 2.
    EXPECT_EQ(StepOfStart("enter", 10), 2);

    Add("<mutWait target='nowhere' time='5'/>");
    object.Update(kStep);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 1);  // only "enter"; the wait was dropped at start
}

TEST_F(TimingTest, WrittenAttributesAndDescription)
{
    // An expected text ending in "/>" also proves that no further attribute follows. A
    // wait_previous is written only when false, and a time that was not given appears as zero.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<mutWait time='1'/>", "<mutWait time=\"1\""},
        {"<mutWait wait_previous='false' tags='x'/>", "<mutWait wait_previous=\"0\" time=\"0.000000\""},
        {"<mutWaitTime time='w' global='true'/>", "<mutWaitTime time=\"w\" global=\"1\""},
        {"<mutWaitTime/>", "<mutWaitTime time=\"0.000000\"/>"},
        {"<mutResetTime global='false'/>", "<mutResetTime/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::unique_ptr<Mutator> m = Parse(c.in);
        ASSERT_NE(m, nullptr);
        const std::string text = Written(*m);
        EXPECT_NE(text.find(c.out), std::string::npos) << text;
        // These mutators do not write their tags, even when the source had some.
        EXPECT_EQ(text.find("tags"), std::string::npos);
    }
    EXPECT_EQ(MutatorWait(2.0f, false).Describe(), "{MutatorWait} Time: 2.000000 WaitPrevious : false");
    // Start needs a manager to work on and reports failure without one.
    EXPECT_FALSE(MutatorWait(1.0f, true).Start());  // held by no manager
    EXPECT_FALSE(MutatorWaitTime(1.0f).Start());
    EXPECT_FALSE(MutatorResetTime().Start());
}
