/*
 * Checks how widgets are found, linked, ticked, parsed and copied, mostly by asking the manager
 * which widget lies at a point. The tests build small trees of recording widgets, sometimes with
 * plain display objects in between, change one property and look the point up again. The answer
 * combines the widget's name with the local point, so one comparison covers both the choice of
 * widget and the coordinate conversion. Ticks are compared through the shared call log instead.
 */
#include "sources/opal/Animation/widgets/Widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/RecordingWidget.h"

using Opal::Widget;
using Opal::WidgetManager;
using OpalAnimation::DisplayObject;
using testsupport::CallLog;
using testsupport::RecordingWidget;

namespace {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override { manager = std::make_unique<WidgetManager>(); }

    RecordingWidget* Add(const std::string& name, float x, float y, float w, float h, DisplayObject* parent = nullptr)
    {
        auto* widget = new RecordingWidget(&log, name, x, y, w, h);
        (parent != nullptr ? parent : static_cast<DisplayObject*>(manager.get()))->AddChild(widget, true);
        return widget;
    }
    DisplayObject* AddPlain(float x, float y, float w, float h, DisplayObject* parent)
    {
        // A display object that is no widget. Its parent owns it, as it does the widgets made by
        // Add.
        auto* plain = new DisplayObject();
        plain->SetX(x);
        plain->SetY(y);
        plain->width = w;
        plain->height = h;
        parent->AddChild(plain, true);
        return plain;
    }
    // The name of the widget found at a point ("" for none) with its local point.
    std::string At(int x, int y)
    {
        bool found = false;
        int lx = -1;
        int ly = -1;
        Widget* w = manager->GetWidgetAt(x, y, manager->default_flags, found, &lx, &ly);
        // The found flag and the returned pointer must agree on hits and misses alike, so this is
        // checked with each lookup made through the helper.
        EXPECT_EQ(found, w != nullptr);
        if (w == nullptr)
            return "";
        return std::string(w->name.c_str()) + "@" + std::to_string(lx) + "," + std::to_string(ly);
    }

    // Declared before the manager: members are destroyed in reverse order, so the log that the
    // widgets point to outlives them.
    CallLog log;
    std::unique_ptr<WidgetManager> manager;
};

// The child covers 60 to 80 in manager coordinates. At 70 it wins over its parent and over the
// earlier sibling, with local point 70 - 60 = 10. At 90 it has ended and its parent is found at 90
// - 50 = 40.
TEST_F(WidgetTest, LaterSiblingAndDeepestChildWinTheHit)
{
    Add("under", 0, 0, 100, 100);
    RecordingWidget* over = Add("over", 50, 50, 100, 100);
    Add("child", 10, 10, 20, 20, over);
    EXPECT_EQ(At(20, 20), "under@20,20");
    EXPECT_EQ(At(70, 70), "child@10,10");
    EXPECT_EQ(At(90, 90), "over@40,40");
    EXPECT_EQ(At(500, 500), "");
}

TEST_F(WidgetTest, HitsFollowParentMovesSizeChangesAndRotation)
{
    RecordingWidget* panel = Add("panel", 0, 0, 400, 400);
    // Hides the panel itself from the mouse but not its children, so a miss of w gives no widget
    // instead of the panel.
    panel->SetMouseVisible(false);
    // The object has no size of its own, which must not stop the search from reaching the widget
    // below it.
    DisplayObject* plain = AddPlain(0, 0, 0, 0, panel);
    RecordingWidget* w = Add("w", 100, 100, 50, 10, plain);
    EXPECT_EQ(At(120, 105), "w@20,5");
    plain->SetX(200);  // an ancestor moves: the outline moves with it
    EXPECT_EQ(At(120, 105), "");
    EXPECT_EQ(At(320, 105), "w@20,5");
    // The widget now spans x 300 to 310, so 320 misses. Writing the field calls no setter, so the
    // lookup itself has to notice the new size.
    w->width = 10;  // size set directly, without a setter
    EXPECT_EQ(At(320, 105), "");
    w->SetWidth(50);
    EXPECT_NE(At(305, 105), "");
    // The 50 by 10 outline becomes 10 wide and 50 tall, covering about x 320 to 330 and y 80 to
    // 130. The old hit at 305 is lost and 325,125 becomes one.
    w->SetRotation(1.5707964f);  // a quarter turn about its centre (325, 105)
    EXPECT_EQ(At(305, 105), "");
    EXPECT_NE(At(325, 125), "");
}

