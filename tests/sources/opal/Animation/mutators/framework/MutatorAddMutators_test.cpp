/*
 * Covers the mutators that add named lists, clear mutators, store variables and delete objects.
 * DefineList puts a list into the library, and addMutList elements or AddMutatorListByName bring
 * copies of it into an object's manager. Steps then updates the object, whose manager walks its
 * mutators in order. Results are read from variables, the journal of the scripted mutators and the
 * number of mutators left. A mutator added to an idle object starts at once, but behind a running
 * one it waits for the next step, which is why several tests add a running one first.
 */
#include "sources/opal/Animation/mutators/framework/MutatorAddMutators.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/OrderedMutatorManager.h"
#include "sources/opal/properties/Properties.h"
#include "tests/sources/opal/Animation/mutators/framework/MutatorTimeline.h"
#include "tests/support/log/LogCapture.h"

using namespace OpalAnimation;
using testsupport::ScriptedMutator;

namespace {

// Results a scripted mutator returns step by step: R, R, F ends in the third step. A script of
// just R goes on running in later steps.
constexpr int R = kMutatorRunning;
constexpr int F = kMutatorFinished;

// The object of the timeline sits in a small tree:
//   root > parent > (object > child, sibling)
class ListMutatorTest : public mutator_test::MutatorTimeline {
protected:
    void SetUp() override
    {
        MutatorTimeline::SetUp();
        parent = new DisplayObject();
        parent->SetName("parent");
        // With true the new object is handed over to its parent. The fixture's own object is a
        // member, so it is attached with false.
        root.AddChild(parent, true);
        parent->AddChild(&object, false);
        object.SetName("object");
        child = new DisplayObject();
        child->SetName("child");
        object.AddChild(child, true);
        sibling = new DisplayObject();
        sibling->SetName("sibling");
        parent->AddChild(sibling, true);
        object.GetProperties()->SetFloat("count", 0.0f);
    }
    void TearDown() override
    {
        object.ClearMutators(true);
        // object belongs to the base class and outlives root, so it has to leave the tree before
        // root and the nodes below it are destroyed.
        if (object.GetParent() != nullptr)
            object.GetParent()->RemoveChild(&object);
    }
    float Count(DisplayObject& o, const char* name = "count") { return o.GetProperties()->GetFloat(name); }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            object.Update(kStep);
    }

    DisplayObject root;
    DisplayObject* parent = nullptr;
    DisplayObject* child = nullptr;
    DisplayObject* sibling = nullptr;
};

}  // namespace

TEST_F(ListMutatorTest, AnInstantListThatReAddsItselfRunsOncePerUpdate)
{
    DefineList("loop", "<MutatorList><setVar name='count' value='count + 1'/><addMutList name='loop'/></MutatorList>");
    ASSERT_TRUE(object.AddMutatorListByName("loop", &library, false));
    EXPECT_EQ(Count(object), 1.0f);  // the first run starts on add
    Steps(5);
    // One run on adding and one in each of the five steps. The copy a list adds of itself waits
    // for the next update; otherwise this list would never let the walk end.
    EXPECT_EQ(Count(object), 6.0f);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 2);
}

TEST_F(ListMutatorTest, ALoopingListWithATimedStepRestartsWithoutAGap)
{
    DefineList("loop",
               "<MutatorList><setVar name='count' value='count + 1'/><mutWait time='0.5'/>"
               "<addMutList name='loop'/></MutatorList>");
    ASSERT_TRUE(object.AddMutatorListByName("loop", &library, false));
    Steps(2);  // the wait ends in the second step
    EXPECT_EQ(Count(object), 1.0f);
    Steps(1);  // re-added: runs from the next update
    EXPECT_EQ(Count(object), 2.0f);
}

TEST_F(ListMutatorTest, InstantListsHandingOverToEachOtherMoveOnOncePerUpdate)
{
    object.GetProperties()->SetFloat("b", 0.0f);
    DefineList("A", "<MutatorList><setVar name='count' value='count + 1'/><addMutList name='B'/></MutatorList>");
    DefineList("B", "<MutatorList><setVar name='b' value='b + 1'/><addMutList name='A'/></MutatorList>");
    ASSERT_TRUE(object.AddMutatorListByName("A", &library, false));
    Steps(10);
    // One run on adding and one per step make 11 for both lists together, about half of them A's.
    // The upper bound of 22 leaves room for twice that.
    EXPECT_GE(Count(object), 5.0f);
    EXPECT_LE(Count(object) + Count(object, "b"), 22.0f);
}

