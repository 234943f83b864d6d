/*
 * Drives a WidgetManager with synthetic mouse, key, tick and draw events sent through its event
 * listener, then compares the exact sequence of calls that reached the widgets. The recording
 * widgets append to one shared log, so an expectation pins order across widgets as well as
 * content. Coordinates in the log are local to the receiving widget, while the events carry
 * manager coordinates. Many tests empty the log after their setup steps so that the next
 * comparison covers just the step under test. Hover, press, focus and modal state live in the
 * manager and are read back through its getters.
 */
#include "sources/opal/Animation/widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/opal/RecordingWidget.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestEventRegistry.h"

using Opal::Widget;
using Opal::WidgetManager;
using testsupport::CallLog;
using testsupport::RecordingWidget;

namespace {

// The manager is destroyed in TearDown while the registry and the log still exist. That order
// matters because the manager unregisters itself from the registry on destruction, and its widgets
// hold a pointer to the log.
class WidgetManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = std::make_unique<WidgetManager>();
        manager->width = 800;
        manager->height = 600;
    }
    void TearDown() override { manager.reset(); }

    // A recording widget added (owned) to a parent, the manager by default.
    RecordingWidget* Add(const std::string& name, float x, float y, float w, float h,
                         OpalAnimation::DisplayObject* parent = nullptr)
    {
        // The widget is created with a raw new because the parent takes ownership through the true
        // passed to AddChild. A test must not delete it unless it has first taken it out of the
        // tree.
        auto* widget = new RecordingWidget(&log, name, x, y, w, h);
        (parent != nullptr ? parent : static_cast<OpalAnimation::DisplayObject*>(manager.get()))
            ->AddChild(widget, true);
        return widget;
    }
    Opal::EventListener& Events() { return manager->Events(); }
    // The log since the last call.
    CallLog Take()
    {
        CallLog out;
        // Swapping with an empty log hands over the entries and clears the member in one step. A
        // bare Take() whose result is ignored therefore discards what the setup logged.
        out.swap(log);
        return out;
    }

    // Keeps the mask of each registered listener, keyed by the listener's address. Declared before
    // the manager so that it is constructed first and destroyed last.
    testsupport::TestEventRegistry registry;
    CallLog log;
    std::unique_ptr<WidgetManager> manager;
};

TEST_F(WidgetManagerTest, RegistersForEveryEventAndUnregistersOnDestruction)
{
    EXPECT_EQ(registry.masks.at(&Events()), Opal::EventListener::kAllEvents);
    // The address has to be saved before the reset, since Events() goes through the manager.
    // Afterwards it serves as a lookup key and is not dereferenced.
    Opal::EventListener* listener = &Events();
    manager.reset();
    EXPECT_EQ(registry.masks.count(listener), 0u);
}

// A press captures the pointer: after leaving, the widget still gets the drag and the release,
// with local points outside its own area (200 - 10 = 190). A press is reported twice, first with
// the point alone and then with button and click count. The release adds no MouseEnter because the
// pointer is no longer over the widget.
TEST_F(WidgetManagerTest, PressDragOffAndReleaseLeavesThenReleasesWithoutHover)
{
    RecordingWidget* a = Add("a", 10, 10, 100, 50);
    Events().MouseMove(20, 20);
    Events().MouseDown(20, 20, 1);
    EXPECT_TRUE(a->pressed);
    Events().MouseMove(200, 200);
    Events().MouseUp(200, 200, 1);
    EXPECT_EQ(Take(),
              (CallLog{"a:MouseEnter()", "a:MouseMove(10,10)", "a:MouseDown(10,10)", "a:MouseDown(10,10,1,1)",
                       "a:MouseDrag(190,190)", "a:MouseLeave()", "a:MouseUp(190,190)", "a:MouseUp(190,190,1)"}));
    EXPECT_FALSE(a->pressed);
    EXPECT_FALSE(a->mouse_over);
    EXPECT_EQ(manager->GetPressedWidget(), nullptr);
    EXPECT_EQ(manager->GetButtonsDown(), 0);
}