// The child reaches from 80 to 130 while the panel ends at 100. The point 120 is therefore inside
// the child but outside the panel, and 90 is inside both.
TEST_F(WidgetTest, ClippingParentsHideChildrenOutsideUnlessTheyIgnoreClipping)
{
    RecordingWidget* panel = Add("panel", 0, 0, 100, 100);
    RecordingWidget* child = Add("child", 80, 80, 50, 50, panel);
    EXPECT_EQ(At(120, 120), "child@40,40");
    panel->SetClipChildren(true);
    EXPECT_EQ(At(120, 120), "");
    EXPECT_EQ(At(90, 90), "child@10,10");
    child->SetClipIgnore(true);
    EXPECT_EQ(At(120, 120), "child@40,40");
}

TEST_F(WidgetTest, HiddenMouseInvisibleAndMouseRefusingWidgetsAreSkipped)
{
    Add("under", 0, 0, 100, 100);
    RecordingWidget* over = Add("over", 0, 0, 100, 100);
    RecordingWidget* child = Add("child", 10, 10, 20, 20, over);
    struct Case {
        const char* what;
        std::function<void()> apply;
        std::function<void()> undo;
        std::string at15;
        std::string at50;
    };
    // The point 15 lies in the child and 50 lies in its parent alone. Mouse invisibility affects
    // just the widget itself, so the child is still found; being hidden or refusing the mouse
    // takes the child out as well.
    const Case cases[] = {
        {"over hidden", [&] { over->visible = false; }, [&] { over->visible = true; }, "under@15,15", "under@50,50"},
        {"over not mouse visible", [&] { over->SetMouseVisible(false); }, [&] { over->SetMouseVisible(true); },
         "child@5,5", "under@50,50"},
        {"over refuses the mouse", [&] { over->flags_remove = Opal::kWidgetMouse; }, [&] { over->flags_remove = 0; },
         "under@15,15", "under@50,50"},
        {"child hidden", [&] { child->visible = false; }, [&] { child->visible = true; }, "over@15,15", "over@50,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.apply();
        EXPECT_EQ(At(15, 15), c.at15);
        EXPECT_EQ(At(50, 50), c.at50);
        c.undo();
        // Confirms that the undo step restored the starting state, so that one case cannot
        // influence the next.
        EXPECT_EQ(At(15, 15), "child@5,5");
    }
}

// The widget tree skips plain objects: inner is listed as a direct child of outer and names it as
// its parent. Positions still add up through the plain object, 100 + 10 = 110, which puts the
// point 115 at local 5.
TEST_F(WidgetTest, PlainObjectBetweenWidgetsIsSeeThroughForTheWidgetTree)
{
    RecordingWidget* outer = Add("outer", 0, 0, 300, 300);
    DisplayObject* plain = AddPlain(100, 100, 100, 100, outer);
    RecordingWidget* inner = Add("inner", 10, 10, 20, 20, plain);
    ASSERT_EQ(outer->GetChildWidgets().size(), 1u);
    EXPECT_EQ(outer->GetChildWidgets()[0], inner);
    EXPECT_EQ(inner->GetParentWidget(), outer);
    EXPECT_EQ(inner->GetWidgetManager(), manager.get());
    EXPECT_EQ(At(115, 115), "inner@5,5");

    // Adding later to the plain object rebuilds the outer widget's list.
    RecordingWidget* late = Add("late", 50, 50, 20, 20, plain);
    ASSERT_EQ(outer->GetChildWidgets().size(), 2u);
    EXPECT_EQ(outer->GetChildWidgets()[1], late);
    EXPECT_EQ(late->GetWidgetManager(), manager.get());

    // A hidden plain object hides the widgets below it.
    plain->visible = false;
    EXPECT_EQ(At(115, 115), "outer@115,115");
    plain->visible = true;

    // Taking the plain object out detaches the widgets below it.
    outer->RemoveChild(plain);
    // RemoveChild leaves the object alive, so the test has to own it from here on. The widgets
    // below belong to the plain object and go with it.
    std::unique_ptr<DisplayObject> owned(plain);
    EXPECT_TRUE(outer->GetChildWidgets().empty());
    EXPECT_EQ(inner->GetParentWidget(), nullptr);
    EXPECT_EQ(inner->GetWidgetManager(), nullptr);
    EXPECT_EQ(At(115, 115), "outer@115,115");
}

TEST_F(WidgetTest, DetachedSubtreeJoinsTheManagerWhenAdded)
{
    auto panel = std::make_unique<RecordingWidget>(&log, "panel", 0, 0, 100, 100);
    RecordingWidget* child = Add("child", 0, 0, 10, 10, panel.get());
    EXPECT_EQ(child->GetWidgetManager(), nullptr);
    EXPECT_EQ(child->GetParentWidget(), panel.get());
    // Keeps a plain pointer, because moving the unique_ptr into the manager leaves panel empty.
    RecordingWidget* attached = panel.get();
    manager->AddChild(std::move(panel));
    EXPECT_EQ(attached->GetWidgetManager(), manager.get());
    EXPECT_EQ(child->GetWidgetManager(), manager.get());
    // A parent counts as behind its own child, and two null pointers are not behind each other.
    EXPECT_TRUE(manager->IsBehind(attached, child));
    EXPECT_FALSE(manager->IsBehind(child, attached));
    EXPECT_FALSE(manager->IsBehind(nullptr, nullptr));
}

TEST_F(WidgetTest, ModalMasksReachOnlyWidgetsBehindTheModalWidget)
{
    Add("back", 0, 0, 100, 100);
    RecordingWidget* modal = Add("modal", 200, 200, 50, 50);
    // The last argument names the flags taken away from widgets behind the modal one. The widget
    // back loses the mouse and is no longer found, although modal does not cover it.
    manager->SetBaseModal(modal, 0, Opal::kWidgetMouse | Opal::kWidgetFocus);
    EXPECT_EQ(At(10, 10), "");
    EXPECT_EQ(At(210, 210), "modal@10,10");
    // A widget in front of the modal widget keeps the pointer.
    Add("front", 0, 0, 30, 30);
    EXPECT_EQ(At(10, 10), "front@10,10");
    manager->SetBaseModal(nullptr, 0, 0);
    EXPECT_EQ(At(50, 50), "back@50,50");
}

TEST_F(WidgetTest, TicksFollowTheModalFlags)
{
    Add("back", 0, 0, 100, 100);
    RecordingWidget* modal = Add("modal", 200, 200, 50, 50);
    Add("front", 0, 0, 30, 30);
    // With the tick flag as the mask, back is skipped in the pass, while the modal widget and the
    // one in front of it still tick.
    manager->AddBaseModal(modal, 0, Opal::kWidgetTicks);
    manager->Events().Update();
    EXPECT_EQ(log, (CallLog{"modal:Tick()", "front:Tick()"}));
}

TEST_F(WidgetTest, ReadsDisabledFromItsElement)
{
    struct Case {
        const char* attribute;
        bool disabled;
    };
    // The attribute name is matched without regard to case and "1" counts as true. A word that is
    // neither true nor false leaves the widget enabled.
    const Case cases[] = {{"disabled=\"true\"", true},
                          {"DISABLED=\"1\"", true},
                          {"disabled=\"false\"", false},
                          {"disabled=\"maybe\"", false},
                          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        auto doc = displayobject_test::ParseDoc(std::string("<Widget x=\"5\" ") + c.attribute + "/>");
        Widget w;
        w.ParseDOM(displayobject_test::FirstElement(*doc), nullptr);
        EXPECT_EQ(w.IsDisabled(), c.disabled);
        // The other attributes are still read, whatever the disabled value is.
        EXPECT_EQ(w.GetX(), 5.0f);
    }
}

TEST_F(WidgetTest, IsRegisteredAndCopiesKeepFlagsButNoLinks)
{
    std::unique_ptr<DisplayObject> made = OpalAnimation::CreateDisplayObject("Widget");
    ASSERT_NE(dynamic_cast<Widget*>(made.get()), nullptr);
    EXPECT_EQ(made->GetTypeName(), KString("Widget"));
    // The type check ignores case, while GetTypeName returns the registered spelling.
    EXPECT_TRUE(made->IsA("widget"));

    RecordingWidget* panel = Add("panel", 0, 0, 100, 100);
    Add("child", 0, 0, 10, 10, panel);
    panel->flags_add = 4;
    panel->flags_remove = 2;
    panel->wants_focus = true;
    panel->SetDisabled(true);
    // Copies just the Widget part of the recording widget. Flags, focus wish and disabled state
    // are carried over, but the copy starts outside the tree, without the children, parent or
    // manager of its source.
    Widget copy(*panel);
    EXPECT_EQ(copy.flags_add, 4);
    EXPECT_EQ(copy.flags_remove, 2);
    EXPECT_TRUE(copy.WantsFocus());
    EXPECT_TRUE(copy.IsDisabled());
    EXPECT_TRUE(copy.GetChildWidgets().empty());
    EXPECT_EQ(copy.GetWidgetManager(), nullptr);
    EXPECT_EQ(copy.GetParentWidget(), nullptr);
}

}  // namespace
