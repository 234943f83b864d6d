/*
 * Tests the manager that runs an object's mutators in order, using scripted mutators that return
 * preset results and log every start and update. An update walks from the head, starts what has
 * not started yet, drops what has finished and stops at the first one that blocks. The tests add
 * mutators through the fixture, call Update directly on the manager and compare the journal, which
 * Take empties between checks. Some of them change the manager from inside a mutator's own update.
 */
#include "sources/opal/Animation/mutators/framework/OrderedMutatorManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "tests/support/opal/ScriptedMutator.h"

using namespace OpalAnimation;

namespace {

using Journal = std::vector<std::string>;

using Scripted = testsupport::ScriptedMutator;

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterAnimationMutators(); }
    // The returned pointer is only good while the manager holds the mutator; a failed start or a
    // finished run ends that.
    Scripted* Add(const std::string& name, std::vector<int> results, int mode = MutatorManager::kAppend,
                  bool starts = true)
    {
        auto m = std::make_unique<Scripted>(name, &journal, std::move(results), starts);
        Scripted* raw = m.get();
        manager.Add(&object, std::move(m), mode);
        return raw;
    }
    // Empties the journal as it returns it, so each check sees only what happened since the last
    // one.
    Journal Take() { return std::exchange(journal, {}); }

    // Declared before the manager and so destroyed after it, because the scripted mutators hold
    // its address.
    Journal journal;
    DisplayObject object;
    OrderedMutatorManager manager;
};

constexpr int R = kMutatorRunning;
constexpr int F = kMutatorFinished;
constexpr int B = kMutatorBlocking;

}  // namespace

TEST_F(ManagerTest, FirstAddStartsAtOnceAndBlockingHoldsBackTheRest)
{
    Add("move", {R, R, F});
    EXPECT_EQ(Take(), (Journal{"start move"}));
    Add("wait", {B, F});
    Add("fade", {R});
    EXPECT_EQ(Take(), Journal{});  // only the first add starts
    manager.Update(0.01f);
    EXPECT_EQ(Take(), (Journal{"move 10", "start wait", "wait 10"}));
    // The wait finishes in this update, so the fade starts in the same walk and receives the full
    // step.
    manager.Update(0.02f);
    EXPECT_EQ(Take(), (Journal{"move 20", "wait 20", "start fade", "fade 20"}));
    manager.Update(0.01f);
    EXPECT_EQ(Take(), (Journal{"move 10", "fade 10"}));
    EXPECT_EQ(manager.GetCount(), 1);
    // The clock adds up every step, including those in which something blocked: 0.01 + 0.02 +
    // 0.01.
    EXPECT_FLOAT_EQ(manager.GetTime(), 0.04f);
}

TEST_F(ManagerTest, OneShotsAtTheHeadAllActInOneUpdateAndFailedStartsAreDropped)
{
    Add("a", {F});
    Add("b", {F}, MutatorManager::kAppend, false);
    Add("c", {F});
    Add("d", {B});
    Add("e", {R});
    Take();
    manager.Update(0.01f);
    // "b" logs its start but gets no update because the start fails. The walk goes on to "d",
    // which blocks, so "e" is not started.
    EXPECT_EQ(Take(), (Journal{"a 10", "start b", "start c", "c 10", "start d", "d 10"}));
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(static_cast<Scripted*>(manager.GetCurrent())->name, "d");
}

TEST_F(ManagerTest, FailedStartIntoAnEmptyManagerLeavesItEmpty)
{
    Add("x", {R}, MutatorManager::kFront, false);
    EXPECT_EQ(manager.GetCount(), 0);
    Add("y", {R}, MutatorManager::kFront);  // front into an empty manager starts like append
    // The start of "x" is logged although it fails, and the manager is then empty again for "y".
    EXPECT_EQ(Take(), (Journal{"start x", "start y"}));
    EXPECT_EQ(manager.GetCount(), 1);
    // A null mutator is ignored and leaves the count alone.
    manager.Add(&object, nullptr, MutatorManager::kAppend);
    EXPECT_EQ(manager.GetCount(), 1);
}