// The widget spans x 10 to 110, so 300 is off it and 30 is back on it. The press survives the
// excursion, and in both directions the drag is delivered before the hover change.
TEST_F(WidgetManagerTest, DraggingBackOntoThePressedWidgetHoversItAgain)
{
    RecordingWidget* a = Add("a", 10, 10, 100, 50);
    a->logMoves = false;
    Events().MouseMove(20, 20);
    Events().MouseDown(20, 20, 1);
    Events().MouseMove(300, 20);
    Events().MouseMove(30, 20);
    EXPECT_EQ(Take(), (CallLog{"a:MouseEnter()", "a:MouseDown(10,10)", "a:MouseDown(10,10,1,1)", "a:MouseDrag(290,10)",
                               "a:MouseLeave()", "a:MouseDrag(20,10)", "a:MouseEnter()"}));
    EXPECT_EQ(manager->GetHoverWidget(), a);
}

// While the left button holds the capture, a right click over b still goes to a, in a's
// coordinates (220 - 10 = 210). Releasing the right button does not end the capture; it leads to
// one more drag for a. The capture ends with the left release, and that is when b, which was under
// the pointer all along, gets its MouseEnter and a move at 220 - 200 = 20.
TEST_F(WidgetManagerTest, RightButtonUnderLeftCaptureGoesToTheFirstWidget)
{
    RecordingWidget* a = Add("a", 10, 10, 100, 50);
    RecordingWidget* b = Add("b", 200, 10, 100, 50);
    Events().MouseMove(20, 20);
    Events().MouseDown(20, 20, 1);
    Events().MouseMove(220, 20);
    Take();
    Events().MouseDown(220, 20, -1);
    Events().MouseUp(220, 20, -1);
    EXPECT_EQ(Take(), (CallLog{"a:MouseDrag(210,10)", "a:MouseDown(210,10)", "a:MouseDown(210,10,-1,1)",
                               "a:MouseUp(210,10)", "a:MouseUp(210,10,-1)", "a:MouseDrag(210,10)"}));
    // Still captured: the left button holds it and b was never hovered.
    EXPECT_EQ(manager->GetPressedWidget(), a);
    EXPECT_TRUE(a->pressed);
    EXPECT_FALSE(b->mouse_over);
    Events().MouseUp(220, 20, 1);
    EXPECT_EQ(Take(), (CallLog{"a:MouseUp(210,10)", "a:MouseUp(210,10,1)", "b:MouseEnter()", "b:MouseMove(20,10)"}));
    EXPECT_EQ(manager->GetPressedWidget(), nullptr);
    EXPECT_FALSE(a->pressed);
}

TEST_F(WidgetManagerTest, ButtonCodesReachTheWidgetAsClickPairs)
{
    struct Case {
        int code;
        CallLog downs;
        std::string up;
        int bit;
    };
    // Codes 2 and -2 are double clicks: they arrive as button 1 or -1 with a click count of 2 and
    // share the held-button bit of the single click. An unlisted code such as 7 sets the bit of
    // button 1 and is released as button 1, but its press lacks the call with button and count.
    const Case cases[] = {
        {1, {"a:MouseDown(5,5)", "a:MouseDown(5,5,1,1)"}, "a:MouseUp(5,5,1)", 1},
        {-1, {"a:MouseDown(5,5)", "a:MouseDown(5,5,-1,1)"}, "a:MouseUp(5,5,-1)", 2},
        {3, {"a:MouseDown(5,5)", "a:MouseDown(5,5,3,1)"}, "a:MouseUp(5,5,3)", 4},
        {2, {"a:MouseDown(5,5)", "a:MouseDown(5,5,1,2)"}, "a:MouseUp(5,5,1)", 1},
        {-2, {"a:MouseDown(5,5)", "a:MouseDown(5,5,-1,2)"}, "a:MouseUp(5,5,-1)", 2},
        {7, {"a:MouseDown(5,5)"}, "a:MouseUp(5,5,1)", 1},
    };
    Add("a", 0, 0, 100, 100)->logMoves = false;
    Events().MouseMove(5, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Drops the MouseEnter from the first move, so that the first case starts from an empty
        // log like the later ones.
        Take();
        Events().MouseDown(5, 5, c.code);
        EXPECT_EQ(manager->GetButtonsDown(), c.bit);
        EXPECT_EQ(Take(), c.downs);
        Events().MouseUp(5, 5, c.code);
        EXPECT_EQ(Take(), (CallLog{"a:MouseUp(5,5)", c.up}));
        EXPECT_EQ(manager->GetButtonsDown(), 0);
    }
}

