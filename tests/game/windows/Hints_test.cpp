/*
 * Checks how a hint is shown, closed, reported and remembered. Show() puts a window over the test
 * screen; a press or a dialog button closes it, the callback gets the result as text, and the
 * hint's id is marked as shown. The marks are state shared by the whole Hints class and are stored
 * in the profile as a small binary blob, so the fixture loads them anew around each test. Other
 * tests cover where a hint points, how large its click area is and which presses it passes on.
 */
#include "game/windows/Hints.h"

#include <gtest/gtest.h>

#include "game/profile/ProfileBlobs.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/shell/EventListenerManager.h"
#include "tests/game/windows/WindowsTestSupport.h"

using namespace windows_test;

namespace {

class HintsTest : public WindowsTest {
protected:
    HintsTest()
    {
        Hints::Load();
        // The target's centre is (100 + 60/2, 200 + 80/2) = (130, 240), and its diagonal is 100,
        // since 60 and 80 are the sides of a right triangle. The click area tests rely on these
        // numbers.
        auto* target = new OpalAnimation::DisplayObject();
        target->SetName("Board");
        target->SetX(100);
        target->SetY(200);
        target->SetWidth(60);
        target->SetHeight(80);
        screen->AddChild(target, true);
        // Names both an object and a position; the object wins, as the focus point is later
        // expected at the target's centre and not at 1,2.
        AddDialogXml<HintData>("HintAuto",
                               "<HintData hint_object='Board' HINT_CLICK='auto' hint_position='1,2' modal='false'/>");
        AddDialogXml<HintData>("HintNoArea", "<HintData hint_position='300, 10+20'/>");
        AddDialog("PlainHint");
        auto notDialog = std::make_unique<OpalAnimation::DisplayObject>();
        library()->SetDisplayObject("NotADialog", std::move(notDialog));
    }
    // Runs before the base fixture is torn down, and leaves the shared marks as the profile has
    // them.
    ~HintsTest() override { Hints::Load(); }

    Hints::Callback Record()
    {
        return [this](const KString& r) { results.push_back(r.c_str()); };
    }
    // The first hint window among the screen's children, or null when there is none.
    WindowHint* OpenHint()
    {
        for (const OpalAnimation::ChildEntry& e : screen->GetChildren())
            if (auto* w = dynamic_cast<WindowHint*>(e.child))
                return w;
        return nullptr;
    }

    Log results;
};

}  // namespace

TEST_F(HintsTest, ASecondShowIsDroppedAndTheFirstIsRememberedWhenItsWindowCloses)
{
    Hints::Show(screen, "PlainHint", 4, Record());
    EXPECT_TRUE(Hints::IsShowing());
    // Dropped because a hint is already up: its callback is never called, so "Ok" from the first
    // stays the only result.
    Hints::Show(screen, "HintAuto", 5, Record());
    Steps(5);
    static_cast<Opal::Dialog*>(library()->GetDisplayObject("PlainHint"))->OnButtonClickedByName("Ok");
    Steps(5);
    EXPECT_FALSE(Hints::IsShowing());
    EXPECT_EQ(results, (Log{"Ok"}));
    EXPECT_TRUE(Hints::WasShown(4));
    EXPECT_FALSE(Hints::WasShown(5)) << "the dropped hint is not marked";
    // Reads the marks back from the profile. The test never calls Save(), so closing the hint must
    // have stored the mark itself.
    Hints::Load();
    EXPECT_TRUE(Hints::WasShown(4)) << "the profile holds it";
}

TEST_F(HintsTest, AMissingDialogOrNoDialogCountsAsShownAtOnce)
{
    for (const char* name : {"NoSuchHint", "NotADialog"}) {
        SCOPED_TRACE(name);
        results.clear();
        Hints::Show(screen, name, 9, Record());
        // No frame has run yet, so the callback was called inside Show(), with an empty result.
        EXPECT_EQ(results, (Log{""}));
        EXPECT_FALSE(Hints::IsShowing()) << "nothing stays up to clear the flag";
        EXPECT_TRUE(Hints::WasShown(9));
        // Takes the mark back, so that the second name has to set it again to pass.
        Hints::SetShown(9, false);
        Frame();
    }
}

