/*
 * Drives a scroll bar through direct calls, mouse events and ticks, and compares its value, its
 * thumb and the calls its listener hears. MakeBar() places a bar with a known track and empties
 * the listener's log, so a test sees only what it causes itself. Tests with the mouse use stage
 * coordinates: the bar starts at y = 100, so a pointer at y = 110 is 10 pixels down the track.
 * Held presses advance only through Tick(), which makes the repeat timing exact.
 */
#include "sources/opal/Animation/controls/ScrollbarWidget.h"

#include "sources/opal/Animation/controls/ButtonMovie.h"
#include "sources/opal/Animation/drawables/FillRect.h"
#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"

using Opal::ScrollbarWidget;

namespace controls_test {
namespace {

class ScrollbarTest : public ControlsTest {
protected:
    // A vertical 20 x 200 bar at (500, 100); the thumb stretches unless
    // `thumb` is given.
    ScrollbarWidget* MakeBar(float maximum, float page, std::unique_ptr<OpalAnimation::DisplayObject> thumb = nullptr)
    {
        auto bar = std::make_unique<ScrollbarWidget>("bar", &listener);
        if (!thumb) {
            thumb = std::make_unique<OpalAnimation::FillRect>();
            thumb->SetLayout("");
            thumb->SetWidth(20);
        }
        thumb->AddTag("thumb");
        // Taken before the move below, after which the local pointer is empty. The bar owns the
        // thumb from then on, so this pointer is valid only as long as the bar keeps it.
        thumbObject = thumb.get();
        bar->AddChild(std::move(thumb));
        ScrollbarWidget* b = Place(std::move(bar), 500, 100, 20, 200);
        b->SetMaximum(maximum);
        b->SetPageSize(page);
        // Drops whatever placing and setting up the bar reported.
        listener.Take();
        return b;
    }
    OpalAnimation::DisplayObject* thumbObject = nullptr;
};

TEST_F(ScrollbarTest, ValueBeyondTheEndIsClampedAndHeardTwice)
{
    ScrollbarWidget* bar = MakeBar(100, 25);
    // The largest value is maximum minus page, 100 - 25 = 75. The thumb is 200 x 25 / 100 + 0.5 =
    // 50.5 long, and at the end it starts at 200 - 50.5 + 0.5 = 150.
    bar->SetValue(200);
    EXPECT_FLOAT_EQ(bar->GetValue(), 75.0f);
    EXPECT_EQ(listener.Take(), (Log{"Scroll(bar,75)", "Scroll(bar,75)"}));
    EXPECT_FLOAT_EQ(thumbObject->GetHeight(), 50.5f);
    EXPECT_FLOAT_EQ(thumbObject->GetY(), 150.0f);
    bar->SetValue(-3);
    EXPECT_EQ(listener.Take(), (Log{"Scroll(bar,0)", "Scroll(bar,0)"}));
    bar->ScrollToMax();
    EXPECT_FLOAT_EQ(bar->GetValue(), 75.0f);
}

TEST_F(ScrollbarTest, NothingToScrollDisablesHidesTheThumbAndAutoHides)
{
    // With the page as large as the maximum the range is zero. The bar itself stays visible until
    // auto-hide is on; a maximum of 30 then leaves a range of 20 and brings everything back.
    ScrollbarWidget* bar = MakeBar(10, 10);
    EXPECT_TRUE(bar->IsDisabled());
    EXPECT_FALSE(thumbObject->visible);
    EXPECT_TRUE(bar->visible);
    bar->SetAutoHide(true);
    EXPECT_FALSE(bar->visible);
    bar->SetMaximum(30);
    EXPECT_TRUE(bar->visible);
    EXPECT_FALSE(bar->IsDisabled());
    EXPECT_TRUE(thumbObject->visible);
}

TEST_F(ScrollbarTest, StretchedThumbIsNeverShorterThanEightPixels)
{
    // In proportion the thumb would be under one pixel, as 200 x 1 / 1000 is 0.2, so the lower
    // limit decides.
    MakeBar(1000, 1);
    EXPECT_FLOAT_EQ(thumbObject->GetHeight(), 8.0f);
}

TEST_F(ScrollbarTest, HoldingTheTrackPagesAtOnceAfter25TicksThenEvery5UntilTheThumbArrives)
{
    ScrollbarWidget* bar = MakeBar(1000, 10);
    bar->SetValue(500);
    listener.Take();
    // At value 500 the thumb starts near y = 97, well below the pointer at 10, so each page goes
    // towards the start: 500 - 10 = 490.
    Events().MouseMove(510, 110);
    Events().MouseDown(510, 110, 1);
    EXPECT_EQ(listener.Take(), (Log{"ScrollStart(bar)", "Scroll(bar,490)"}));
    for (int i = 0; i < 24; ++i)
        Tick();
    EXPECT_FLOAT_EQ(bar->GetValue(), 490.0f);
    Tick();
    EXPECT_FLOAT_EQ(bar->GetValue(), 480.0f);
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_FLOAT_EQ(bar->GetValue(), 470.0f);
    // More ticks than needed: the paging stops at value 40, which is 43 pages or 215 ticks after
    // 470. The button is still held, so it is the thumb's arrival that ends the repeat.
    for (int i = 0; i < 500; ++i)
        Tick();
    // The thumb (8 px) now covers the pointer at y = 10: value v with
    // v / 990 x 192 + 0.5 <= 10 < that + 8.
    const float at = bar->GetThumbPosition();
    EXPECT_LE(at, 10.0f);
    EXPECT_GT(at + bar->GetThumbLength(), 10.0f);
    EXPECT_EQ(bar->GetRepeatMode(), 0);
    Events().MouseUp(510, 110, 1);
}

TEST_F(ScrollbarTest, DraggingTheThumbMovesTheValueInProportion)
{
    ScrollbarWidget* bar = MakeBar(100, 25);
    // Thumb 50.5 long at 0.5; press its middle, drag 30 pixels down.
    Events().MouseMove(510, 125);
    Events().MouseDown(510, 125, 1);
    EXPECT_EQ(listener.Take(), (Log{"ScrollStart(bar)"}));
    Events().MouseMove(510, 155);
    // Measuring between two moves leaves the press and the first move out of the sum. 30 pixels
    // over 149.5 of free track give about 15.05 of the range of 75.
    const float first = bar->GetValue();
    Events().MouseMove(510, 185);
    EXPECT_NEAR(bar->GetValue() - first, 75.0f * 30.0f / (200.0f - 50.5f), 1e-3);
}

TEST_F(ScrollbarTest, ThumbFillingItsTrackMapsEveryPositionToZero)
{
    // A thumb as long as the track leaves no free track, 200 - 200 = 0, so turning a position into
    // a value must not divide by it.
    auto solid = std::make_unique<OpalAnimation::DisplayObject>();
    solid->SetHeight(200);
    ScrollbarWidget* bar = MakeBar(100, 25, std::move(solid));
    for (float p : {0.0f, 50.0f, 300.0f}) {
        SCOPED_TRACE(p);
        bar->SetThumbPosition(p);
        EXPECT_FLOAT_EQ(bar->GetValue(), 0.0f);
    }
}

TEST_F(ScrollbarTest, ArrowButtonsStepAndRepeatWhileHeld)
{
    auto bar = std::make_unique<ScrollbarWidget>("bar", &listener);
    auto up = std::make_unique<Opal::ButtonMovie>("up");
    up->SetHeight(20);
    up->SetWidth(20);
    auto down = std::make_unique<Opal::ButtonMovie>("down");
    down->SetWidth(20);
    down->SetHeight(20);
    down->SetY(180);
    Opal::ButtonMovie* downRaw = down.get();
    bar->AddChild(std::move(up));
    bar->AddChild(std::move(down));
    ScrollbarWidget* b = Place(std::move(bar), 500, 100, 20, 200);
    // The buttons were made without a listener, and the bar has made itself theirs. Their heights
    // come off the track: 200 - 20 - 20 = 160.
    EXPECT_EQ(downRaw->GetListener(), b);
    EXPECT_FLOAT_EQ(b->GetTrackLength(), 160.0f);
    listener.Take();
    // y = 290 is 190 within the bar, inside the lower button at 180 to 200. The press steps by 1
    // at once, and the first repeat follows after 25 ticks.
    Events().MouseMove(510, 290);
    Events().MouseDown(510, 290, 1);
    EXPECT_FLOAT_EQ(b->GetValue(), 1.0f);
    for (int i = 0; i < 25; ++i)
        Tick();
    EXPECT_FLOAT_EQ(b->GetValue(), 2.0f);
    Events().MouseUp(510, 290, 1);
}

}  // namespace
}  // namespace controls_test