// A press that hits no widget still captures the pointer, so moving over a with the button held
// neither hovers nor drags it. The release checks the pointer again and a is entered at 21 - 10 =
// 11.
TEST_F(WidgetManagerTest, PressOnEmptySpaceHoversNothingUntilRelease)
{
    Add("a", 10, 10, 100, 50);
    Events().MouseDown(500, 500, 1);
    Events().MouseMove(20, 20);
    Events().MouseMove(21, 20);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager->GetHoverWidget(), nullptr);
    Events().MouseUp(21, 20, 1);
    EXPECT_EQ(Take(), (CallLog{"a:MouseEnter()", "a:MouseMove(11,10)"}));
}

TEST_F(WidgetManagerTest, WheelGoesToTheHoveredWidgetElseTheFocus)
{
    RecordingWidget* a = Add("a", 10, 10, 100, 50);
    RecordingWidget* b = Add("b", 200, 10, 100, 50);
    a->logMoves = b->logMoves = false;
    // Focus is given before the pointer has moved, so the first wheel step finds no hovered widget
    // and falls back to b. Once a is hovered it gets the wheel, although b still has the focus.
    manager->SetFocus(b);
    Events().MouseWheel(3);
    Events().MouseMove(20, 20);
    Events().MouseWheel(-1);
    EXPECT_EQ(Take(), (CallLog{"b:GotFocus()", "b:MouseWheel(3)", "a:MouseEnter()", "a:MouseWheel(-1)"}));
}

TEST_F(WidgetManagerTest, KeysGoToTheFocusWidgetAndPressesMoveFocusOnlyToWidgetsThatWantIt)
{
    RecordingWidget* a = Add("a", 10, 10, 100, 50);
    RecordingWidget* b = Add("b", 200, 10, 100, 50);
    a->logMoves = b->logMoves = false;
    a->wants_focus = true;
    Events().KeyDown(7);  // no focus yet: dropped
    Events().MouseMove(20, 20);
    Events().MouseDown(20, 20, 1);
    Events().MouseUp(20, 20, 1);
    Take();
    Events().KeyDown(7);
    // 0x263A is 9786 in decimal, the form in which the log prints it.
    Events().KeyChar(0x263A);
    Events().KeyUp(7);
    Events().MouseMove(220, 20);
    Events().MouseDown(220, 20, 1);  // b does not want the focus: it stays on a
    Events().KeyDown(8);
    EXPECT_EQ(Take(), (CallLog{"a:KeyDown(7)", "a:KeyChar(9786)", "a:KeyUp(7)", "a:MouseLeave()", "b:MouseEnter()",
                               "b:MouseDown(20,10)", "b:MouseDown(20,10,1,1)", "a:KeyDown(8)"}));
    EXPECT_EQ(manager->GetFocus(), a);
    EXPECT_TRUE(a->HasFocus());
}

// The dialog lies at 300,300 and does not overlap a, so a loses hover, press and focus through the
// modal state and not by being covered. The manager ends the press itself with a MouseUp while the
// button is still held, which is why the real release that follows reaches nobody.
TEST_F(WidgetManagerTest, ModalDialogTakesHoverPressAndFocusFromWhatIsBehindIt)
{
    RecordingWidget* a = Add("a", 10, 10, 100, 50);
    a->logMoves = false;
    a->wants_focus = true;
    Events().MouseMove(20, 20);
    Events().MouseDown(20, 20, 1);
    Take();
    auto* dialog = new RecordingWidget(&log, "d", 300, 300, 100, 100);
    dialog->modal = true;
    manager->AddDialog(dialog);
    EXPECT_EQ(Take(), (CallLog{"a:MouseLeave()", "a:MouseUp(10,10)", "a:MouseUp(10,10,1)", "a:LostFocus()"}));
    EXPECT_EQ(manager->GetModalWidget(), dialog);
    EXPECT_EQ(manager->GetPressedWidget(), nullptr);

    // Behind the dialog nothing is hovered, pressed or focused; ticks go on.
    Events().MouseUp(20, 20, 1);
    Events().MouseMove(21, 21);
    Events().MouseDown(21, 21, 1);
    Events().MouseUp(21, 21, 1);
    Events().KeyDown(3);
    Events().Update();
    EXPECT_EQ(Take(), (CallLog{"a:Tick()", "d:Tick()"}));
    // Starts as true so that the check below proves that the lookup writes false when it finds
    // nothing.
    bool found = true;
    EXPECT_EQ(manager->GetWidgetAt(21, 21, manager->default_flags, found), nullptr);
    EXPECT_FALSE(found);

    // Closing it: leaving the tree re-checks the pointer, then the layer
    // gives the focus back.
    EXPECT_TRUE(manager->RemoveDialog(dialog, true, true));
    EXPECT_EQ(Take(), (CallLog{"a:MouseEnter()", "a:GotFocus()"}));
    EXPECT_EQ(manager->GetModalWidget(), nullptr);
    EXPECT_FALSE(manager->RemoveDialog(dialog, true, true));
}

