/*
 * Checks how a container keeps, orders, searches and gives up its children, using probes that log
 * their hooks to a shared journal. Children sit in one list sorted by z-order. While a walk such
 * as Update runs over it, adds and removes are queued and take effect when the outermost walk
 * ends; a queued deletion waits for an update even outside a walk. Each child is held as owned or
 * borrowed, which decides whether the container may delete it or hand it over. The journal is
 * emptied before a step whose hooks are compared.
 */
#include "sources/opal/Animation/displayobject/DisplayObjectContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sources/opal/Animation/displayobject/DebugCheck.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "tests/sources/opal/Animation/displayobject/Probe.h"
#include "tests/support/opal/TestLayoutServices.h"

using OpalAnimation::DisplayObject;
using namespace displayobject_test;

namespace {

class ContainerTest : public ::testing::Test {
protected:
    // Probe state is shared between tests, so it is reset before the root probe is made.
    void SetUp() override
    {
        ResetProbes();
        root = std::make_unique<Probe>();
        root->name = "root";
    }
    // Names of the direct children in list order.
    static std::string Order(DisplayObject& o)
    {
        std::string out;
        for (const auto& e : o.GetChildren())
            out += (out.empty() ? "" : " ") + std::string(e.child != nullptr ? e.child->name : KString("-"));
        return out;
    }
    // The container owns the new child; the pointer returned is only for looking at it and dangles
    // once the container deletes it.
    Probe* Add(DisplayObject& parent, const std::string& name, int z = 0)
    {
        Probe* p = MakeProbe(name, z);
        parent.AddChild(p, true);
        return p;
    }

    // Declared before root so that it is destroyed after it: the tree is torn down while the
    // services still exist.
    testsupport::TestLayoutServices app;
    std::unique_ptr<Probe> root;
};

}  // namespace

TEST_F(ContainerTest, ChildrenStayInZOrderWithEqualValuesInOrderAdded)
{
    Add(*root, "a", 0);
    Add(*root, "b", -1);
    Add(*root, "c", 0);
    Add(*root, "d", 2);
    Add(*root, "e", -1);
    EXPECT_EQ(Order(*root), "b e a c d");
    root->FindChild("a")->SetZOrder(3);
    EXPECT_EQ(Order(*root), "b e c d a");
}

// Each add finds its place in the sorted list: the result is the stable
// sort of the z-orders in the order the children came, whatever that order.
TEST_F(ContainerTest, AddsGiveTheStableOrderOfTheirZOrders)
{
    const std::vector<std::vector<int>> sequences = {
        {}, {5}, {0, 0, 0}, {3, 2, 1, 0}, {1, 1, 0, 0, 2, 2, -1}, {2, -5, 7, 2, 0, -5, 7, 1}};
    for (const std::vector<int>& zs : sequences) {
        SCOPED_TRACE(::testing::PrintToString(zs));
        auto parent = std::make_unique<Probe>();
        std::vector<std::pair<int, std::string>> expected;
        for (std::size_t i = 0; i < zs.size(); ++i) {
            Add(*parent, "n" + std::to_string(i), zs[i]);
            expected.emplace_back(zs[i], "n" + std::to_string(i));
        }
        // Equal z-orders must keep the order of arrival, hence the stable sort: 1 1 0 0 2 2 -1
        // gives n6 n2 n3 n0 n1 n4 n5.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string order;
        for (const auto& e : expected)
            order += (order.empty() ? "" : " ") + e.second;
        EXPECT_EQ(Order(*parent), order);
    }
}

