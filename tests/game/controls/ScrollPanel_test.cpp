/*
 * Feeds a panel built from markup with synthetic application mouse events, then reads back its
 * scroll offset, its children's positions and its decorators' alpha. An offset runs from 0 at the
 * top down to a negative lower limit, and children move by exactly that offset while the two
 * decorators stay on the panel's edges. Dragging changes the offset at once, the wheel eases it
 * over several updates, and decorator alpha is read after an update. Mouse coordinates are screen
 * coordinates, so the panel's own position decides which presses it hears.
 */
#include "game/controls/ScrollPanel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/controls/AppMouseEvents.h"
#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"

namespace {

// A 300 x 200 panel at (100, 100) whose content reaches 300 pixels below it.
constexpr const char* kDoc =
    "<ScrollPanel name='p' x='100' y='100' layout='width=300;height=200'>"
    "<Button name='b' y='0' width='100' height='40'/>"
    "<DisplayObject name='low' y='400' width='100' height='100'/>"
    "<DisplayObject name='ScrollDecoratorTop' width='300' height='20'/>"
    "<DisplayObject name='ScrollDecoratorBottom' width='300' height='20'/>"
    "</ScrollPanel>";

class ScrollPanelTest : public controls_test::ControlsTest {
protected:
    // Performs one complete vertical gesture at a fixed x, so a negative difference between toY
    // and fromY scrolls towards the end of the content. The release is part of it, so consecutive
    // calls are separate drags whose distances add up.
    void Drag(int x, int fromY, int toY)
    {
        controls_test::AppMove(registry, x, fromY);
        controls_test::AppPress(registry, x, fromY);
        controls_test::AppMove(registry, x, toY);
        controls_test::AppRelease(registry, x, toY);
    }
    // The child must exist, because the result of the lookup is used without a check.
    static float YOf(OpalAnimation::DisplayObject* panel, const char* name) { return panel->FindChild(name)->GetY(); }
};

}  // namespace