// A list that adds itself twice doubles every update: the manager's limit
// bounds the memory, and the budget of lists per update bounds the copies
// the library makes (without it every running mutator made one).
TEST_F(ListMutatorTest, AListThatMultipliesItselfCostsABoundedAmountPerUpdate)
{
    DefineList("twice", "<MutatorList><addMutList name='twice'/><addMutList name='twice'/></MutatorList>");
    int copies = 0;
    // Keeps the real factory, because the wrapper takes its place under the same name and would
    // otherwise call itself. The wrapper counts into a local, so the list must not be requested
    // after this test body.
    const auto make = library.objects["twice"];
    library.objects["twice"] = [&copies, make] {
        ++copies;
        return make();
    };
    testsupport::LogCapture log;
    ASSERT_TRUE(object.AddMutatorListByName("twice", &library, false));
    constexpr int kSteps = 200;
    Steps(kSteps);
    EXPECT_LE(object.GetMutatorManager()->GetCount(), OrderedMutatorManager::kMaxMutators);
    EXPECT_GE(object.GetMutatorManager()->GetCount(), OrderedMutatorManager::kMaxListsPerWalk);
    // One copy from adding by name, then at most the budget in each of the 200 steps.
    EXPECT_LE(copies, 1 + kSteps * OrderedMutatorManager::kMaxListsPerWalk);
    // Reported once, not again in every step that runs into the budget.
    EXPECT_EQ(log.count("mutator lists added to one object in one update"), 1);
}

TEST_F(ListMutatorTest, AHandOverFromAnOlderListStartsInTheSameWalk)
{
    DefineList("next", "<MutatorList><setVar name='count' value='7'/></MutatorList>");
    AddScripted("run", {R});
    Add("<addMutList name='next'/>");
    // One step does both: the element adds the list and the list's setVar writes 7. A list that
    // adds itself again has to wait for another update.
    Steps(1);
    EXPECT_EQ(Count(object), 7.0f);
}

TEST_F(ListMutatorTest, ALibraryObjectOfAnotherKindIsRefusedAndLogged)
{
    struct Prototype : Opal::LibraryObject {
        KString GetTypeName() const override { return "Sprite"; }
    };
    library.objects["proto"] = [] { return std::unique_ptr<Opal::LibraryObject>(new Prototype()); };
    testsupport::LogCapture log;
    AddScripted("run", {R});
    Add("<addMutList name='proto'/>");
    Add("<addMutList name='unknown'/>");
    Steps(1);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 1);
    EXPECT_TRUE(log.contains("ERROR: OpalAnimation::MutatorAddMutators: 'proto' is not a mutator list"));
    // A name the library does not have is dropped without this message, which is for objects of
    // the wrong kind.
    EXPECT_FALSE(log.contains("'unknown' is not"));
}

TEST_F(ListMutatorTest, ADelayedAddLetsTheRestRunAndAddsWhenTheDelayIsUsedUp)
{
    DefineList("later", "<MutatorList><setVar name='count' value='9'/></MutatorList>");
    Add("<addMutList name='later' delay='1.5'/>");
    AddScripted("beside", {R});
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        journal.clear();
        Steps(1);
        EXPECT_EQ(journal.back(), "beside 250");
        // A step is 0.25, so the delay of 1.5 is used up in the sixth. The journal entry in each
        // step shows that the waiting element does not block the one behind it.
        EXPECT_EQ(Count(object), step < 6 ? 0.0f : 9.0f);
    }
}

TEST_F(ListMutatorTest, UpwardSearchReachesTheGrandparentsSubtreeOnly)
{
    DefineList("mark", "<MutatorList><setVar name='count' value='3'/></MutatorList>");
    sibling->GetProperties()->SetFloat("count", 0.0f);
    child->GetProperties()->SetFloat("count", 0.0f);
    Add("<addMutList name='mark' target='sibling'/>");  // through root, parent's parent
    Add("<addMutList name='mark' target='child'/>");
    Steps(1);
    EXPECT_EQ(Count(*sibling), 3.0f);
    EXPECT_EQ(Count(*child), 3.0f);

    // With the parent as the root of the tree the sibling is out of reach.
    root.RemoveChild(parent);
    // Reset so that a 3 could only come from the second search.
    sibling->GetProperties()->SetFloat("count", 0.0f);
    Add("<addMutList name='mark' target='sibling'/>");
    Steps(1);
    EXPECT_EQ(Count(*sibling), 0.0f);
    // RemoveChild did not free the parent, so it goes back under root, which then owns it again
    // for the teardown.
    root.AddChild(parent, true);
}

TEST_F(ListMutatorTest, RemoveMutatorsOnItsOwnManagerStopsEveryoneSafely)
{
    AddScripted("before", {R});
    Add("<removeMutators/>");
    AddScripted("after", {R});
    child->AddMutator(std::make_unique<ScriptedMutator>("child", &journal, std::vector<int>{R}), false);
    journal.clear();
    Steps(1);
    // Children are updated before the object's own mutators. The removal ends the walk, so "after"
    // neither starts nor runs.
    EXPECT_EQ(journal, (ScriptedMutator::Journal{"child 250", "before 250"}));
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
    journal.clear();
    Steps(1);
    EXPECT_EQ(journal, (ScriptedMutator::Journal{"child 250"}));  // not recursive: the child goes on

    Add("<removeMutators recursive='true'/>");
    EXPECT_EQ(child->GetMutatorManager()->GetCount(), 0);
}