TEST_F(ContainerTest, InsertAndMoveOperations)
{
    Probe* a = Add(*root, "a");
    Probe* b = Add(*root, "b");
    root->InsertChildAt(MakeProbe("c"), 0, true);
    EXPECT_EQ(Order(*root), "c a b");
    // A negative index counts from the end: -1 among three children is place 2, in front of the
    // last one. Indexes too far out, 99 and -99, land at the end and the front.
    root->InsertChildAt(MakeProbe("d"), -1, true);
    EXPECT_EQ(Order(*root), "c a d b");
    root->InsertChildAt(MakeProbe("e"), 99, true);
    EXPECT_EQ(Order(*root), "c a d b e");
    root->InsertChildAt(MakeProbe("f"), -99, true);
    EXPECT_EQ(Order(*root), "f c a d b e");

    root->MoveChildToTop(a);
    EXPECT_EQ(Order(*root), "f c d b e a");
    EXPECT_EQ(a->z_order, 0);
    root->MoveChildToBottom(b);
    EXPECT_EQ(Order(*root), "b f c d e a");
    root->MoveChildAbove(b, a);
    EXPECT_EQ(Order(*root), "f c d e a b");
    root->MoveChildBelow(b, b);
    EXPECT_EQ(Order(*root), "f c d e a b");
    // Writing the field directly does not re-sort, so a still stands before b until the next move.
    // That move cannot go above INT_MAX without overflow, so f ends with the same value and wins
    // the tie by coming after a.
    a->z_order = INT_MAX;
    root->MoveChildToTop(root->FindChild("f"));
    EXPECT_EQ(Order(*root), "c d e b a f");
    EXPECT_EQ(root->FindChild("f")->z_order, INT_MAX);
}

TEST_F(ContainerTest, ChangesDuringAWalkWaitForTheFlush)
{
    Probe* a = Add(*root, "a");
    Probe* b = Add(*root, "b");
    std::vector<std::string> seen;
    a->onUpdate = [&](Probe*) {
        Probe* late = MakeProbe("late");
        root->AddChild(late, true);
        root->RemoveChild(b);
        seen.push_back(Order(*root));
        // The parent is set as soon as the add is queued, although the list does not show the
        // child until the walk ends.
        EXPECT_EQ(late->GetParent(), root.get());
    };
    root->Update(0.1f);
    EXPECT_EQ(seen, std::vector<std::string>{"a b"});
    EXPECT_EQ(Order(*root), "a late");
    // b was removed but not deleted: the caller owns it now.
    EXPECT_EQ(b->GetParent(), nullptr);
    delete b;
}

TEST_F(ContainerTest, NestedWalksKeepTheOuterWalksChangesQueued)
{
    Probe* a = Add(*root, "a");
    Probe* b = Add(*root, "b");
    // Doubles as a flag: once filled, it stops the second call for a from queuing the changes
    // again.
    std::string during;
    a->onUpdate = [&](Probe* self) {
        // The re-sort moves a behind b, so the walk meets a twice.
        if (!during.empty())
            return;
        // A re-sort walks the same child list inside the update walk.
        self->SetZOrder(1);
        root->AddChild(MakeProbe("late"), true);
        // A search from inside the walk is a nested walk of its own.
        std::vector<DisplayObject*> found;
        root->GetChildrenByTag("none", found, true);
        root->RemoveChild(b);
        during = Order(*root);
    };
    root->Update(0.1f);
    // The re-sort applies at once, but a nested walk must not flush the outer queue: b is still
    // listed and late is not. After the update, late with z-order 0 goes in front of a with 1.
    EXPECT_EQ(during, "b a");
    EXPECT_EQ(Order(*root), "late a");
    delete b;
}

TEST_F(ContainerTest, RemoveAndDeleteLaterFromInsideTheWalk)
{
    Probe* a = Add(*root, "a");
    Add(*root, "b");
    auto alive = a->GetWeakRef();
    // The running function is a member of a, so deleting a on the spot would destroy it in
    // mid-call; the deletion has to wait until the walk ends.
    a->onUpdate = [&](Probe* self) { root->RemoveAndDeleteLater(self); };
    root->Update(0.1f);
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(Order(*root), "b");
    EXPECT_TRUE(root->GetPending().empty());
}

TEST_F(ContainerTest, QueuedDeletionOutsideAWalkWaitsForTheNextUpdate)
{
    Probe* a = Add(*root, "a");
    root->RemoveAndDeleteLater(a);
    root->RemoveAndDeleteLater(a);
    EXPECT_EQ(Order(*root), "a");
    // The second pair names an object the first pair deleted: it is dropped.
    root->Update(0.1f);
    EXPECT_EQ(Order(*root), "");
    EXPECT_TRUE(root->GetPending().empty());
}

