/*
 * Sends mouse events to draggable buttons and checkboxes inside a recording container, and checks
 * when a press stays a click and when it becomes a drag. Add reads a control, places it in the
 * panel, initialises it and attaches the listener, in that order. Clicks then show up in the
 * listener's log and handed-over drags in the panel's log.
 */
#include "game/controls/DragControls.h"

#include <gtest/gtest.h>

#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"

namespace {

// A container that records the presses, drags and wheel turns it receives.
class Panel : public Opal::Widget {
public:
    // Overriding one overload would hide the base class's other MouseDown overloads, so the using
    // declaration brings them back.
    void MouseDown(int x, int y, int, int) override { log.push_back("down " + Point(x, y)); }
    using Opal::Widget::MouseDown;
    void MouseDrag(int x, int y) override { log.push_back("drag " + Point(x, y)); }
    void MouseWheel(int steps) override { log.push_back("wheel " + std::to_string(steps)); }
    static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    std::vector<std::string> log;
};

class DragControlsTest : public controls_test::ControlsTest {
protected:
    // The panel's origin is (100, 100), so its log shows screen coordinates less 100 on each axis.
    DragControlsTest() { panel = Place(std::make_unique<Panel>(), 100, 100, 300, 300); }
    template <class T>
    T* Add(const std::string& xml)
    {
        std::unique_ptr<OpalAnimation::DisplayObject> object = Read(xml);
        T* typed = dynamic_cast<T*>(object.get());
        if (typed == nullptr)
            return nullptr;
        (void)object.release();
        // The control covers 110 to 160 on screen in both directions, so the press at (120, 120)
        // lands inside it.
        Place(std::unique_ptr<T>(typed), 10, 10, 50, 50, panel);
        typed->InitAll();
        typed->SetListener(&listener);
        return typed;
    }
    // Press at (120, 120), move by (dx, dy), release there.
    void PressMoveRelease(int dx, int dy)
    {
        Events().MouseMove(120, 120);
        Events().MouseDown(120, 120, 1);
        Events().MouseMove(120 + dx, 120 + dy);
        Events().MouseUp(120 + dx, 120 + dy, 1);
    }
    Panel* panel = nullptr;
};

}  // namespace

TEST_F(DragControlsTest, AButtonPressesSilentlyAndHandsAMoveOfMoreThanFourPixelsToItsContainer)
{
    for (const char* type : {"ButtonDrag", "ButtonDragMutate"}) {
        SCOPED_TRACE(type);
        auto* button = Add<Opal::ButtonWidget>(std::string("<") + type + " name='b'/>");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetTypeName(), type);

        PressMoveRelease(0, 0);
        // Enter is heard only in this first round. The pointer then stays over the button, so the
        // next press logs just the click.
        EXPECT_EQ(listener.Take(), (controls_test::Log{"Enter(b)", "ClickedByName(b)", "Clicked(b)"}));
        EXPECT_TRUE(panel->log.empty());

        PressMoveRelease(4, 0);
        EXPECT_EQ(listener.Take(), (controls_test::Log{"ClickedByName(b)", "Clicked(b)"}))
            << "four pixels straight are not a drag";
        EXPECT_TRUE(panel->log.empty());

        // One pixel more on the other axis passes the limit: the straight distance is about 4.12.
        // The panel gets the original press point first, 120 - 100 = 20, and then the drag to (24,
        // 21).
        PressMoveRelease(4, 1);
        const controls_test::Log heard = listener.Take();
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "Clicked(b)"), 0) << "a handed-over press clicks nothing";
        EXPECT_EQ(panel->log, (std::vector<std::string>{"down 20,20", "drag 24,21"}));
        panel->log.clear();

        button->MouseWheel(-2);
        EXPECT_EQ(panel->log, (std::vector<std::string>{"wheel -2"}));
        panel->log.clear();
        panel->SetMouseVisible(false);
        button->MouseWheel(1);
        EXPECT_TRUE(panel->log.empty()) << "no mouse-visible container: the wheel is dropped";
        panel->SetMouseVisible(true);
        // The next type needs a clean start: the old button goes, the pointer leaves its area so
        // that Enter is heard again, and Take empties the log.
        panel->RemoveAllChildren(true);
        Events().MouseMove(0, 0);
        listener.Take();
    }
}

// Without "checkondown" in its document (as the options window's box has
// it) the box toggles at the release; a document that sets it true makes a
// box the mouse never toggles.
TEST_F(DragControlsTest, ACheckboxTogglesAtTheReleaseUnlessThePressMovedFivePixels)
{
    struct Case {
        const char* attributes;
        int dx, dy;
        bool toggles;
    };
    // Each axis is judged alone. A move of (4, 4) still toggles although it is about 5.7 pixels
    // long, while 5 on one axis in either direction doesn't.
    const Case cases[] = {
        {"", 0, 0, true},
        {"", 4, 4, true},
        {"", 5, 0, false},
        {"", 0, -5, false},
        {"checkondown='true'", 0, 0, false},
        {"checkondown='false'", 4, -4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " " + std::to_string(c.dx) + "," + std::to_string(c.dy));
        auto* box = Add<CheckBoxDrag>(std::string("<CheckboxDrag name='c' ") + c.attributes + "/>");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->IsA("CheckboxDrag"));
        Events().MouseMove(120, 120);
        Events().MouseDown(120, 120, 1);
        // This holds for each case, including the one with checkondown set to true.
        EXPECT_FALSE(box->IsChecked()) << "a press never toggles";
        Events().MouseMove(120 + c.dx, 120 + c.dy);
        Events().MouseUp(120 + c.dx, 120 + c.dy, 1);
        EXPECT_EQ(box->IsChecked(), c.toggles);
        EXPECT_FALSE(box->IsDragging());
        panel->RemoveAllChildren(true);
        Events().MouseMove(0, 0);
    }
}