TEST_F(ListMutatorTest, RemoveMutatorsClearsAnotherObjectsRunningWalkFromInside)
{
    // The child's mutator clears its parent's subtree, its own manager
    // included, while the child's manager walks.
    child->AddMutator(std::make_unique<ScriptedMutator>("first", &journal, std::vector<int>{R}), false);
    std::unique_ptr<Mutator> clear = Parse("<removeMutators target='object' recursive='1'/>");
    child->AddMutator(std::move(clear), false);
    child->AddMutator(std::make_unique<ScriptedMutator>("last", &journal, std::vector<int>{R}), false);
    AddScripted("own", {R});
    journal.clear();
    Steps(1);
    EXPECT_EQ(child->GetMutatorManager()->GetCount(), 0);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
    // The first step may still journal what ran ahead of the clearing; only entries after it would
    // be wrong.
    journal.clear();
    Steps(2);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ListMutatorTest, SetVarStoresTheValueAtStartOnTheObjectOrItsDescendant)
{
    object.SetWidth(40.0f);
    Add("<setVar name='w2' value='width * 2'/>");
    EXPECT_EQ(Count(object, "w2"), 80.0f);
    object.SetWidth(10.0f);
    // The expression is evaluated once, at the start: 40 * 2 stays 80 when the width changes to
    // 10.
    EXPECT_EQ(Count(object, "w2"), 80.0f);
    Add("<setVar name='' value='5'/>");
    Add("<setVar name='onChild' value='4' target='child'/>");
    EXPECT_EQ(Count(*child, "onChild"), 4.0f);
    EXPECT_EQ(object.GetProperties()->Floats().count("onChild"), 0u);
    EXPECT_EQ(object.GetProperties()->Floats().count(""), 0u);
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 0);
}

TEST_F(ListMutatorTest, DeleteWaitsForTheStepsAheadThenTheParentRemovesTheObject)
{
    auto* doomed = new DisplayObject();
    parent->AddChild(doomed, true);
    // Tells whether the object is alive without touching it, since doomed dangles once the parent
    // has applied the removal.
    DisplayObject::WeakRef watch = doomed->GetWeakRef();
    doomed->AddMutator(std::make_unique<ScriptedMutator>("move", &journal, std::vector<int>{R, R, F}), false);
    doomed->AddMutator(Parse("<delete/>"), false);
    doomed->AddMutator(std::make_unique<ScriptedMutator>("behind", &journal, std::vector<int>{R}), false);
    for (int step = 1; step <= 2; ++step)
        doomed->Update(kStep);
    EXPECT_TRUE(std::find(journal.begin(), journal.end(), "start behind") == journal.end());  // blocked
    doomed->Update(kStep);  // the move ends, the deletion is queued, the rest goes on
    // The deletion runs inside the object's own update, where destroying it would pull the manager
    // away from under the walk. The parent therefore removes it on its next update.
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(std::find(journal.begin(), journal.end(), "start behind") != journal.end());
    parent->Update(kStep);  // applies the queued removal
    EXPECT_TRUE(watch.expired());
}

TEST_F(ListMutatorTest, DeleteOfAnObjectWithoutParentOrAlreadyGoneDoesNothing)
{
    {
        DisplayObject lone;
        lone.AddMutator(Parse("<delete/>"), false);
        EXPECT_EQ(lone.GetMutatorManager()->GetCount(), 0);
    }
    // The named object is deleted by other code while the mutator waits.
    sibling->AddMutator(std::make_unique<ScriptedMutator>("busy", &journal, std::vector<int>{R}), false);
    AddScripted("own", {R});
    Add("<delete target='sibling'/>");
    // RemoveChild does not free the object, so the test deletes it and clears the member.
    parent->RemoveChild(sibling);
    delete sibling;
    sibling = nullptr;
    Steps(2);  // waits on its own manager now, and touches nothing gone
    // "own" keeps running, so the deletion behind it stays too.
    EXPECT_EQ(object.GetMutatorManager()->GetCount(), 2);
}

TEST_F(ListMutatorTest, WrittenElementsKeepTheirKeys)
{
    // Keys that were not given are not written. The flag true comes back as 1, and 1+2 keeps its
    // text rather than its result.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<addMutList name='L' target='t' delay='2'/>", "<addMutList name=\"L\" target=\"t\" delay=\"2\"/>"},
        {"<addMutList name='L'/>", "<addMutList name=\"L\"/>"},
        {"<removeMutators target='t' recursive='true'/>", "<removeMutators target=\"t\" recursive=\"1\"/>"},
        {"<removeMutators/>", "<removeMutators/>"},
        {"<setVar name='v' value='1+2'/>", "<setVar name=\"v\" value=\"1+2\"/>"},
        {"<delete target='x'/>", "<delete target=\"x\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::unique_ptr<Mutator> m = Parse(c.in);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(Written(*m).find(c.out), std::string::npos) << Written(*m);
    }
}
