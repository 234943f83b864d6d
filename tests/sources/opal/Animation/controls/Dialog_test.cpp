/*
 * Opens a dialog with one button in the 1024 x 768 manager and checks dragging, button reports,
 * closing and the document attributes. A press on the dialog's body records a grab point, and
 * later moves place the dialog so that this point follows the pointer, within limits at the screen
 * edge. Clicks on the button travel from the button to the dialog and on to the dialog's listener,
 * or close the dialog when it has none. Clones and parsed dialogs are examined without being
 * opened.
 */
#include "sources/opal/Animation/controls/Dialog.h"

#include <cmath>

#include "sources/opal/Animation/controls/ButtonMovie.h"
#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"

using Opal::Dialog;

namespace controls_test {
namespace {

class DialogTest : public ControlsTest {
protected:
    // A 200 x 100 dialog at (100, 100) with a 50 x 20 button "ok" at (10, 70).
    Dialog* OpenDialog(Opal::DialogListener* dialogListener)
    {
        // The true makes the dialog modal, which the closing test relies on when it asks the
        // manager for its modal widget.
        auto dialog = std::make_unique<Dialog>("ask", dialogListener, true);
        dialog->SetX(100);
        dialog->SetY(100);
        dialog->SetWidth(200);
        dialog->SetHeight(100);
        auto button = std::make_unique<Opal::ButtonMovie>("ok");
        button->SetX(10);
        button->SetY(70);
        button->SetWidth(50);
        button->SetHeight(20);
        dialog->AddChild(std::move(button));
        // AddDialog takes a raw pointer, so the unique_ptr has to let go first. From here on the
        // manager looks after the dialog.
        Dialog* raw = dialog.release();
        manager->AddDialog(raw);
        raw->InitAll();
        return raw;
    }
    void Drag(int x, int y) { Events().MouseMove(x, y); }
};

TEST_F(DialogTest, DragStopsEightPixelsPastTheEdgeAndThenMovesTheGrabbedPoint)
{
    Dialog* d = OpenDialog(&listener);
    Events().MouseMove(150, 150);
    // Grabs the point (50, 50) inside the dialog: 150 - 100 on both axes.
    Events().MouseDown(150, 150, 1);
    Drag(1000, 150);
    // The pointer would put the left edge at 1000 - 50 = 950, but it stops at 1024 + 8 - 200 =
    // 832. The grab point is then worked out again as 1000 - 832 = 168.
    EXPECT_FLOAT_EQ(d->GetX(), 832.0f);
    EXPECT_FLOAT_EQ(d->GetX() + d->GetWidth(), 1024.0f + 8.0f);
    EXPECT_EQ(d->GetGrabX(), 168);
    Drag(1020, 150);
    EXPECT_FLOAT_EQ(d->GetX(), 832.0f);
    EXPECT_EQ(d->GetGrabX(), 188);
    // The grabbed point stays 8 pixels inside: width - 9 at most.
    Drag(1028, 150);
    // 1028 - 832 would be 196, which is held at 200 - 9 = 191.
    EXPECT_EQ(d->GetGrabX(), 191);
    // Dragged far left: the left edge stops at -8, grabbed 8 pixels inside.
    // (The pointer is then off the dialog, so the manager takes the press.)
    Drag(-300, 150);
    EXPECT_FLOAT_EQ(d->GetX(), -8.0f);
    EXPECT_EQ(d->GetGrabX(), 8);
    Events().MouseUp(-300, 150, 1);
    Events().MouseMove(50, 150);
    Events().MouseDown(50, 150, 1);
    // The same limits apply upwards: 50 pixels down the dialog was grabbed, -550 is held at -8,
    // and the grab point, which would be -492, at 8.
    Drag(50, -500);
    EXPECT_FLOAT_EQ(d->GetY(), -8.0f);
    EXPECT_EQ(d->GetGrabY(), 8);
    Events().MouseUp(50, -500, 1);
    Drag(400, 400);
    // After the release the pointer no longer drags the dialog.
    EXPECT_FLOAT_EQ(d->GetY(), -8.0f);
}

TEST_F(DialogTest, DraggingAHugeDialogKeepsItsGrabPointInRange)
{
    Dialog* d = OpenDialog(&listener);
    // A width of 1e30 is far beyond what an int can hold, so width - 9 cannot simply become the
    // int grab point. The test only asks for a value in range and a finite position.
    d->SetWidth(1e30f);
    Events().MouseMove(150, 150);
    Events().MouseDown(150, 150, 1);
    Drag(160, 150);
    EXPECT_GE(d->GetGrabX(), 8);
    EXPECT_LE(d->GetGrabX(), 1000000000);
    EXPECT_TRUE(std::isfinite(d->GetX()));
    Events().MouseUp(160, 150, 1);
}

TEST_F(DialogTest, DoubleClickOrDisallowedDragDoesNotMoveIt)
{
    Dialog* d = OpenDialog(&listener);
    Events().MouseMove(150, 150);
    // A press with code 2 starts no drag. An ordinary press would have moved x from 100 to 250
    // here.
    Events().MouseDown(150, 150, 2);
    Drag(300, 300);
    Events().MouseUp(300, 300, 1);
    EXPECT_FLOAT_EQ(d->GetX(), 100.0f);
    d->SetAllowDrag(false);
    Events().MouseMove(150, 150);
    Events().MouseDown(150, 150, 1);
    Drag(300, 300);
    Events().MouseUp(300, 300, 1);
    EXPECT_FLOAT_EQ(d->GetX(), 100.0f);
}

TEST_F(DialogTest, ButtonsReportByNameToTheListener)
{
    OpenDialog(&listener);
    // The button covers 110..160 by 170..190 on the screen, so this hits it. With a listener the
    // dialog reports and stays open.
    Click(120, 180);
    EXPECT_EQ(listener.Take(), (Log{"DialogEvent(ask,ok)", "DialogButton(ask,ok)"}));
    EXPECT_EQ(manager->GetDialogs().size(), 1u);
}

TEST_F(DialogTest, WithoutAListenerAClickClosesItButAPressDoesNot)
{
    Dialog* d = OpenDialog(nullptr);
    EXPECT_EQ(manager->GetModalWidget(), d);
    Events().MouseMove(120, 180);
    Events().MouseDown(120, 180, 1);
    EXPECT_EQ(manager->GetDialogs().size(), 1u);
    Events().MouseUp(120, 180, 1);
    EXPECT_TRUE(manager->GetDialogs().empty());
    EXPECT_EQ(manager->GetModalWidget(), nullptr);
    // The closed dialog has left the tree but can still be read here, because it is deleted only
    // by the Draw below. The pointer must not be used after that.
    EXPECT_EQ(d->GetParent(), nullptr);
    // Deleted after the frame's drawing.
    Events().Draw(nullptr);
}

TEST_F(DialogTest, ButtonsThatHaveAListenerKeepIt)
{
    LogListener other;
    auto dialog = std::make_unique<Dialog>("d", &listener, false);
    auto mine = std::make_unique<Opal::ButtonMovie>("mine", &other);
    auto free = std::make_unique<Opal::ButtonMovie>("free");
    Opal::ButtonMovie* mineRaw = mine.get();
    Opal::ButtonMovie* freeRaw = free.get();
    dialog->AddChild(std::move(mine));
    dialog->AddChild(std::move(free));
    // After InitAll the dialog is the listener of the button that had none, so the buttons must be
    // added before it.
    dialog->InitAll();
    EXPECT_EQ(mineRaw->GetListener(), &other);
    EXPECT_EQ(freeRaw->GetListener(), dialog.get());
}

TEST_F(DialogTest, AlignCentresOnlyWithBothWordsInAnyOrderAndSeparator)
{
    struct Case {
        const char* align;
        float x;
        float y;
    };
    // The centred place comes from (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334. With one word
    // missing or spelt "centre", the x and y from the document stand.
    const Case cases[] = {
        {"center,middle", 412, 334},
        {"middle;center", 412, 334},
        {"MIDDLE Center", 412, 334},
        {"center", 5, 6},
        {"middle", 5, 6},
        {"centre;middle", 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        std::unique_ptr<OpalAnimation::DisplayObject> read =
            Read(std::string("<Dialog x='5' y='6' width='200' height='100' align='") + c.align + "'/>");
        auto* d = dynamic_cast<Dialog*>(read.get());
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->GetX(), c.x);
        EXPECT_FLOAT_EQ(d->GetY(), c.y);
        EXPECT_TRUE(d->IsModal());
        const std::string written = displayobject_test::WriteObject(*d, 0);
        // Whatever order, case or separator was read, a centred dialog is written in the one form
        // "center,middle"; the others are not.
        EXPECT_EQ(written.find("align=\"center,middle\"") != std::string::npos, d->IsCentered()) << written;
    }
    std::unique_ptr<OpalAnimation::DisplayObject> read = Read("<Dialog modal='false' allow_drag='no'/>");
    auto* d = dynamic_cast<Dialog*>(read.get());
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->IsModal());
    EXPECT_FALSE(d->GetAllowDrag());
    d->SetListener(&listener);
    std::unique_ptr<OpalAnimation::DisplayObject> copy = d->Clone(true);
    // A clone drops the listener but keeps the modal flag.
    EXPECT_EQ(dynamic_cast<Dialog*>(copy.get())->GetListener(), nullptr);
    EXPECT_FALSE(dynamic_cast<Dialog*>(copy.get())->IsModal());
}

}  // namespace
}  // namespace controls_test