// Closing modals from the bottom up must not leave the upper layer pointing at a dialog that is
// gone. When the upper one closes, both layers go and the focus returns straight to a, which had
// it before either dialog opened, with a single GotFocus.
TEST_F(WidgetManagerTest, StackedModalsClosedInOpeningOrderPopTogether)
{
    RecordingWidget* a = Add("a", 10, 10, 100, 50);
    a->wants_focus = true;
    manager->SetFocus(a);
    auto* lower = new RecordingWidget(&log, "lower", 300, 300, 100, 100);
    auto* upper = new RecordingWidget(&log, "upper", 320, 320, 100, 100);
    lower->modal = upper->modal = true;
    manager->AddDialog(lower);
    manager->AddDialog(upper);
    ASSERT_EQ(manager->GetModalLayers().size(), 2u);
    Take();

    // The lower one is not on top: its layer stays, only its link is dropped.
    EXPECT_TRUE(manager->RemoveDialog(lower, true, false));
    // With false as the last argument the dialog is not deleted by the manager, so the test takes
    // ownership here. These owners are destroyed at the end of the test body, before TearDown
    // destroys the manager, so both dialogs must be fully detached by then.
    std::unique_ptr<RecordingWidget> lowerOwned(lower);
    EXPECT_EQ(manager->GetModalLayers().size(), 2u);
    EXPECT_EQ(manager->GetModalWidget(), upper);
    EXPECT_EQ(manager->GetModalLayers().back().previous_modal_widget, nullptr);

    EXPECT_TRUE(manager->RemoveDialog(upper, true, false));
    std::unique_ptr<RecordingWidget> upperOwned(upper);
    EXPECT_TRUE(manager->GetModalLayers().empty());
    EXPECT_EQ(manager->GetModalWidget(), nullptr);
    EXPECT_EQ(manager->GetFocus(), a);
    EXPECT_EQ(Take(), (CallLog{"a:GotFocus()"}));
}

// The second call must add neither a dialog entry nor a child. The dialog is not modal, so no
// modal layer is created for it either.
TEST_F(WidgetManagerTest, RegisteringADialogTwiceAddsItOnce)
{
    auto* dialog = new RecordingWidget(&log, "d", 0, 0, 10, 10);
    manager->AddDialog(dialog);
    manager->AddDialog(dialog);
    EXPECT_EQ(manager->GetDialogs().size(), 1u);
    EXPECT_EQ(manager->GetChildCount(), 1u);
    EXPECT_TRUE(manager->GetModalLayers().empty());
}

// After the first move no pointer event is sent. The enters and leaves come from the manager
// checking its last pointer position (20,20) again whenever a widget under it changes.
TEST_F(WidgetManagerTest, PointerIsRecheckedAfterVisibilityAndMoves)
{
    RecordingWidget* a = Add("a", 10, 10, 100, 50);
    RecordingWidget* b = Add("b", 300, 10, 100, 50);
    Events().MouseMove(20, 20);
    Take();
    a->SetVisible(false);
    a->SetVisible(true);
    EXPECT_EQ(Take(), (CallLog{"a:MouseLeave()", "a:MouseEnter()", "a:MouseMove(10,10)"}));
    a->SetPosition(Opal::PointF(500, 10), false);
    b->SetPosition(Opal::PointF(15, 15), false);
    // At x 15 with width 2 the widget ends at 17, left of the pointer at 20.
    b->SetWidth(2);  // no longer under the pointer
    EXPECT_EQ(Take(), (CallLog{"a:MouseLeave()", "b:MouseEnter()", "b:MouseMove(5,5)", "b:MouseLeave()"}));
}