TEST_F(ContainerTest, DeletingAChildStillInItsParentIsCaught)
{
    if (!OPAL_DEBUG_CHECKS)
        GTEST_SKIP() << "checks are compiled out of this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Probe parent;
            Probe* child = MakeProbe("c");
            parent.AddChild(child, true);
            delete child;
        },
        "still in its parent");
}

TEST_F(ContainerTest, ATreeChangedFromAnotherThreadWhileAFrameRunsIsCaught)
{
#if !defined(VELTRA_ASSERTS)
    GTEST_SKIP() << "checks are compiled out of this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The join comes before frame goes out of scope, so the add is sure to fall inside the frame.
    EXPECT_DEATH(
        {
            const Opal::UpdateFrameScope frame;
            std::thread([this] { Add(*root, "late"); }).join();
        },
        "ASSERTION FAILED: display-object trees are touched only by the thread running the frame's update");
    // Between frames the thread holding the loop may change it.
    std::thread([this] { Add(*root, "between"); }).join();
    EXPECT_EQ(Order(*root), "between");
#endif
}

TEST_F(ContainerTest, TakeChildHandsOverOnlyWhatTheContainerOwned)
{
    Probe* owned = Add(*root, "owned");
    Probe* grandchild = Add(*owned, "grandchild");
    // Lives on the stack and dies before the fixture's root, so it must have left the tree by the
    // end of the body.
    Probe borrowed;
    borrowed.name = "borrowed";
    root->AddChild(&borrowed, false);

    // Not a direct child, or nothing at all: nothing changes.
    EXPECT_EQ(root->TakeChild(grandchild), nullptr);
    EXPECT_EQ(root->TakeChild(nullptr), nullptr);
    EXPECT_EQ(grandchild->GetParent(), owned);
    EXPECT_EQ(Order(*root), "owned borrowed");

    // A child the container did not own leaves but stays the caller's.
    ProbeJournal().clear();
    // A null answer does not mean that nothing happened: the borrowed child has left, but there is
    // no ownership to return.
    EXPECT_EQ(root->TakeChild(&borrowed), nullptr);
    EXPECT_EQ(borrowed.GetParent(), nullptr);
    EXPECT_EQ(ProbeJournal(), (std::vector<std::string>{"children root", "removed borrowed"}));

    // An owned child comes back with its subtree.
    std::unique_ptr<DisplayObject> taken = root->TakeChild(owned);
    EXPECT_EQ(taken.get(), owned);
    EXPECT_EQ(owned->GetParent(), nullptr);
    EXPECT_EQ(grandchild->GetParent(), owned);
    EXPECT_EQ(Order(*root), "");
    // Taking it again finds nothing.
    EXPECT_EQ(root->TakeChild(owned), nullptr);
}

TEST_F(ContainerTest, TakeChildDropsWhatWasQueuedForTheChild)
{
    Probe* a = Add(*root, "a");
    auto alive = a->GetWeakRef();
    root->RemoveAndDeleteLater(a);
    std::unique_ptr<DisplayObject> taken = root->TakeChild(a);
    EXPECT_EQ(taken.get(), a);
    EXPECT_TRUE(root->GetPending().empty());
    // The queued deletion would have deleted what the caller holds now.
    root->Update(0.1f);
    EXPECT_FALSE(alive.expired());
}