TEST_F(ScrollPanelTest, DraggingMovesTheChildrenBetweenItsLimitsAndTheDecoratorsFadeIn)
{
    auto* panel = ReadInto<ScrollPanel>(kDoc);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetTypeName(), "ScrollPanel");
    EXPECT_TRUE(panel->GetClipChildren());
    EXPECT_FLOAT_EQ(panel->GetHeight(), 200.0f);
    // The lowest child ends at 400 + 100 = 500 and the panel shows 200, which leaves 300 to
    // scroll, stored as a negative limit.
    EXPECT_EQ(panel->GetScroll().lowerLimit, -300);
    ASSERT_NE(panel->GetTopDecorator(), nullptr);
    ASSERT_NE(panel->GetBottomDecorator(), nullptr);
    panel->Update(0.01f);
    EXPECT_FLOAT_EQ(panel->GetTopDecorator()->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(panel->GetBottomDecorator()->GetAlpha(), 1.0f);
    // The bottom decorator is placed from the panel's height, not from the markup: 200 - 20 = 180.
    EXPECT_FLOAT_EQ(panel->GetBottomDecorator()->GetY(), 180.0f);

    Drag(150, 290, 260);
    EXPECT_EQ(panel->GetScrollOffset(), -30);
    EXPECT_FLOAT_EQ(YOf(panel, "b"), -30.0f);
    EXPECT_FLOAT_EQ(YOf(panel, "low"), 370.0f);
    panel->Update(0.01f);
    // At 30 pixels of scroll the first 20, one decorator height, give no alpha, and the remaining
    // 10 out of the next 20 give 0.5.
    EXPECT_NEAR(panel->GetTopDecorator()->GetAlpha(), 0.5f, 1e-5f) << "fades in over the second decorator height";

    // Each drag asks for 180 pixels, and together with the earlier 30 that is 390, so the offset
    // must be held at -300.
    Drag(150, 290, 110);
    Drag(150, 290, 110);
    EXPECT_EQ(panel->GetScrollOffset(), -300) << "stops at the end of the content";
    EXPECT_FLOAT_EQ(YOf(panel, "low"), 100.0f);
    panel->Update(0.01f);
    EXPECT_FLOAT_EQ(panel->GetTopDecorator()->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(panel->GetBottomDecorator()->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(panel->GetTopDecorator()->GetY(), 0.0f) << "decorators stay on the edges";

    // The panel spans x from 100 to 400, so a press at 600 misses it even though its y is in
    // range.
    Drag(600, 290, 500);
    EXPECT_EQ(panel->GetScrollOffset(), -300) << "a press outside the panel is not followed";
}

TEST_F(ScrollPanelTest, TheWheelEasesOverThePanelOnly)
{
    auto* panel = ReadInto<ScrollPanel>(kDoc);
    ASSERT_NE(panel, nullptr);
    // The wheel event carries no position, so this move decides what the wheel acts on.
    controls_test::AppMove(registry, 150, 150);
    controls_test::AppWheel(registry, -1);
    for (int i = 0; i < 30; ++i)
        panel->Update(0.01f);
    EXPECT_EQ(panel->GetScrollOffset(), -50);
    EXPECT_FLOAT_EQ(YOf(panel, "low"), 350.0f);
    // Three notches up at 50 pixels each would go from -50 to 100, and the offset is held at 0
    // instead.
    controls_test::AppWheel(registry, 3);
    for (int i = 0; i < 30; ++i)
        panel->Update(0.01f);
    EXPECT_EQ(panel->GetScrollOffset(), 0) << "the move stops at the top";
    EXPECT_FLOAT_EQ(YOf(panel, "low"), 400.0f);

    controls_test::AppMove(registry, 700, 150);
    controls_test::AppWheel(registry, -1);
    EXPECT_NE(panel->GetScroll().finished, 0) << "the wheel elsewhere starts nothing";
}

TEST_F(ScrollPanelTest, ShortContentDoesNotScroll)
{
    auto* panel = ReadInto<ScrollPanel>(
        "<ScrollPanel x='100' y='100' layout='width=300;height=200'>"
        "<DisplayObject name='c' y='50' width='100' height='100'/></ScrollPanel>");
    ASSERT_NE(panel, nullptr);
    // The content ends at 150 in a panel of 200. The limit stays at 0 and does not become
    // positive, which would let short content slide down.
    EXPECT_EQ(panel->GetScroll().lowerLimit, 0);
    Drag(150, 250, 120);
    EXPECT_EQ(panel->GetScrollOffset(), 0);
    EXPECT_FLOAT_EQ(YOf(panel, "c"), 50.0f);
    panel->Update(0.01f);
}

TEST_F(ScrollPanelTest, AClonedPanelScrollsItsOwnChildren)
{
    auto* panel = ReadInto<ScrollPanel>(kDoc);
    ASSERT_NE(panel, nullptr);
    std::unique_ptr<OpalAnimation::DisplayObject> copy = panel->Clone(true);
    auto* clone = dynamic_cast<ScrollPanel*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // The clone now covers x from 500 to 800, clear of the original's 100 to 400, so a drag at 550
    // can reach only the clone.
    clone->SetX(500);
    manager->AddChild(std::move(copy));
    // The clone's limit and decorators are checked after this call, which has it work with its own
    // children.
    clone->InitAll();
    EXPECT_EQ(clone->GetScroll().lowerLimit, -300);
    EXPECT_NE(clone->GetTopDecorator(), panel->GetTopDecorator());
    Drag(550, 290, 260);
    EXPECT_EQ(clone->GetScrollOffset(), -30);
    EXPECT_FLOAT_EQ(YOf(clone, "low"), 370.0f);
    EXPECT_EQ(panel->GetScrollOffset(), 0);
    EXPECT_FLOAT_EQ(YOf(panel, "low"), 400.0f);
}

TEST_F(ScrollPanelTest, APressOnADragButtonScrollsThePanelAndClicksNothing)
{
    auto* panel = ReadInto<ScrollPanel>(
        "<ScrollPanel x='100' y='100' layout='width=300;height=200'>"
        "<ButtonDrag name='b' y='20' width='200' height='60'/>"
        "<DisplayObject y='400' width='100' height='100'/></ScrollPanel>");
    ASSERT_NE(panel, nullptr);
    auto* button = dynamic_cast<Opal::ButtonWidget*>(panel->FindChild("b"));
    ASSERT_NE(button, nullptr);
    button->SetListener(&listener);
    Drag(150, 150, 110);
    EXPECT_EQ(panel->GetScrollOffset(), -40);
    EXPECT_FLOAT_EQ(button->GetY(), -20.0f);
    const controls_test::Log heard = listener.Take();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Clicked(b)"), 0) << "the scroll clicks nothing";

    // The button now starts at y -20 in the panel, so it covers screen y 80 to 140 and a press at
    // 120 still lands on it.
    Drag(150, 120, 120);
    EXPECT_EQ(panel->GetScrollOffset(), -40);
    const controls_test::Log clicked = listener.Take();
    EXPECT_EQ(std::count(clicked.begin(), clicked.end(), "Clicked(b)"), 1) << "a press that stays is a click";
}