TEST_F(HintsTest, TheBlobHoldsACountAndThreeBytesPerIdInOrder)
{
    Hints::SetShown(300, true);
    Hints::SetShown(-2, false);
    // Asking is enough to add the id, which is why 7 appears in the blob below.
    EXPECT_FALSE(Hints::WasShown(7)) << "a new id joins as not shown";
    Hints::Save();
    Opal::Buffer* blob = GetProfileBlob("hints");
    ASSERT_NE(blob, nullptr);
    // Two bytes for the count and three for each of the ids -2, 7 and 300 (a two-byte id and a
    // one-byte flag): 2 + 3 * 3 = 11.
    EXPECT_EQ(blob->GetDataSize(), 11);
    const std::map<int, bool> read = Hints::ReadBlob(*blob);
    EXPECT_EQ(read, (std::map<int, bool>{{-2, false}, {7, false}, {300, true}}));
    Opal::Buffer shortBlob;
    // Claims five entries but ends after the first id, before its flag.
    shortBlob.WriteInt16(5);
    shortBlob.WriteInt16(1);
    EXPECT_TRUE(Hints::ReadBlob(shortBlob).empty()) << "a cut entry is not read";
}

TEST_F(HintsTest, AnAutoClickAreaCoversHalfTheDiagonalAndLetsAPressThrough)
{
    Hints::Show(screen, "HintAuto", 1, Record());
    WindowHint* hint = OpenHint();
    ASSERT_NE(hint, nullptr);
    Steps(5);
    // Half the target's diagonal of 100.
    EXPECT_EQ(hint->GetClickRadius(), 50);
    EXPECT_EQ(hint->GetFocusPoint().x, 130.0f);
    EXPECT_EQ(hint->GetFocusPoint().y, 240.0f);
    // 49 away from the centre at y 240; the next point is exactly 50 away and no longer counts.
    EXPECT_TRUE(hint->InClickArea(130, 289));
    EXPECT_FALSE(hint->InClickArea(130, 290)) << "the edge is outside";
    EXPECT_FALSE(hint->OnPointerDown(500, 500, 1)) << "outside a real area nothing happens";
    // Inside the area, the press is taken and the hint closes with "Close".
    EXPECT_TRUE(hint->OnPointerDown(131, 241, 1));
    Steps(5);
    EXPECT_EQ(results, (Log{"Close"}));
    EXPECT_EQ(screen->log, (Log{"button HintAuto Close"}));
}

TEST_F(HintsTest, APressInTheClickAreaReachesTheWidgetTheHintPointsAt)
{
    struct PressWidget : Opal::Widget {
        void MouseDown(int, int) override { ++downs; }
        int downs = 0;
    };
    // Centred on (440, 320), the point pressed below, so the press falls in the middle of the
    // hint's click area.
    auto* button = new PressWidget();
    button->SetName("Button");
    button->SetX(400);
    button->SetY(300);
    button->SetWidth(80);
    button->SetHeight(40);
    screen->AddChild(button, true);
    // A hint over the whole screen, as the shipped ones are.
    AddDialogXml<HintData>("HintButton",
                           "<HintData hint_object='Button' hint_click='auto' width='1024' height='768'/>");
    Hints::Show(screen, "HintButton", 3, Record());
    ASSERT_NE(OpenHint(), nullptr);
    Steps(5);
    // As the application hands a press out: to its listeners, the hint's
    // among them, and to the widgets.
    auto* listeners = static_cast<Opal::EventListenerManager*>(Opal::GetEventListenerRegistry());
    ASSERT_NE(listeners, nullptr);
    listeners->MouseMove(440, 320);
    listeners->MouseDown(440, 320, 1);
    listeners->MouseUp(440, 320, 1);
    Steps(5);
    // Exactly one, so the press is neither swallowed by the hint nor delivered twice.
    EXPECT_EQ(button->downs, 1) << "the press went through the hint to the button";
    EXPECT_EQ(results, (Log{"Close"}));
}

TEST_F(HintsTest, WithoutAClickAreaAnyPressClosesWithAnEmptyResult)
{
    Hints::Show(screen, "HintNoArea", 2, Record());
    WindowHint* hint = OpenHint();
    ASSERT_NE(hint, nullptr);
    Steps(5);
    // -1 stands for no click area.
    EXPECT_EQ(hint->GetClickRadius(), -1);
    EXPECT_EQ(hint->GetFocusPoint().x, 300.0f);
    // The layout gives the position as "10+20", so the sum is worked out when it is read.
    EXPECT_EQ(hint->GetFocusPoint().y, 30.0f);
    // Far from the focus point, yet it closes the hint; the result is empty, where a press in a
    // click area gives "Close".
    EXPECT_TRUE(hint->OnPointerDown(5, 5, 1));
    Steps(5);
    EXPECT_EQ(results, (Log{""}));
}