// Disabling ends hover, press and focus in that order, yet the widget keeps covering its area: the
// larger widget behind it gets no MouseEnter. Enabling it again brings back the hover alone, since
// neither the press nor the focus is restored.
TEST_F(WidgetManagerTest, DisablingTheHoveredPressedFocusedWidgetReleasesItAndHidesWhatIsBehind)
{
    RecordingWidget* behind = Add("behind", 0, 0, 200, 200);
    RecordingWidget* a = Add("a", 10, 10, 100, 50);
    a->logMoves = false;
    a->wants_focus = true;
    Events().MouseMove(20, 20);
    Events().MouseDown(20, 20, 1);
    Take();
    a->SetDisabled(true);
    EXPECT_EQ(Take(), (CallLog{"a:MouseLeave()", "a:MouseUp(10,10)", "a:MouseUp(10,10,1)", "a:LostFocus()"}));
    Events().MouseUp(20, 20, 1);
    Events().MouseMove(25, 25);
    EXPECT_TRUE(log.empty()) << "the disabled widget hides " << behind->name.c_str();
    a->SetDisabled(false);
    EXPECT_EQ(Take(), (CallLog{"a:MouseEnter()"}));
}

TEST_F(WidgetManagerTest, TickReachesEachWidgetOncePerPassAndARebuildEndsTheWalk)
{
    RecordingWidget* panel = Add("panel", 0, 0, 400, 400);
    RecordingWidget* first = Add("first", 0, 0, 10, 10, panel);
    Add("second", 20, 0, 10, 10, panel);
    Add("third", 40, 0, 10, 10, panel);
    int rebuilds = 1;
    // The first pass clears the panel's child list while that list is being walked, so second and
    // third are not ticked in this pass. The counter lets this happen once, and the next pass
    // finds the three children again.
    first->onTick = [&] {
        if (rebuilds-- > 0)
            panel->ClearChildWidgets();
    };
    Events().Update();
    EXPECT_EQ(Take(), (CallLog{"panel:Tick()", "first:Tick()"}));
    Events().Update();
    EXPECT_EQ(Take(), (CallLog{"panel:Tick()", "first:Tick()", "second:Tick()", "third:Tick()"}));
    // The interrupted pass counts too: first was ticked before the list was cleared, so it has two
    // ticks, the same as the manager.
    EXPECT_EQ(first->tick_count, 2);
    EXPECT_EQ(manager->tick_count, 2);
    EXPECT_EQ(first->last_tick, 2);

    // A widget that stops ticking through its flags keeps its subtree quiet.
    panel->flags_remove = Opal::kWidgetTicks;
    Events().Update();
    EXPECT_TRUE(Take().empty());
}

TEST_F(WidgetManagerTest, FrameUpdateRunsOverTheTreeWhileTheManagerKeepsTheTickFlag)
{
    RecordingWidget* a = Add("a", 0, 0, 10, 10);
    Events().UpdateF(0.25f);
    EXPECT_FLOAT_EQ(a->GetTime(), 0.25f);
    EXPECT_TRUE(log.empty()) << "a frame update is not a tick";
    // Taking the tick flag from the manager itself stops frame updates for the tree below it, so
    // the time stays at 0.25 instead of growing to 0.5.
    manager->flags_remove = Opal::kWidgetTicks;
    Events().UpdateF(0.25f);
    EXPECT_FLOAT_EQ(a->GetTime(), 0.25f);
}

TEST_F(WidgetManagerTest, DrawRendersTheVisibleChildWidgetsInOrderAndDeletesClosedDialogs)
{
    testsupport::TestAppServices app;
    app.window = false;
    Opal::SetAppServices(&app);
    {
        // The inner block destroys the graphics object before the application services are unset.
        Opal::Graphics graphics(true);
        RecordingWidget* back = Add("back", 0, 0, 10, 10);
        Add("inner", 0, 0, 5, 5, back);
        Add("hidden", 0, 0, 10, 10)->visible = false;
        Add("front", 0, 0, 10, 10);
        auto* dialog = new RecordingWidget(&log, "dialog", 0, 0, 10, 10);
        manager->AddDialog(dialog);
        // The dialog leaves the tree at once, but the next line still reads it, so with these
        // arguments it must outlive this call. Being detached, it is missing from the draw log.
        EXPECT_TRUE(manager->RemoveDialog(dialog, false, true));
        EXPECT_EQ(dialog->GetParent(), nullptr);
        manager->Events().Draw(&graphics);
        // A parent draws before its children and siblings draw in the order they were added. The
        // invisible widget is skipped.
        EXPECT_EQ(Take(), (CallLog{"back:Draw()", "inner:Draw()", "front:Draw()"}));
    }
    // The services object is a local of this test, so the global pointer to it must be cleared
    // before it goes out of scope.
    Opal::SetAppServices(nullptr);
}