TEST_F(ManagerTest, AfterCurrentDuringAWalkRunsNextInTheSameWalkInOrderAdded)
{
    Scripted* head = Add("head", {R});
    Add("tail", {R});
    head->onUpdate = [&] {
        // Adds only in the first update; otherwise every walk would insert two more.
        if (head->step == 0) {
            Add("one", {F}, MutatorManager::kAfterCurrent);
            // Goes behind "one" and not directly behind the head, so mutators added during one
            // walk run in the order they were added.
            Add("two", {R}, MutatorManager::kAfterCurrent);
        }
    };
    Take();
    manager.Update(0.01f);
    EXPECT_EQ(Take(), (Journal{"head 10", "start one", "one 10", "start two", "two 10", "start tail", "tail 10"}));
    Add("three", {R}, MutatorManager::kAfterCurrent);  // outside a walk: appended
    manager.Update(0.01f);
    EXPECT_EQ(Take(), (Journal{"head 10", "two 10", "tail 10", "start three", "three 10"}));
}

TEST_F(ManagerTest, ListInFrontModeKeepsItsOrder)
{
    Add("old", {R});
    auto list = std::make_unique<MutatorList>();
    list->AddMutator(std::make_unique<Scripted>("l1", &journal, std::vector<int>{R}));
    list->AddMutator(std::make_unique<Scripted>("l2", &journal, std::vector<int>{R}));
    // The list goes in front as a block: "l1", "l2", then "old". Its members start in the next
    // update, since the manager was not empty.
    EXPECT_TRUE(manager.AddList(&object, std::move(list), MutatorManager::kFront));
    EXPECT_FALSE(manager.AddList(&object, nullptr, MutatorManager::kAppend));
    Take();
    manager.Update(0.01f);
    EXPECT_EQ(Take(), (Journal{"start l1", "l1 10", "start l2", "l2 10", "old 10"}));
}

TEST_F(ManagerTest, ClearDuringTheWalkStopsEveryMutatorAndDeletesThemAfterwards)
{
    Scripted* first = Add("first", {R});
    Add("second", {R});
    first->onUpdate = [&] {
        manager.Clear();
        EXPECT_EQ(manager.GetCount(), 0);
        Add("fresh", {R});                          // the manager counts as empty: started now
        journal.push_back("still " + first->name);  // not deleted under its own update
    };
    Take();
    // "second" is neither started nor updated after the clear, while "fresh" starts inside Add and
    // still gets this walk's step.
    manager.Update(0.01f);
    EXPECT_EQ(Take(), (Journal{"first 10", "start fresh", "still first", "fresh 10"}));
    EXPECT_EQ(manager.GetCount(), 1);
    manager.Update(0.01f);
    EXPECT_EQ(Take(), (Journal{"fresh 10"}));
}

TEST_F(ManagerTest, CopyToGivesTheObjectUnstartedClonesOnly)
{
    Add("a", {R});
    Add("b", {R});
    manager.Update(0.01f);
    DisplayObject other;
    // Has to disappear: copying replaces what the other object already held.
    other.AddMutator(std::make_unique<Scripted>("gone", &journal, std::vector<int>{R}), false);
    Take();
    manager.CopyTo(&other);
    MutatorManager* copy = other.GetMutatorManager();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetCurrent()->GetTarget(), &other);
    EXPECT_EQ(copy->GetCurrent()->GetManager(), copy);
    // Cloning a running mutator logs no start; the clones begin in their own first update.
    EXPECT_EQ(Take(), Journal{});
    copy->Update(0.02f);
    EXPECT_EQ(Take(), (Journal{"start a", "a 20", "start b", "b 20"}));
}

TEST_F(ManagerTest, ClockRunsWithoutMutatorsAndSurvivesClear)
{
    manager.Update(0.5f);
    // Clearing removes mutators but leaves the clock; only ResetTime puts it back to zero.
    manager.Clear();
    manager.Update(0.25f);
    EXPECT_FLOAT_EQ(manager.GetTime(), 0.75f);
    manager.ResetTime();
    EXPECT_FLOAT_EQ(manager.GetTime(), 0.0f);
}

TEST_F(ManagerTest, UnknownAddModeTakesNothing)
{
    Add("a", {R});
    // 7 is none of the add modes, so the mutator is not taken and "a" stays alone.
    Add("b", {R}, 7);
    EXPECT_EQ(manager.GetCount(), 1);
}