TEST_F(ContainerTest, TakeChildDuringAWalkWaitsForTheWalkAndKeepsOwnedChildrenWithTheContainer)
{
    Probe* a = Add(*root, "a");
    Probe* owned = Add(*root, "owned");
    auto ownedAlive = owned->GetWeakRef();
    Probe borrowed;
    borrowed.name = "borrowed";
    root->AddChild(&borrowed, false);
    std::vector<std::string> during;
    a->onUpdate = [&](Probe*) {
        // During a walk the child cannot be handed over, so the answer is null for an owned child
        // too. The container keeps ownership and deletes it when the queue is flushed; the
        // borrowed one is only detached.
        EXPECT_EQ(root->TakeChild(owned), nullptr);
        EXPECT_EQ(root->TakeChild(&borrowed), nullptr);
        // The walk goes on over the same children.
        during.push_back(Order(*root));
        EXPECT_EQ(owned->GetParent(), root.get());
        EXPECT_EQ(borrowed.GetParent(), root.get());
    };
    ProbeJournal().clear();
    root->Update(0.1f);
    EXPECT_EQ(during, std::vector<std::string>{"a owned borrowed"});
    // Both were updated by the walk that was running, then left.
    EXPECT_NE(std::find(ProbeJournal().begin(), ProbeJournal().end(), "update owned"), ProbeJournal().end());
    EXPECT_NE(std::find(ProbeJournal().begin(), ProbeJournal().end(), "update borrowed"), ProbeJournal().end());
    EXPECT_EQ(Order(*root), "a");
    EXPECT_TRUE(ownedAlive.expired());
    EXPECT_EQ(borrowed.GetParent(), nullptr);
    EXPECT_TRUE(root->GetPending().empty());
}

TEST_F(ContainerTest, RemoveAllChildrenDeletesOnlyOwnedChildren)
{
    Probe* owned = Add(*root, "owned");
    auto ownedRef = owned->GetWeakRef();
    Probe borrowed;
    borrowed.name = "borrowed";
    root->AddChild(&borrowed, false);
    // The flag asks for deletion, yet it applies only to owned children; deleting the borrowed one
    // would free a stack object.
    root->RemoveAllChildren(true);
    EXPECT_TRUE(ownedRef.expired());
    EXPECT_EQ(borrowed.GetParent(), nullptr);
    EXPECT_EQ(root->GetChildCount(), 0u);
}

TEST_F(ContainerTest, HooksOnAddAndRemove)
{
    Probe* a = Add(*root, "a");
    Add(*a, "a1");
    ProbeJournal().clear();
    root->RemoveChild(a);
    // Removal is reported by the parent, then the child, then the child's own children. Adding
    // goes the other way: the child first, then its parent, then each ancestor up to the root.
    EXPECT_EQ(ProbeJournal(), (std::vector<std::string>{"children root", "removed a", "ancestor a1"}));
    ProbeJournal().clear();
    Add(*a, "a2");
    EXPECT_EQ(ProbeJournal(), (std::vector<std::string>{"added a2", "children a"}));
    root->AddChild(a, true);
    ProbeJournal().clear();
    Add(*root->FindChild("a1"), "deep");
    EXPECT_EQ(ProbeJournal(),
              (std::vector<std::string>{"added deep", "children a1", "descendants a", "descendants root"}));
}