TEST_F(WidgetManagerTest, WidgetsAddedDuringTickAreQueuedAndJoinAfterThePass)
{
    RecordingWidget* panel = Add("panel", 0, 0, 400, 400);
    RecordingWidget* first = Add("first", 0, 0, 10, 10, panel);
    bool added = false;
    first->onTick = [&] {
        // The flag limits this to one new widget; otherwise each later tick of first would add
        // another.
        if (!added) {
            added = true;
            Add("late", 60, 0, 10, 10, panel);
        }
    };
    Events().Update();
    EXPECT_EQ(Take(), (CallLog{"panel:Tick()", "first:Tick()"}));
    // The new widget is already in the child list once Update returns, but its first tick comes
    // with the next pass.
    ASSERT_EQ(panel->GetChildWidgets().size(), 2u);
    Events().Update();
    EXPECT_EQ(Take(), (CallLog{"panel:Tick()", "first:Tick()", "late:Tick()"}));
}

// The button sits at 110,110 in manager coordinates. The panel gets the press at the original
// point (120 - 100 = 20) and then a drag to the current one (30,25), as if it had been pressed
// from the start. The button gets a MouseLeave but no MouseUp. It is entered again after the
// release because the pointer is still over it.
TEST_F(WidgetManagerTest, TransferPressToParentHandsThePressToTheNearestMouseVisibleWidget)
{
    RecordingWidget* panel = Add("panel", 100, 100, 300, 300);
    RecordingWidget* button = Add("button", 10, 10, 50, 50, panel);
    panel->logMoves = button->logMoves = false;
    Events().MouseMove(120, 120);
    Events().MouseDown(120, 120, 1);
    Events().MouseMove(130, 125);
    Take();
    manager->TransferPressToParent(button);
    EXPECT_EQ(Take(), (CallLog{"button:MouseLeave()", "panel:MouseEnter()", "panel:MouseDown(20,20)",
                               "panel:MouseDown(20,20,1,1)", "panel:MouseDrag(30,25)"}));
    EXPECT_EQ(manager->GetPressedWidget(), panel);
    EXPECT_FALSE(button->pressed);
    Events().MouseMove(140, 125);
    Events().MouseUp(140, 125, 1);
    EXPECT_EQ(Take(), (CallLog{"button:MouseLeave()", "panel:MouseDrag(40,25)", "panel:MouseUp(40,25)",
                               "panel:MouseUp(40,25,1)", "button:MouseEnter()"}));
}

// With the panel invisible to the mouse, the press ends up at the manager, so the following move
// and release log neither a drag nor a MouseUp for panel or button. Passing null is accepted and
// leaves the press where it is.
TEST_F(WidgetManagerTest, TransferPressWithoutAMouseVisibleAncestorGivesThePressToTheManager)
{
    RecordingWidget* panel = Add("panel", 100, 100, 300, 300);
    RecordingWidget* button = Add("button", 10, 10, 50, 50, panel);
    button->logMoves = false;
    Events().MouseMove(120, 120);
    Events().MouseDown(120, 120, 1);
    panel->SetMouseVisible(false);
    Take();
    manager->TransferPressToParent(button);
    manager->TransferPressToParent(nullptr);
    Events().MouseMove(130, 125);
    Events().MouseUp(130, 125, 1);
    EXPECT_EQ(Take(), (CallLog{"button:MouseLeave()", "button:MouseLeave()", "button:MouseEnter()"}));
    EXPECT_EQ(manager->GetPressedWidget(), nullptr);
}

// Refusing the mouse removes the panel together with its subtree from the search, so the pointer
// falls through to the widget behind. This differs from a disabled widget, which still blocks what
// it covers. Both switches take effect at once, without a pointer event.
TEST_F(WidgetManagerTest, PanelThatRefusesTheMouseLetsTheWidgetBehindBeFound)
{
    RecordingWidget* behind = Add("behind", 0, 0, 300, 300);
    RecordingWidget* panel = Add("panel", 50, 50, 200, 200);
    RecordingWidget* inside = Add("inside", 10, 10, 50, 50, panel);
    behind->logMoves = inside->logMoves = false;
    Events().MouseMove(70, 70);
    EXPECT_EQ(Take(), (CallLog{"inside:MouseEnter()"}));
    panel->SetAllowMouse(false);
    EXPECT_EQ(Take(), (CallLog{"inside:MouseLeave()", "behind:MouseEnter()"}));
    panel->SetAllowMouse(true);
    EXPECT_EQ(Take(), (CallLog{"behind:MouseLeave()", "inside:MouseEnter()"}));
}

TEST_F(WidgetManagerTest, DisplayModeChangeDropsThePressWithoutMouseUp)
{
    RecordingWidget* a = Add("a", 10, 10, 100, 50);
    a->logMoves = false;
    Events().MouseMove(20, 20);
    Events().MouseDown(20, 20, 1);
    Take();
    // The press is forgotten without telling the widget, and the button state is cleared with it.
    // The log is compared after the late release, so the check covers both events.
    Events().DisplayModeChanged();
    EXPECT_EQ(manager->GetPressedWidget(), nullptr);
    EXPECT_EQ(manager->GetButtonsDown(), 0);
    Events().MouseUp(20, 20, 1);
    EXPECT_TRUE(Take().empty());
}

// Removing an ancestor has to release a widget deeper in the tree. The widget is told first,
// through leave, release and loss of focus, and afterwards the manager holds no pointer to it, so
// the subtree can be deleted by its new owner.
TEST_F(WidgetManagerTest, RemovingAHoveredPressedFocusedWidgetDropsEveryReference)
{
    RecordingWidget* panel = Add("panel", 0, 0, 300, 300);
    RecordingWidget* a = Add("a", 10, 10, 100, 50, panel);
    a->logMoves = false;
    a->wants_focus = true;
    Events().MouseMove(20, 20);
    Events().MouseDown(20, 20, 1);
    Take();
    manager->RemoveChild(panel);
    std::unique_ptr<RecordingWidget> owned(panel);
    EXPECT_EQ(Take(), (CallLog{"a:MouseLeave()", "a:MouseUp(10,10)", "a:MouseUp(10,10,1)", "a:LostFocus()"}));
    EXPECT_EQ(manager->GetHoverWidget(), nullptr);
    EXPECT_EQ(manager->GetPressedWidget(), nullptr);
    EXPECT_EQ(manager->GetFocus(), nullptr);
    EXPECT_EQ(a->GetWidgetManager(), nullptr);
    EXPECT_EQ(panel->GetWidgetManager(), nullptr);
    EXPECT_TRUE(panel->GetMouseVisible());
}

TEST_F(WidgetManagerTest, FocusIsDroppedWhenAPlainObjectTakesItsWidgetOutOfTheTree)
{
    RecordingWidget* panel = Add("panel", 0, 0, 300, 300);
    // A display object that is not a widget sits between panel and field, so the manager has to
    // notice the loss of a widget through an object that has no widget state of its own.
    auto* plain = new OpalAnimation::DisplayObject();
    panel->AddChild(plain, true);
    RecordingWidget* field = Add("field", 10, 10, 100, 50, plain);
    field->logMoves = false;
    manager->SetFocus(field);
    Events().MouseMove(20, 20);
    Take();
    panel->RemoveChild(plain);
    EXPECT_EQ(Take(),
              (CallLog{"field:MouseLeave()", "field:LostFocus()", "panel:MouseEnter()", "panel:MouseMove(20,20)"}));
    EXPECT_EQ(manager->GetFocus(), nullptr);
    // The plain object owns the field, so this deletes both. A focus pointer left in the manager
    // would dangle at the next key event.
    delete plain;
    Events().KeyDown(4);  // must not reach the deleted widget
    EXPECT_TRUE(Take().empty());
}

}  // namespace