TEST_F(ContainerTest, FindChildPathForms)
{
    Probe* panel = Add(*root, "panel");
    Probe* group = Add(*panel, "Group");
    Probe* button = Add(*group, "b");
    Probe* other = Add(*root, "a");
    Probe* b2 = Add(*other, "b");
    // Names match without regard to case; slash, colon and backslash all separate; empty parts are
    // skipped; and a path may leave out levels, as panel/b does with Group. The plain b finds the
    // one under panel although the one under a is nearer the root, because the search finishes one
    // branch before the next. The container itself does not match.
    struct Case {
        const char* path;
        DisplayObject* expected;
    } cases[] = {
        {"b", button},       {"panel/b", button}, {"panel:b", button},    {"panel\\b", button},
        {"PANEL/B", button}, {"a/b", b2},         {"group/b", button},    {"//a//b//", b2},
        {"", nullptr},       {"root", nullptr},   {"a/missing", nullptr}, {"panel/group/b", button},
        {"/", nullptr},      {"b/", button},      {"panel/a", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(root->FindChild(c.path), c.expected);
    }
    EXPECT_EQ(button->FindParentByName("ROOT"), root.get());
    // Unlike FindChild, removal by name is case-sensitive. It does reach below the direct
    // children, and the removed object is the caller's to delete.
    EXPECT_EQ(root->RemoveChildByName("PANEL"), nullptr);
    EXPECT_EQ(root->RemoveChildByName("Group"), group);
    delete group;
}

TEST_F(ContainerTest, TagSearches)
{
    Probe* a = Add(*root, "a");
    Probe* b = Add(*root, "b");
    Probe* a1 = Add(*a, "a1");
    a->AddTag("red");
    a1->AddTag("Red");
    b->AddTag("blue");
    std::vector<DisplayObject*> out;
    // The virtual search covers the whole subtree whatever its flag.
    root->GetChildrenByTag("RED", out, false);
    EXPECT_EQ(out, (std::vector<DisplayObject*>{a, a1}));
    out.clear();
    // Here the flag counts: false stops at the direct children, so a1 is left out.
    root->CollectChildrenByTag("red", out, false);
    EXPECT_EQ(out, (std::vector<DisplayObject*>{a}));
    out.clear();
    // kTagsNone turns the test round and collects children that have none of the tags; b, tagged
    // blue, is the only one.
    root->GetChildrenByTags({"red"}, out, OpalAnimation::kTagsNone, true);
    EXPECT_EQ(out, (std::vector<DisplayObject*>{b}));
    EXPECT_EQ(root->FindChildByTag("blue"), b);
    EXPECT_EQ(root->FindChildOfType("probe"), a);
}

TEST_F(ContainerTest, PointSearchesPassThroughMouseInvisiblePanels)
{
    Probe* panel = Add(*root, "panel");
    panel->SetWidth(100);
    panel->SetHeight(100);
    panel->SetMouseVisible(false);
    Probe* button = Add(*panel, "button");
    button->SetX(10);
    button->SetY(10);
    button->SetWidth(20);
    button->SetHeight(20);
    Add(*button, "inner")->SetWidth(5);
    root->FindChild("inner")->SetHeight(5);
    // With the third argument true, mouse-invisible objects are not hits but are still looked
    // into, and (15, 15) lies in the button's square from 10 to 30. With false the panel itself is
    // the hit.
    EXPECT_EQ(root->FindChildAt(15, 15, true, true), button);
    EXPECT_EQ(root->FindChildAt(15, 15, false, true), panel);
    EXPECT_EQ(root->FindDeepestChildAt(12, 12, true, true), root->FindChild("inner"));
    EXPECT_EQ(root->FindChildAt(50, 50, true, true), nullptr);
    panel->SetClipChildren(true);
    // Clipping closes that way: a mouse-invisible panel that clips hides its subtree from the
    // search, even though the button lies inside the panel.
    EXPECT_EQ(root->FindChildAt(15, 15, true, true), nullptr);
    panel->SetClipChildren(false);
    root->SetVisible(false);
    EXPECT_EQ(root->FindChildAt(15, 15, true, true), nullptr);
    // The fourth argument decides whether hidden objects block the search; with false the hidden
    // root no longer does.
    EXPECT_EQ(root->FindChildAt(15, 15, true, false), button);
}

// The queue of changes made during a walk: first in, first out across
// takes, drops and new arrivals, reusing its storage once it runs empty.
TEST(ContainerOpQueueTest, KeepsOrderAcrossTakesDropsAndArrivals)
{
    using OpalAnimation::ContainerOp;
    using OpalAnimation::kOpAdd;
    OpalAnimation::ContainerOpQueue queue;
    EXPECT_TRUE(queue.empty());
    for (int i = 1; i <= 4; ++i)
        queue.push_back(ContainerOp{kOpAdd, nullptr, nullptr, true, i});
    EXPECT_EQ(queue.front().index, 1);
    queue.pop_front();
    // Number 3 goes from the middle after 1 has left the front, so the erase must not bring 1
    // back.
    queue.erase_if([](const ContainerOp& op) { return op.index == 3; });
    queue.push_back(ContainerOp{kOpAdd, nullptr, nullptr, true, 5});
    std::vector<int> order;
    for (const ContainerOp& op : queue)
        order.push_back(op.index);
    EXPECT_EQ(order, (std::vector<int>{2, 4, 5}));
    while (!queue.empty())
        queue.pop_front();
    EXPECT_EQ(queue.size(), 0u);
    queue.push_back(ContainerOp{kOpAdd, nullptr, nullptr, true, 6});
    EXPECT_EQ(queue.front().index, 6);
}
